// Reads and writes at an offset of an open file, all or nothing: the dump is mended in place and the
// executable's code compared with its file through them.
#pragma once

#include <windows.h>

#include <cstddef>
#include <cstdint>

// False when the file pointer cannot be set to dwOffset or fewer than nBytes were read.
bool ReadFileAt(HANDLE hFile, uint32_t dwOffset, void* pDest, size_t nBytes);

// False when the file pointer cannot be set to dwOffset or fewer than nBytes were written.
bool WriteFileAt(HANDLE hFile, uint32_t dwOffset, const void* pSource, size_t nBytes);
