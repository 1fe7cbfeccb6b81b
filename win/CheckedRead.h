// Reads of process memory at crash time that never fault: every byte is copied by the system's
// read of process memory, which returns an error where a plain copy would fault, also when a page
// changes its protection during the copy. VirtualQuery only tells in advance where to stop.
#pragma once

#include <windows.h>

#include <cstddef>
#include <cstdint>

// The one place where a 32-bit address of the process becomes a pointer.
inline void* AddressPointer(uint32_t dwAddress)
{
    return reinterpret_cast<void*>(static_cast<uintptr_t>(dwAddress));
}

// And a pointer its 32-bit address.
inline uint32_t PointerAddress(const void* p)
{
    return static_cast<uint32_t>(reinterpret_cast<uintptr_t>(p));
}

// Committed and readable; a guard page counts as unreadable.
bool IsReadable(const MEMORY_BASIC_INFORMATION& mbi);
bool IsExecutable(const MEMORY_BASIC_INFORMATION& mbi);

// The read itself: copies up to nBytes from dwAddress, stops at the first page that cannot be read
// and returns the number of bytes copied.
size_t ReadMemory(uint32_t dwAddress, void* pDest, size_t nBytes);

// While bKeep, the calling thread's reads of up to two pages take each page whole, once, with the
// pages beside it in its aligned block of four that lie in the same region (one state and protection,
// all readable), and keep the copy for the reads after (16 blocks, the oldest given up first): each
// read may cost a call into the system (under Wine, into its server, as dear for four pages as for
// one), and a crash's facts lie on few pages, often side by side. A page that cannot be read whole is
// read as asked. The facts then are those of the moment each block was first read. Other threads
// read as always; false gives the blocks up.
void KeepReadPages(bool bKeep);

// Copies up to nBytes from dwAddress and stops before the first byte that is not committed and
// readable, or that could not be read; returns the number of bytes copied.
size_t CopyReadable(uint32_t dwAddress, void* pDest, size_t nBytes);

template <typename T>
bool ReadStruct(uint32_t dwAddress, T& value)
{
    return CopyReadable(dwAddress, &value, sizeof value) == sizeof value;
}

// The NT headers of the image at dwBase, when both its headers are there and carry their signatures.
bool ReadImageHeaders(uint32_t dwBase, IMAGE_NT_HEADERS32& nt);

// The end of the committed memory that runs up from dwAddress without a gap and within the one
// allocation that holds dwAddress, at most dwEnd: where a stack that holds dwAddress can end at the
// latest, whatever its thread block says.
uint32_t CommittedEnd(uint32_t dwAddress, uint32_t dwEnd);

// The data directory nIndex of the image at dwBase, from its headers; false when they cannot be read,
// are no PE image's, or the directory is absent.
bool ReadImageDirectory(uint32_t dwBase, size_t nIndex, IMAGE_DATA_DIRECTORY& directory);
