#include "win/ReportFile.h"

#include <windows.h>
#include <winternl.h>

#include <cstring>

#include "core/FolderPath.h"
#include "win/CheckedRead.h"
#include "win/NtLayout.h"
#include "win/ProcessBlock.h"

namespace {

constexpr const wchar_t* REPORT_FILE_NAME = L"errordump.txt";
constexpr const wchar_t* OLDER_FILE_NAME = L"errordump-older.txt";
constexpr const wchar_t* WIN32_PREFIX = L"\\\\?\\";      // "\\?\": a path taken as it is, of any length
constexpr size_t FOLDER_CHARS = 1000;                    // the longest folder path taken
constexpr size_t PATH_CHARS = FOLDER_CHARS + 32;         // with a prefix and the file's name
constexpr NTSTATUS STATUS_IS_DIRECTORY = static_cast<NTSTATUS>(0xC00000BAu);   // STATUS_FILE_IS_A_DIRECTORY

// A folder that may take the file: its Win32 path, and the file's native path in it, the same
// with "\??\" for "\\?\", the system's name for the Win32 one.
struct Folder {
    wchar_t wszFolder[PATH_CHARS];   // ends in a backslash
    wchar_t wszFile[PATH_CHARS];
    UNICODE_STRING file;
    bool bReady;
};

Folder g_gameFolder;      // the current folder at load
Folder g_tempFolder;
Folder g_currentFolder;   // the current folder at the crash
char g_szGameFile[SAVE_PATH_SIZE];   // the file's paths as the box names them
char g_szTempFile[SAVE_PATH_SIZE];
HANDLE g_hFile = INVALID_HANDLE_VALUE;
const Folder* g_pCreatedIn;
const Folder* g_pFilesIn;
wchar_t g_wszNone[1];
SaveOutcome g_saved;
// An older report set aside while a freeze's report stands for it: its native paths, before and meanwhile.
bool g_bOlderAside;
wchar_t g_wszOlderReport[PATH_CHARS];
wchar_t g_wszOlderAside[PATH_CHARS];

// The texts appended so far, all static: a folder that cannot take them all hands them whole to the
// next one.
constexpr size_t MAX_PIECES = 8;
const char* g_apszPieces[MAX_PIECES];
size_t g_nPieces;

// wszPath (nChars characters, not terminated) is a folder's full path, with or without its last
// backslash. False when it is too long.
bool MakeFolder(const wchar_t* wszPath, size_t nChars, Folder& folder)
{
    if (nChars > FOLDER_CHARS || LongFolderPath(wszPath, nChars, folder.wszFolder, PATH_CHARS) == 0)
        return false;
    wcscpy(folder.wszFile, folder.wszFolder);
    wcscat(folder.wszFile, REPORT_FILE_NAME);
    folder.wszFile[1] = L'?';   // "\\?\" to Win32 is "\??\" to the system
    folder.file.Buffer = folder.wszFile;
    folder.file.Length = static_cast<USHORT>(wcslen(folder.wszFile) * sizeof(wchar_t));
    folder.file.MaximumLength = static_cast<USHORT>(sizeof folder.wszFile);
    folder.bReady = true;
    return true;
}

// The file's path as the box names it, in the user's code page, without the prefix.
void NameForBox(const Folder& folder, char* pszName, const char* szOtherwise)
{
    if (!folder.bReady) {
        strcpy(pszName, szOtherwise);
        return;
    }
    const wchar_t* wszPath = folder.wszFile + wcslen(WIN32_PREFIX);
    wchar_t wszUnc[PATH_CHARS];
    if (wcsncmp(wszPath, L"UNC\\", 4) == 0) {
        wszUnc[0] = L'\\';
        wcscpy(wszUnc + 1, wszPath + 3);
        wszPath = wszUnc;
    }
    if (WideCharToMultiByte(CP_ACP, 0, wszPath, -1, pszName, SAVE_PATH_SIZE, nullptr, nullptr) == 0)
        strcpy(pszName, szOtherwise);
}

// The file by its native name, relative to hRoot when there is one.
NTSTATUS OpenNative(const UNICODE_STRING* pName, HANDLE hRoot, ACCESS_MASK access, ULONG dwDisposition, HANDLE& hFile)
{
    OBJECT_ATTRIBUTES attributes;
    InitializeObjectAttributes(&attributes, const_cast<UNICODE_STRING*>(pName), OBJ_CASE_INSENSITIVE, hRoot, nullptr);
    IO_STATUS_BLOCK io;
    return NtCreateFile(&hFile, access | DELETE | SYNCHRONIZE, &attributes, &io, nullptr, FILE_ATTRIBUTE_NORMAL, FILE_SHARE_READ,
                        dwDisposition, FILE_NON_DIRECTORY_FILE | FILE_SYNCHRONOUS_IO_NONALERT, nullptr, 0);
}

// Renames the file at the native path wszFrom to wszTo with the native calls, which take no heap (at
// a freeze, the frozen thread may hold its lock). False when it could not, a file of that name is missing, or one
// is in the way and bReplace is not set.
bool RenameNative(const wchar_t* wszFrom, const wchar_t* wszTo, bool bReplace)
{
    struct RenameInformation {   // FILE_RENAME_INFORMATION with room for the name
        BOOLEAN bReplaceIfExists;
        HANDLE hRoot;
        ULONG nNameBytes;
        wchar_t wszName[PATH_CHARS];
    };
    static RenameInformation rename;
    UNICODE_STRING from;
    RtlInitUnicodeString(&from, wszFrom);
    HANDLE hFile;
    if (!NT_SUCCESS(OpenNative(&from, nullptr, 0, FILE_OPEN, hFile)))
        return false;
    rename = { static_cast<BOOLEAN>(bReplace), nullptr, static_cast<ULONG>(wcslen(wszTo) * sizeof(wchar_t)), {} };
    wcscpy(rename.wszName, wszTo);
    IO_STATUS_BLOCK io;
    const NTSTATUS status = NtSetInformationFile(hFile, &io, &rename, sizeof rename, FileRenameInformation);
    CloseHandle(hFile);
    return NT_SUCCESS(status);
}

// Returns the system's error code of the attempt, 0 when the file is open.
DWORD CreateAt(UNICODE_STRING* pName, HANDLE hRoot)
{
    const NTSTATUS status = OpenNative(pName, hRoot, GENERIC_WRITE, FILE_OVERWRITE_IF, g_hFile);
    if (NT_SUCCESS(status))
        return 0;
    g_hFile = INVALID_HANDLE_VALUE;
    // As CreateFile reports it: a directory of the file's name denies access.
    return status == STATUS_IS_DIRECTORY ? ERROR_ACCESS_DENIED : RtlNtStatusToDosError(status);
}

DWORD CreateIn(Folder& folder)
{
    if (!folder.bReady)
        return ERROR_BAD_PATHNAME;
    return CreateAt(&folder.file, nullptr);
}

// The current folder as the process's parameters hold it now; the handle, nullptr when there is
// none. Read without the lock that guards them: a thread that changes the folder at this moment is
// the rarest of cases, and the reads are checked.
HANDLE TakeCurrentFolder()
{
    static wchar_t wszPath[FOLDER_CHARS];
    uint32_t dwParameters = 0;
    CurrentFolder current = {};
    if (!CurrentProcessParameters(dwParameters) || !ReadStruct(dwParameters + PARAMETERS_CURRENT_FOLDER, current))
        return nullptr;
    const size_t nBytes = current.path.wBytes < sizeof wszPath ? current.path.wBytes & ~1u : 0;
    const size_t nChars = CopyReadable(current.path.dwBuffer, wszPath, nBytes) / sizeof(wchar_t);
    if (nChars * sizeof(wchar_t) != nBytes || !MakeFolder(wszPath, nChars, g_currentFolder))
        g_currentFolder.bReady = false;
    return reinterpret_cast<HANDLE>(static_cast<uintptr_t>(current.dwHandle));
}


// Writes the whole text; the system's error code when it could not, ERROR_DISK_FULL for a write that
// stopped short without one.
DWORD WriteWhole(HANDLE hFile, const char* szText)
{
    const DWORD dwLength = static_cast<DWORD>(strlen(szText));
    DWORD dwWritten = 0;
    if (!WriteFile(hFile, szText, dwLength, &dwWritten, nullptr))
        return GetLastError();
    return dwWritten == dwLength ? 0 : ERROR_DISK_FULL;
}

// The file made in a folder that could not take the text goes: emptied first, so that a file the
// system will not remove is at least no cut report. The folder's error becomes the write's.
void RemoveCreatedFile(DWORD dwError)
{
    SetFilePointer(g_hFile, 0, nullptr, FILE_BEGIN);
    SetEndOfFile(g_hFile);
    FILE_DISPOSITION_INFORMATION disposition = { TRUE };
    IO_STATUS_BLOCK io;
    NtSetInformationFile(g_hFile, &io, &disposition, sizeof disposition, FileDispositionInformation);
    CloseHandle(g_hFile);
    g_hFile = INVALID_HANDLE_VALUE;
    if (g_pCreatedIn == &g_tempFolder)
        g_saved.dwTempError = dwError;
    else if (g_pCreatedIn == &g_gameFolder)
        g_saved.dwGameError = dwError;
    else
        g_saved.dwFolderError = dwError;
}

// No folder takes the file.
void SaveNowhere()
{
    g_saved.place = SaveOutcome::Place::NOWHERE;
    g_saved.pszSavedFile = nullptr;
    g_pCreatedIn = nullptr;
}

// After the folder that g_pCreatedIn names failed: the game's folder of load time, when the game has
// left it and it was not tried yet, then the temp folder. False when none takes the file.
bool OpenInNextFolder()
{
    if (g_pCreatedIn == &g_currentFolder && g_saved.bMoved) {
        g_saved.dwGameError = CreateIn(g_gameFolder);
        g_saved.place = SaveOutcome::Place::GAME_FOLDER;
        g_saved.pszSavedFile = g_szGameFile;
        g_pCreatedIn = &g_gameFolder;
    }
    if (g_hFile == INVALID_HANDLE_VALUE && g_pCreatedIn != &g_tempFolder && g_pCreatedIn != nullptr) {
        g_saved.dwTempError = CreateIn(g_tempFolder);
        g_saved.place = SaveOutcome::Place::TEMP_FOLDER;
        g_saved.pszSavedFile = g_szTempFile;
        g_pCreatedIn = &g_tempFolder;
    }
    if (g_hFile == INVALID_HANDLE_VALUE)
        SaveNowhere();
    g_pFilesIn = g_pCreatedIn != nullptr ? g_pCreatedIn : &g_currentFolder;
    return g_hFile != INVALID_HANDLE_VALUE;
}

} // namespace

