#include "core/CodeAroundEip.h"

#include <cstring>

#include "core/TextFormat.h"

namespace {

// One line of bytes, from nFirst on, nBytes of them; the byte at EIP in brackets.
void ComposeBytes(TextSink& sink, const CrashSnapshot& snap, size_t nFirst, size_t nBytes)
{
    const CodeAroundEip& code = snap.detail.code;
    char szBytes[CODE_BYTES * 5 + 1] = "";
    for (size_t i = nFirst; i < nFirst + nBytes; ++i) {
        char szByte[8] = "??";
        if (code.abReadable[i])
            FormatText(szByte, sizeof szByte, "%02X", code.abBytes[i]);
        const size_t nLength = strlen(szBytes);
        FormatText(szBytes + nLength, sizeof szBytes - nLength, i == CODE_BYTES_BEFORE ? " [%s]" : " %s", szByte);
    }
    const uint32_t dwFirst = snap.dwEip - static_cast<uint32_t>(CODE_BYTES_BEFORE) + static_cast<uint32_t>(nFirst);
    Line(sink, "  0x%08X:%s", dwFirst, szBytes);
}

} // namespace

void ComposeCodeAroundEip(TextSink& sink, const CrashSnapshot& snap)
{
    EmptyLine(sink);
    Line(sink, "Code around EIP (%u bytes before and after, [the byte at EIP], ?? unreadable)",
         static_cast<unsigned>(CODE_BYTES_BEFORE));
    ComposeBytes(sink, snap, 0, CODE_BYTES_BEFORE);
    ComposeBytes(sink, snap, CODE_BYTES_BEFORE, 1 + CODE_BYTES_AFTER);
}
