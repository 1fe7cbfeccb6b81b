#include "win/ThrowType.h"

#include <cstring>

#include "core/ExceptionDetail.h"
#include "win/CheckedRead.h"

namespace {

// The records of a 32-bit MSVC throw, as far as they are followed: absolute addresses throughout.
constexpr uint32_t THROW_INFO_CATCHABLE_ARRAY = 12;   // ThrowInfo: attributes, unwind, forward compat, array
constexpr uint32_t CATCHABLE_ARRAY_FIRST = 4;         // after the count
constexpr uint32_t CATCHABLE_TYPE_DESCRIPTOR = 4;     // after the properties
constexpr uint32_t TYPE_DESCRIPTOR_NAME = 8;          // after the vftable pointer and a spare word

bool IsPrintable(const char* sz)
{
    for (; *sz != '\0'; ++sz)
        if (*sz < 0x20 || *sz > 0x7E)
            return false;
    return true;
}

} // namespace

void TakeThrowType(ExceptionFacts& exception)
{
    exception.throwType = ThrowType::UNREADABLE;
    if (exception.nParams <= CXX_THROW_INFO_PARAM)
        return;
    uint32_t dwArray, dwCount, dwCatchable, dwDescriptor;
    if (!ReadStruct(exception.adwParams[CXX_THROW_INFO_PARAM] + THROW_INFO_CATCHABLE_ARRAY, dwArray) ||
        !ReadStruct(dwArray, dwCount) || dwCount == 0 || !ReadStruct(dwArray + CATCHABLE_ARRAY_FIRST, dwCatchable) ||
        !ReadStruct(dwCatchable + CATCHABLE_TYPE_DESCRIPTOR, dwDescriptor))
        return;
    char* pszName = exception.szThrowType;
    const size_t nRead = CopyReadable(dwDescriptor + TYPE_DESCRIPTOR_NAME, pszName, THROW_TYPE_SIZE - 1);
    pszName[nRead] = '\0';
    if (strlen(pszName) == nRead || pszName[0] == '\0' || !IsPrintable(pszName)) {
        pszName[0] = '\0';   // no terminator within what could be read, or no name
        return;
    }
    exception.throwType = ThrowType::READ;
}