void PrepareReportFile()
{
    static wchar_t wszFolder[PATH_CHARS];
    DWORD nChars = GetCurrentDirectoryW(PATH_CHARS, wszFolder);
    if (nChars != 0 && nChars < PATH_CHARS)
        MakeFolder(wszFolder, nChars, g_gameFolder);
    nChars = GetTempPathW(PATH_CHARS, wszFolder);
    if (nChars != 0 && nChars < PATH_CHARS)
        MakeFolder(wszFolder, nChars, g_tempFolder);
    NameForBox(g_gameFolder, g_szGameFile, "errordump.txt in the game's folder");
    NameForBox(g_tempFolder, g_szTempFile, "errordump.txt in the temp folder");
}

SaveOutcome OpenReportFile()
{
    const HANDLE hCurrent = TakeCurrentFolder();
    g_saved = { SaveOutcome::Place::CURRENT_FOLDER, false, 0, 0, 0, nullptr };
    g_saved.bMoved = !g_currentFolder.bReady || !g_gameFolder.bReady ||
                     wcscmp(g_currentFolder.wszFolder, g_gameFolder.wszFolder) != 0;
    g_nPieces = 0;
    UNICODE_STRING name;
    RtlInitUnicodeString(&name, REPORT_FILE_NAME);
    g_saved.dwFolderError = hCurrent != nullptr ? CreateAt(&name, hCurrent) : CreateIn(g_currentFolder);
    g_pCreatedIn = &g_currentFolder;
    g_pFilesIn = &g_currentFolder;
    if (g_saved.dwFolderError != 0)
        OpenInNextFolder();
    return g_saved;
}

