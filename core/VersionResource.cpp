#include "core/VersionResource.h"

#include <cstring>

bool FixedFileVersion(const uint8_t* pbResource, size_t nBytes, uint16_t* pawVersion)
{
    // VS_FIXEDFILEINFO starts with its signature on a 32-bit boundary after the "VS_VERSION_INFO"
    // key; the file version follows the structure's version as two 32-bit words, high word first.
    constexpr uint32_t FIXED_INFO_SIGNATURE = 0xFEEF04BD;
    constexpr size_t FILE_VERSION_END = 16;
    for (size_t nAt = 0; nAt + FILE_VERSION_END <= nBytes; nAt += 4) {
        uint32_t adwInfo[4];
        memcpy(adwInfo, pbResource + nAt, sizeof adwInfo);
        if (adwInfo[0] != FIXED_INFO_SIGNATURE)
            continue;
        pawVersion[0] = static_cast<uint16_t>(adwInfo[2] >> 16);
        pawVersion[1] = static_cast<uint16_t>(adwInfo[2]);
        pawVersion[2] = static_cast<uint16_t>(adwInfo[3] >> 16);
        pawVersion[3] = static_cast<uint16_t>(adwInfo[3]);
        return true;
    }
    return false;
}
