#include "win/Minidump.h"

#include <dbghelp.h>

#include <cstdint>
#include <cstring>

#include "win/LoaderLock.h"

namespace {

constexpr const char* DUMP_FILE_NAME = "errordump.dmp";
constexpr const char* DUMP_WRITER_FILE = "\\dbghelp.dll";

using MiniDumpWriteDumpFunction = BOOL(WINAPI*)(HANDLE, DWORD, HANDLE, MINIDUMP_TYPE, PMINIDUMP_EXCEPTION_INFORMATION,
                                                PMINIDUMP_USER_STREAM_INFORMATION, PMINIDUMP_CALLBACK_INFORMATION);

void WriteDumpFile(EXCEPTION_POINTERS* pExceptionInfo, DWORD dwThreadId)
{
    char szWriter[MAX_PATH + 16];
    const UINT nFolder = GetSystemDirectoryA(szWriter, MAX_PATH);
    if (nFolder == 0 || nFolder >= MAX_PATH)
        return;
    strcat(szWriter, DUMP_WRITER_FILE);
    HMODULE hWriter = LoadLibraryA(szWriter);
    if (hWriter == nullptr)
        return;
    auto pWriteDump = reinterpret_cast<MiniDumpWriteDumpFunction>(
        reinterpret_cast<void (*)()>(GetProcAddress(hWriter, "MiniDumpWriteDump")));
    if (pWriteDump == nullptr)
        return;

    // Shared for deletion only, so that an unfinished dump can be discarded while it is written.
    HANDLE hFile = CreateFileA(DUMP_FILE_NAME, GENERIC_READ | GENERIC_WRITE, FILE_SHARE_DELETE, nullptr, CREATE_ALWAYS,
                               FILE_ATTRIBUTE_NORMAL, nullptr);
    if (hFile == INVALID_HANDLE_VALUE)
        return;
    MINIDUMP_EXCEPTION_INFORMATION exception = { dwThreadId, pExceptionInfo, FALSE };
    // The normal dump: threads with their stacks, the module list and the exception, tens of KiB.
    const BOOL bWritten = pWriteDump(GetCurrentProcess(), GetCurrentProcessId(), hFile, MiniDumpNormal, &exception,
                                     nullptr, nullptr);
    CloseHandle(hFile);
    if (!bWritten)
        DeleteFileA(DUMP_FILE_NAME);   // a partial dump is no use to anyone
}

} // namespace

void WriteMinidump(EXCEPTION_POINTERS* pExceptionInfo, DWORD dwThreadId)
{
    DeleteFileA(DUMP_FILE_NAME);   // a dump of an earlier crash must not pass for this one's
    CRITICAL_SECTION* pLoaderLock = TryTakeLoaderLock();
    if (pLoaderLock == nullptr)
        return;
    WriteDumpFile(pExceptionInfo, dwThreadId);
    LeaveCriticalSection(pLoaderLock);
}

void DiscardMinidump()
{
    DeleteFileA(DUMP_FILE_NAME);
}
