/*
 * Sets the file pointer and then transfers in a single call, with a short transfer counted as
 * failure. The pointer belongs to the open file, so two threads must not use one handle here at
 * the same time.
 */
#include "win/FileAt.h"

namespace {

bool SeekTo(HANDLE hFile, uint32_t dwOffset)
{
    return SetFilePointer(hFile, static_cast<LONG>(dwOffset), nullptr, FILE_BEGIN) == dwOffset;
}

} // namespace

bool ReadFileAt(HANDLE hFile, uint32_t dwOffset, void* pDest, size_t nBytes)
{
    DWORD dwRead = 0;
    return SeekTo(hFile, dwOffset) && ReadFile(hFile, pDest, static_cast<DWORD>(nBytes), &dwRead, nullptr) &&
           dwRead == nBytes;
}

bool WriteFileAt(HANDLE hFile, uint32_t dwOffset, const void* pSource, size_t nBytes)
{
    DWORD dwWritten = 0;
    return SeekTo(hFile, dwOffset) && WriteFile(hFile, pSource, static_cast<DWORD>(nBytes), &dwWritten, nullptr) &&
           dwWritten == nBytes;
}
