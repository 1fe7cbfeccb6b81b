// errordump.txt and errordump.dmp on a disk with no room (win/ReportFile.cpp, win/Minidump.cpp): the
// game's folder lies on a small disk that the test fills itself, with nothing or one page left free.
// A text that does not fit leaves no cut file there: the whole text goes to the temp folder, and the
// outcome names the full disk; a note that does not fit is taken back; a dump that the writer could
// not write whole is not left behind. A folder of the dump's name refuses the dump with its error.
//
//   scmcrash_FullDisk_test SMALL_DISK_FOLDER
//
// SMALL_DISK_FOLDER is an empty folder on a disk of its own of at least 256 KiB (full-disk.sh mounts
// one).
#include <windows.h>

#include <cstring>
#include <string>

#include "ModuleChecks.h"
#include "win/Minidump.h"
#include "win/ReportFile.h"

namespace {

using Place = SaveOutcome::Place;

constexpr DWORD PAGE = 4096;
constexpr DWORD FILL_CHUNK = 64 * 1024;

std::wstring g_sDisk;      // the small disk's folder
std::wstring g_sGame;      // the game's folder, on the small disk
std::wstring g_sDiskTemp;  // a temp folder on the small disk
std::wstring g_sTemp;      // a temp folder on the test's own disk
std::wstring g_sFill;      // the file that takes the small disk's room

// The report, the separator and a section as long as a real one; static, as the crash path's are.
std::string g_sReport;
std::string g_sSection;
const char SEPARATOR[] = "\r\n";

void MakeTexts()
{
    g_sReport = "Error: Unknown\r\nException At Address: 0x00571B73\r\n";
    while (g_sReport.size() < 600)
        g_sReport += "EAX: 0x00000000\tEBX: 0x00000000\r\n";
    g_sSection = "Extended section\r\n";
    while (g_sSection.size() < 6 * PAGE)
        g_sSection += "  Module:         0x00400000-0x00C00000 gta_sa.exe, the game\r\n";
}

std::string WholeText()
{
    return g_sReport + SEPARATOR + g_sSection;
}

// The file's bytes; false when there is none.
bool ReadText(const std::wstring& sFile, std::string& sText)
{
    HANDLE hFile = CreateFileW(sFile.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                               nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (hFile == INVALID_HANDLE_VALUE)
        return false;
    static char szText[64 * 1024];
    DWORD dwRead = 0;
    const BOOL bRead = ReadFile(hFile, szText, sizeof szText, &dwRead, nullptr);
    CloseHandle(hFile);
    sText.assign(szText, bRead ? dwRead : 0);
    return bRead != 0;
}

bool Exists(const std::wstring& sPath)
{
    return GetFileAttributesW(sPath.c_str()) != INVALID_FILE_ATTRIBUTES;
}

// Takes all of the small disk's room but nFree bytes, a whole number of pages.
void Fill(DWORD nFree)
{
    HANDLE hFill = CreateFileW(g_sFill.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    Require(hFill != INVALID_HANDLE_VALUE, "the fill file");
    static char abChunk[FILL_CHUNK];
    memset(abChunk, 'f', sizeof abChunk);
    DWORD dwSize = 0;
    for (DWORD dwChunk = FILL_CHUNK; dwChunk >= PAGE && dwSize < 256u * 1024 * 1024;) {
        DWORD dwWritten = 0;
        const BOOL bWritten = WriteFile(hFill, abChunk, dwChunk, &dwWritten, nullptr);
        dwSize += dwWritten;
        if (!bWritten || dwWritten < dwChunk)
            dwChunk /= 2;
    }
    Require(dwSize % PAGE == 0 && dwSize >= nFree, "the small disk filled to whole pages");
    Require(nFree == 0 || (SetFilePointer(hFill, static_cast<LONG>(dwSize - nFree), nullptr, FILE_BEGIN) == dwSize - nFree &&
                           SetEndOfFile(hFill) != 0),
            "room left on the small disk");
    CloseHandle(hFill);
}

void ClearFolders()
{
    for (const std::wstring& sFolder : { g_sGame, g_sDiskTemp, g_sTemp }) {
        DeleteFileW((sFolder + L"\\errordump.txt").c_str());
        DeleteFileW((sFolder + L"\\errordump.dmp").c_str());
    }
}

// The load in the game's folder with the temp folder given, then the whole text written as the crash
// path writes it.
SaveOutcome WriteReport(const std::wstring& sTemp)
{
    Require(SetEnvironmentVariableW(L"TMP", sTemp.c_str()) && SetEnvironmentVariableW(L"TEMP", sTemp.c_str()) &&
                SetCurrentDirectoryW(g_sGame.c_str()),
            "the game's folder and the temp folder");
    PrepareReportFile();
    OpenReportFile();
    AppendToReportFile(g_sReport.c_str());
    AppendToReportFile(SEPARATOR);
    AppendToReportFile(g_sSection.c_str());
    return CloseReportFile();
}

struct DiskCase {
    const char* szCase;
    DWORD nFree;
};

const DiskCase g_aDiskCases[] = {
    { "no byte free", 0 },
    { "one page free: the report fits, the section does not", PAGE },
};

// The game's folder cannot take the whole text: none of it stays there, all of it is in the temp folder.
void RunDiskCase(const DiskCase& diskCase)
{
    ClearFolders();
    Fill(diskCase.nFree);
    const SaveOutcome saved = WriteReport(g_sTemp);
    const char* szCase = diskCase.szCase;
    Check(saved.place == Place::TEMP_FOLDER, szCase, "the place: the temp folder", static_cast<uint32_t>(saved.place));
    Check(saved.dwFolderError == ERROR_DISK_FULL, szCase, "the game's folder's error: the disk is full",
          saved.dwFolderError);
    Check(!Exists(g_sGame + L"\\errordump.txt"), szCase, "no errordump.txt left in the game's folder");
    std::string sText;
    Check(ReadText(g_sTemp + L"\\errordump.txt", sText) && sText == WholeText(), szCase,
          "the whole text in the temp folder", static_cast<uint32_t>(sText.size()));
    Check(CrashFilesFolder() == L"\\\\?\\" + g_sTemp + L"\\", szCase, "the crash's files beside the report");
}

// A note too long for the room left is taken back: the file holds what it held.
void NoteThatDoesNotFit()
{
    const char* szCase = "a note longer than the room left";
    ClearFolders();
    Fill(PAGE);
    Require(SetCurrentDirectoryW(g_sGame.c_str()) != 0, "the game's folder");
    PrepareReportFile();
    OpenReportFile();
    AppendToReportFile(SEPARATOR);
    const SaveOutcome saved = CloseReportFile();
    Require(saved.place == Place::CURRENT_FOLDER, "a short file in the game's folder");
    Fill(0);
    AppendToSavedReport(g_sSection.c_str(), 0, SIZE_MAX);
    std::string sText;
    Check(ReadText(g_sGame + L"\\errordump.txt", sText) && sText == SEPARATOR, szCase, "the file as it was",
          static_cast<uint32_t>(sText.size()));
}

// The dump of an access violation of this thread at its present place, as the dump thread writes it.
DumpOutcome WriteDumpOfThisThread()
{
    static CONTEXT context;
    static EXCEPTION_RECORD record;
    RtlCaptureContext(&context);
    record.ExceptionCode = EXCEPTION_ACCESS_VIOLATION;
    record.ExceptionAddress = reinterpret_cast<void*>(context.Eip);
    EXCEPTION_POINTERS pointers = { &record, &context };
    return WriteMinidump(&pointers, GetCurrentThreadId(), g_sReport.c_str());
}

// The game's folder and the temp folder both full: no report, and no dump left, whatever the writer says.
void DumpOnFullDisk()
{
    const char* szCase = "the dump on a full disk";
    ClearFolders();
    Fill(0);
    const SaveOutcome saved = WriteReport(g_sDiskTemp);
    Check(saved.place == Place::NOWHERE, szCase, "no report file", static_cast<uint32_t>(saved.place));
    Check(saved.dwFolderError == ERROR_DISK_FULL && saved.dwTempError == ERROR_DISK_FULL, szCase,
          "both folders full", saved.dwTempError);
    Check(!Exists(g_sGame + L"\\errordump.txt") && !Exists(g_sDiskTemp + L"\\errordump.txt"), szCase,
          "no cut errordump.txt left");

    const DumpOutcome outcome = WriteDumpOfThisThread();
    Check(outcome.result != DumpResult::WRITTEN, szCase, "the dump not counted as written",
          static_cast<uint32_t>(outcome.result));
    Check(!Exists(g_sGame + L"\\errordump.dmp"), szCase, "no errordump.dmp left");
}

// A folder of the dump's name in the game's folder: the dump is refused with the system's reason.
void FolderOfTheDumpsName()
{
    const char* szCase = "a folder named errordump.dmp";
    ClearFolders();
    Fill(64 * PAGE);
    const std::wstring sDumpFolder = g_sGame + L"\\errordump.dmp";
    Require(CreateDirectoryW(sDumpFolder.c_str(), nullptr) != 0, "the folder errordump.dmp");
    const SaveOutcome saved = WriteReport(g_sTemp);
    Require(saved.place == Place::CURRENT_FOLDER, "the report in the game's folder");
    const DumpOutcome outcome = WriteDumpOfThisThread();
    Check(outcome.result == DumpResult::NO_FILE, szCase, "no dump file", static_cast<uint32_t>(outcome.result));
    Check(outcome.dwError == ERROR_ACCESS_DENIED, szCase, "the error: access denied", outcome.dwError);
    const DWORD dwAttributes = GetFileAttributesW(sDumpFolder.c_str());
    Check(dwAttributes != INVALID_FILE_ATTRIBUTES && (dwAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0, szCase,
          "the folder left as it was");
    RemoveDirectoryW(sDumpFolder.c_str());
}

} // namespace

int main(int argc, char** argv)
{
    BeginChecks("FullDisk");
    Require(argc == 2, "the small disk's folder as the argument");
    const std::string sDisk = argv[1];
    g_sDisk = std::wstring(sDisk.begin(), sDisk.end());
    g_sGame = g_sDisk + L"\\game";
    g_sDiskTemp = g_sDisk + L"\\temp";
    g_sFill = g_sDisk + L"\\fill";
    Require(CreateDirectoryW(g_sGame.c_str(), nullptr) != 0 && CreateDirectoryW(g_sDiskTemp.c_str(), nullptr) != 0,
            "the folders on the small disk");
    g_sTemp = MakeScratchFolder();
    MakeTexts();
    for (const DiskCase& diskCase : g_aDiskCases)
        RunDiskCase(diskCase);
    NoteThatDoesNotFit();
    DumpOnFullDisk();
    FolderOfTheDumpsName();
    ClearFolders();
    DeleteFileW(g_sFill.c_str());
    Require(SetCurrentDirectoryW(g_sTemp.c_str()) != 0 && SetCurrentDirectoryW(L"..") != 0, "out of the folders");
    RemoveScratchFolder(g_sTemp);
    return EndChecks();
}