void AppendToReportFile(const char* szText)
{
    if (g_hFile == INVALID_HANDLE_VALUE)
        return;
    const bool bKept = g_nPieces < MAX_PIECES;
    if (bKept)
        g_apszPieces[g_nPieces++] = szText;
    DWORD dwError = WriteWhole(g_hFile, szText);
    // A folder that cannot take the text, most often one on a full disk, keeps no cut file: the
    // texts so far go whole to the next folder. Each turn leaves a folder for good: at most three.
    while (dwError != 0) {
        RemoveCreatedFile(dwError);
        if (!bKept)
            SaveNowhere();
        if (!OpenInNextFolder())
            return;
        dwError = 0;
        for (size_t i = 0; i < g_nPieces && dwError == 0; ++i)
            dwError = WriteWhole(g_hFile, g_apszPieces[i]);
    }
}

SaveOutcome CloseReportFile()
{
    if (g_hFile != INVALID_HANDLE_VALUE)
        CloseHandle(g_hFile);
    g_hFile = INVALID_HANDLE_VALUE;
    return g_saved;
}

void AppendDumpNote(const DumpOutcome& outcome, size_t nTextSize)
{
    static char szNote[DUMP_NOTE_SIZE];
    ComposeDumpNote(szNote, sizeof szNote, outcome);
    AppendToSavedReport(szNote, nTextSize, nTextSize);
}

