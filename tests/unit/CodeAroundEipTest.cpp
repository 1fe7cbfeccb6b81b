// The code around EIP: 16 bytes before, the byte at EIP in brackets and 16 after, on one line, ??
// where a byte could not be read.
#include <gtest/gtest.h>

#include "core/CodeAroundEip.h"
#include "TestSnapshots.h"

namespace {

std::unique_ptr<CrashSnapshot> CodeSnapshot()
{
    std::unique_ptr<CrashSnapshot> pSnap = PartSnapshot();
    pSnap->registers.general.dwEip = 0x00571B73;
    for (size_t i = 0; i < CODE_BYTES; ++i) {
        pSnap->code.abBytes[i] = static_cast<uint8_t>(0xA0 + i);
        pSnap->code.abReadable[i] = true;
    }
    return pSnap;
}

TEST(ComposeCodeAroundEip, MarksTheByteAtEip)
{
    EXPECT_EQ(ComposePart(ComposeCodeAroundEip, *CodeSnapshot()),
              "\r\n"
              "Code around EIP (16 bytes before and after, [the byte at EIP], ?? unreadable)\r\n"
              "  0x00571B63: A0 A1 A2 A3 A4 A5 A6 A7 A8 A9 AA AB AC AD AE AF [B0] B1 B2 B3 B4 B5 B6 B7 B8 B9 BA BB BC "
              "BD BE BF C0\r\n"
              "  EIP in:         CEntity::RegisterReference+0x3\r\n");
}

TEST(ComposeCodeAroundEip, UnreadableBytes)
{
    std::unique_ptr<CrashSnapshot> pSnap = CodeSnapshot();
    pSnap->registers.general.dwEip = 0x00000004;   // the bytes below address 0 wrap to the top of the address space
    for (size_t i = 0; i < CODE_BYTES; ++i)
        pSnap->code.abReadable[i] = i >= 3 && i != CODE_BYTES_BEFORE && i < CODE_BYTES - 2;
    const std::vector<std::string> vstrLines = PartLines(ComposePart(ComposeCodeAroundEip, *pSnap));
    ASSERT_EQ(vstrLines.size(), 3u);
    EXPECT_EQ(vstrLines[2], "  0xFFFFFFF4: ?? ?? ?? A3 A4 A5 A6 A7 A8 A9 AA AB AC AD AE AF [??] B1 B2 B3 B4 B5 B6 B7 B8 B9 BA BB BC "
                            "BD BE ?? ??");
}

} // namespace
