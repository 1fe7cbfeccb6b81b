// The file version in the bytes of a version resource.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "core/VersionResource.h"

namespace {

// The start of a version resource as a linker lays it out: lengths, type, the key in UTF-16, padding
// to 32 bits, then the fixed file information.
std::vector<uint8_t> VersionResource(uint32_t dwVersionMs, uint32_t dwVersionLs)
{
    std::vector<uint8_t> vb = { 0x5C, 0x03, 0x34, 0x00, 0x00, 0x00 };
    for (const char* pch = "VS_VERSION_INFO"; ; ++pch) {
        vb.push_back(static_cast<uint8_t>(*pch));
        vb.push_back(0);
        if (*pch == '\0')
            break;
    }
    while (vb.size() % 4 != 0)
        vb.push_back(0);
    for (uint32_t dw : { 0xFEEF04BDu, 0x00010000u, dwVersionMs, dwVersionLs, 0x00050006u, 0x00070008u })
        for (int nShift = 0; nShift < 32; nShift += 8)
            vb.push_back(static_cast<uint8_t>(dw >> nShift));
    return vb;
}

TEST(FixedFileVersion, ReadsTheFileVersionAfterTheSignature)
{
    const std::vector<uint8_t> vb = VersionResource(0x00010002, 0x00030004);
    uint16_t awVersion[4] = {};
    ASSERT_TRUE(FixedFileVersion(vb.data(), vb.size(), awVersion));
    EXPECT_EQ(std::vector<uint16_t>(awVersion, awVersion + 4), (std::vector<uint16_t>{ 1, 2, 3, 4 }));
}

TEST(FixedFileVersion, NoSignatureOrTooFewBytesIsNoVersion)
{
    std::vector<uint8_t> vb = VersionResource(0xFFFF0000, 0x0000FFFF);
    uint16_t awVersion[4] = {};
    // The signature's block is cut before the end of the file version.
    EXPECT_FALSE(FixedFileVersion(vb.data(), 40 + 15, awVersion));
    EXPECT_TRUE(FixedFileVersion(vb.data(), 40 + 16, awVersion));
    EXPECT_EQ(std::vector<uint16_t>(awVersion, awVersion + 4), (std::vector<uint16_t>{ 0xFFFF, 0, 0, 0xFFFF }));
    vb[40] = 0xBE;
    EXPECT_FALSE(FixedFileVersion(vb.data(), vb.size(), awVersion));
    EXPECT_FALSE(FixedFileVersion(vb.data(), 0, awVersion));
}

} // namespace