const wchar_t* CrashFilesFolder()
{
    return g_pFilesIn != nullptr && g_pFilesIn->bReady ? g_pFilesIn->wszFolder : g_wszNone;
}

void AppendToSavedReport(const char* szText, size_t nMinSize, size_t nMaxSize)
{
    if (g_pCreatedIn == nullptr || !g_pCreatedIn->bReady)
        return;
    // Opened again by its native path, as it was made.
    HANDLE hFile;
    if (!NT_SUCCESS(OpenNative(&g_pCreatedIn->file, nullptr, GENERIC_WRITE | FILE_READ_ATTRIBUTES, FILE_OPEN, hFile)))
        return;
    DWORD dwHigh = 0;
    const DWORD dwSize = GetFileSize(hFile, &dwHigh);
    // A text that does not fit whole is taken back: the file ends where it ended before.
    if (dwHigh == 0 && dwSize != INVALID_FILE_SIZE && dwSize >= nMinSize && dwSize <= nMaxSize &&
        SetFilePointer(hFile, 0, nullptr, FILE_END) == dwSize && WriteWhole(hFile, szText) != 0 &&
        SetFilePointer(hFile, static_cast<LONG>(dwSize), nullptr, FILE_BEGIN) == dwSize)
        SetEndOfFile(hFile);
    CloseHandle(hFile);
}

void RemoveSavedReport()
{
    if (g_pCreatedIn == nullptr || !g_pCreatedIn->bReady)
        return;
    HANDLE hFile;
    if (NT_SUCCESS(OpenNative(&g_pCreatedIn->file, nullptr, 0, FILE_OPEN, hFile))) {
        FILE_DISPOSITION_INFORMATION disposition = { TRUE };
        IO_STATUS_BLOCK io;
        NtSetInformationFile(hFile, &io, &disposition, sizeof disposition, FileDispositionInformation);
        CloseHandle(hFile);
    }
    g_pCreatedIn = nullptr;
}

void SetOlderReportAside()
{
    g_bOlderAside = false;
    TakeCurrentFolder();
    if (!g_currentFolder.bReady)
        return;
    wcscpy(g_wszOlderReport, g_currentFolder.wszFile);
    wcscpy(g_wszOlderAside, g_currentFolder.wszFolder);
    wcscat(g_wszOlderAside, OLDER_FILE_NAME);
    g_wszOlderAside[1] = L'?';
    g_bOlderAside = RenameNative(g_wszOlderReport, g_wszOlderAside, true);
}

void PutOlderReportBack()
{
    if (g_bOlderAside)
        RenameNative(g_wszOlderAside, g_wszOlderReport, false);
    g_bOlderAside = false;
}
