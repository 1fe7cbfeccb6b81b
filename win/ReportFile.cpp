#include "win/ReportFile.h"

#include <windows.h>
#include <winternl.h>

#include <cstring>

namespace {

constexpr const wchar_t* REPORT_FILE_NAME = L"errordump.txt";
constexpr const wchar_t* NT_PREFIX = L"\\??\\";
constexpr const wchar_t* NT_UNC_PREFIX = L"\\??\\UNC";   // for \\server\share: the first backslash goes
constexpr size_t NT_PATH_CHARS = MAX_PATH + 32;
constexpr NTSTATUS STATUS_IS_DIRECTORY = static_cast<NTSTATUS>(0xC00000BAu);   // STATUS_FILE_IS_A_DIRECTORY

// A native path, ready for NtCreateFile.
struct NativePath {
    wchar_t wszPath[NT_PATH_CHARS];
    UNICODE_STRING name;
    bool bReady;
};

NativePath g_folderFile;
NativePath g_tempFile;
char g_szTempFile[SAVE_PATH_SIZE];   // the temp folder's file as the box names it
HANDLE g_hFile = INVALID_HANDLE_VALUE;
wchar_t g_wszCreated[NT_PATH_CHARS];   // the file created, as a Win32 path

// wszFolder ends in a backslash; the file name follows it.
void MakeNativePath(const wchar_t* wszFolder, NativePath& path)
{
    const bool bUnc = wszFolder[0] == L'\\' && wszFolder[1] == L'\\';
    const wchar_t* wszPrefix = bUnc ? NT_UNC_PREFIX : NT_PREFIX;
    const wchar_t* wszRest = bUnc ? wszFolder + 1 : wszFolder;
    if (wcslen(wszPrefix) + wcslen(wszRest) + wcslen(REPORT_FILE_NAME) >= NT_PATH_CHARS)
        return;
    wcscpy(path.wszPath, wszPrefix);
    wcscat(path.wszPath, wszRest);
    wcscat(path.wszPath, REPORT_FILE_NAME);
    path.name.Buffer = path.wszPath;
    path.name.Length = static_cast<USHORT>(wcslen(path.wszPath) * sizeof(wchar_t));
    path.name.MaximumLength = static_cast<USHORT>(sizeof path.wszPath);
    path.bReady = true;
}

// Returns the system's error code of the attempt, 0 when the file is open.
DWORD CreateAt(const NativePath& path)
{
    if (!path.bReady)
        return ERROR_BAD_PATHNAME;
    OBJECT_ATTRIBUTES attributes;
    InitializeObjectAttributes(&attributes, const_cast<UNICODE_STRING*>(&path.name), OBJ_CASE_INSENSITIVE, nullptr,
                               nullptr);
    IO_STATUS_BLOCK io;
    const NTSTATUS status = NtCreateFile(&g_hFile, GENERIC_WRITE | SYNCHRONIZE, &attributes, &io, nullptr,
                                         FILE_ATTRIBUTE_NORMAL, FILE_SHARE_READ, FILE_OVERWRITE_IF,
                                         FILE_NON_DIRECTORY_FILE | FILE_SYNCHRONOUS_IO_NONALERT, nullptr, 0);
    if (NT_SUCCESS(status)) {
        // "\??\" and "\\?\" name the same file, the first to the system, the second to Win32.
        wcscpy(g_wszCreated, path.wszPath);
        g_wszCreated[1] = L'\\';
        return 0;
    }
    g_hFile = INVALID_HANDLE_VALUE;
    // As CreateFile reports it: a directory of the file's name denies access.
    return status == STATUS_IS_DIRECTORY ? ERROR_ACCESS_DENIED : RtlNtStatusToDosError(status);
}

} // namespace

void PrepareReportFile()
{
    wchar_t wszFolder[MAX_PATH + 16];   // a folder of MAX_PATH characters and the file name
    DWORD nChars = GetCurrentDirectoryW(MAX_PATH, wszFolder);
    if (nChars != 0 && nChars < MAX_PATH) {
        if (wszFolder[nChars - 1] != L'\\')
            wcscat(wszFolder, L"\\");
        MakeNativePath(wszFolder, g_folderFile);
    }
    nChars = GetTempPathW(MAX_PATH + 1, wszFolder);
    if (nChars != 0 && nChars <= MAX_PATH) {
        MakeNativePath(wszFolder, g_tempFile);
        wcscat(wszFolder, REPORT_FILE_NAME);
        if (WideCharToMultiByte(CP_ACP, 0, wszFolder, -1, g_szTempFile, sizeof g_szTempFile, nullptr, nullptr) == 0)
            strcpy(g_szTempFile, "errordump.txt in the temp folder");
    }
}

SaveOutcome OpenReportFile()
{
    SaveOutcome saved = { SaveOutcome::Place::GAME_FOLDER, 0, 0, g_szTempFile };
    saved.dwFolderError = CreateAt(g_folderFile);
    if (saved.dwFolderError == 0)
        return saved;
    saved.dwTempError = CreateAt(g_tempFile);
    saved.place = saved.dwTempError == 0 ? SaveOutcome::Place::TEMP_FOLDER : SaveOutcome::Place::NOWHERE;
    return saved;
}

void AppendToReportFile(const char* szText)
{
    if (g_hFile == INVALID_HANDLE_VALUE)
        return;
    DWORD dwWritten;
    WriteFile(g_hFile, szText, static_cast<DWORD>(strlen(szText)), &dwWritten, nullptr);
}

void CloseReportFile()
{
    if (g_hFile != INVALID_HANDLE_VALUE)
        CloseHandle(g_hFile);
    g_hFile = INVALID_HANDLE_VALUE;
}

const wchar_t* ReportFilePath()
{
    return g_wszCreated;
}

void AppendToSavedReport(const char* szText, size_t nMinSize, size_t nMaxSize)
{
    HANDLE hFile = CreateFileW(ReportFilePath(), FILE_APPEND_DATA, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                               FILE_ATTRIBUTE_NORMAL, nullptr);
    if (hFile == INVALID_HANDLE_VALUE)
        return;
    DWORD dwHigh = 0;
    const DWORD dwSize = GetFileSize(hFile, &dwHigh);
    DWORD dwWritten;
    if (dwHigh == 0 && dwSize != INVALID_FILE_SIZE && dwSize >= nMinSize && dwSize <= nMaxSize)
        WriteFile(hFile, szText, static_cast<DWORD>(strlen(szText)), &dwWritten, nullptr);
    CloseHandle(hFile);
}
