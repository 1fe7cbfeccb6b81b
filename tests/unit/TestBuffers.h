// Buffers for the unit tests. Each is taken from the heap at exactly the size that the core documents,
// so AddressSanitizer stops any byte written or read past its end.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <initializer_list>
#include <memory>
#include <string>

#include "host/HostContract.h"

// Filled with a visible non-NUL byte, so that a missing terminator runs into the red zone and a
// leftover byte shows in the text.
inline std::unique_ptr<char[]> DirtyBlock(size_t nSize, char chFill = '#')
{
    std::unique_ptr<char[]> pBlock(new char[nSize]);
    memset(pBlock.get(), chFill, nSize);
    return pBlock;
}

// The text at the start of a block, which must be terminated inside the block.
inline std::string TextIn(const char* pBlock, size_t nSize)
{
    const void* pEnd = memchr(pBlock, '\0', nSize);
    if (pEnd == nullptr) {
        ADD_FAILURE() << "no terminator within " << nSize << " bytes";
        return std::string(pBlock, nSize);
    }
    return std::string(pBlock, static_cast<const char*>(pEnd));
}

// A copy of a text in a block of exactly nSize bytes, the rest of it dirty.
inline std::unique_ptr<char[]> BlockWithText(size_t nSize, const std::string& strText)
{
    std::unique_ptr<char[]> pBlock = DirtyBlock(nSize);
    memcpy(pBlock.get(), strText.c_str(), strText.size() + 1);
    return pBlock;
}

inline uint32_t SingleBits(float fValue)
{
    uint32_t dwBits;
    memcpy(&dwBits, &fValue, sizeof dwBits);
    return dwBits;
}

// The five parameter slots, with nothing readable beyond the last.
inline std::unique_ptr<uint32_t[]> ParamSlots(std::initializer_list<uint32_t> dwValues)
{
    std::unique_ptr<uint32_t[]> pSlots(new uint32_t[SCRIPT_PARAM_SLOTS]());
    size_t n = 0;
    for (uint32_t dw : dwValues)
        pSlots[n++] = dw;
    return pSlots;
}
