// Reads of process memory at crash time that never fault: each region is checked with VirtualQuery
// before a byte of it is copied.
#pragma once

#include <windows.h>

#include <cstddef>
#include <cstdint>

// The one place where a 32-bit address of the process becomes a pointer.
inline void* AddressPointer(uint32_t dwAddress)
{
    return reinterpret_cast<void*>(static_cast<uintptr_t>(dwAddress));
}

// Committed and readable; a guard page counts as unreadable.
bool IsReadable(const MEMORY_BASIC_INFORMATION& mbi);
bool IsExecutable(const MEMORY_BASIC_INFORMATION& mbi);

// Copies up to nBytes from dwAddress and stops before the first byte that is not committed and
// readable; returns the number of bytes copied.
size_t CopyReadable(uint32_t dwAddress, void* pDest, size_t nBytes);

template <typename T>
bool ReadStruct(uint32_t dwAddress, T& value)
{
    return CopyReadable(dwAddress, &value, sizeof value) == sizeof value;
}

// The data directory nIndex of the image at dwBase, from its headers; false when they cannot be read,
// are no PE image's, or the directory is absent.
bool ReadImageDirectory(uint32_t dwBase, size_t nIndex, IMAGE_DATA_DIRECTORY& directory);
