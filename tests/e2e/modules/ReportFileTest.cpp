// The report file's folders (win/ReportFile.cpp): the current folder of the crash, the game's
// folder of load time when the game has left it, and the temp folder, each as it takes the file or
// refuses it, the temp folder on a share and a current folder renamed since it became current; the
// outcome's place and error codes, the folder of the crash's files; and the sizes at which
// AppendToSavedReport and AppendDumpNote append. All in folders below a scratch folder of the test,
// and in a share that Wine serves from a folder of its prefix.
#include <windows.h>

#include <algorithm>
#include <cstring>
#include <string>

#include "ModuleChecks.h"
#include "win/ReportFile.h"

namespace {

// The folders of a case: the game's at load, the one the game moved to after, the temp folder.
enum Folder : size_t { GAME, MOVED, TEMP, FOLDERS, NO_FOLDER = FOLDERS };
constexpr const wchar_t* FOLDER_NAMES[FOLDERS] = { L"game", L"moved", L"temp" };
constexpr const char* FOLDER_TITLES[FOLDERS] = { "the game's folder", "the folder moved to", "the temp folder" };

// How a folder refuses the file, and the error that the system gives for it.
enum class Refusal { NONE, DIRECTORY, HELD_OPEN, MISSING };
constexpr DWORD BY_DIRECTORY = ERROR_ACCESS_DENIED;
constexpr DWORD BY_HOLDER = ERROR_SHARING_VIOLATION;
constexpr DWORD BY_ABSENCE = ERROR_PATH_NOT_FOUND;

using Place = SaveOutcome::Place;

struct FolderCase {
    const char* szCase;
    bool bMoved;                  // the game left its folder for MOVED before the crash
    Refusal aRefusals[FOLDERS];
    Place place;
    DWORD dwFolderError;
    DWORD dwGameError;
    DWORD dwTempError;
    Folder savedIn;
};

constexpr Refusal NONE = Refusal::NONE;
constexpr Refusal DIRECTORY = Refusal::DIRECTORY;
constexpr Refusal HELD_OPEN = Refusal::HELD_OPEN;
constexpr Refusal MISSING = Refusal::MISSING;

const FolderCase g_aFolderCases[] = {
    { "the game's folder, the current one", false, { NONE, NONE, NONE }, Place::CURRENT_FOLDER, 0, 0, 0, GAME },
    { "another current folder", true, { NONE, NONE, NONE }, Place::CURRENT_FOLDER, 0, 0, 0, MOVED },
    { "another current folder with a folder of the file's name", true, { NONE, DIRECTORY, NONE },
      Place::GAME_FOLDER, BY_DIRECTORY, 0, 0, GAME },
    { "another current folder whose file another program holds", true, { NONE, HELD_OPEN, NONE },
      Place::GAME_FOLDER, BY_HOLDER, 0, 0, GAME },
    { "the game's folder, current, refuses", false, { DIRECTORY, NONE, NONE },
      Place::TEMP_FOLDER, BY_DIRECTORY, 0, 0, TEMP },
    { "the current folder and the game's refuse", true, { HELD_OPEN, DIRECTORY, NONE },
      Place::TEMP_FOLDER, BY_DIRECTORY, BY_HOLDER, 0, TEMP },
    { "the game's folder removed since load", true, { MISSING, HELD_OPEN, NONE },
      Place::TEMP_FOLDER, BY_HOLDER, BY_ABSENCE, 0, TEMP },
    { "all three refuse", true, { HELD_OPEN, DIRECTORY, MISSING },
      Place::NOWHERE, BY_DIRECTORY, BY_HOLDER, BY_ABSENCE, NO_FOLDER },
    { "the game's folder and the temp folder refuse", false, { HELD_OPEN, NONE, DIRECTORY },
      Place::NOWHERE, BY_HOLDER, 0, BY_DIRECTORY, NO_FOLDER },
};

// With the temp folder \\server\share: the file's native path is \??\UNC\server\share\errordump.txt.
const FolderCase g_aShareCases[] = {
    { "the temp folder on a share", false, { DIRECTORY, NONE, NONE }, Place::TEMP_FOLDER, BY_DIRECTORY, 0, 0, TEMP },
};

struct SizeCase {
    const char* szCase;
    size_t nMinSize;
    size_t nMaxSize;
    bool bAppends;
};

constexpr char SAVED_TEXT[] = "0123456789";   // ten bytes
constexpr char APPENDED[] = "+appended";

const SizeCase g_aSizeCases[] = {
    { "the size at the lower bound", 10, 20, true },
    { "the size at the upper bound", 0, 10, true },
    { "the size inside the bounds", 5, 15, true },
    { "the size the only one allowed", 10, 10, true },
    { "the size below the lower bound", 11, 20, false },
    { "the size above the upper bound", 0, 9, false },
};

struct NoteCase {
    const char* szCase;
    const char* szWrittenSince;   // by another program, after the crash path closed the file
    bool bNoted;
};

const NoteCase g_aNoteCases[] = {
    { "the dump's note on the file as the crash path left it", "", true },
    { "the dump's note on a file that another program wrote to since", "another program's line\r\n", false },
};

std::wstring g_asFolders[FOLDERS];

std::wstring FileIn(Folder folder)
{
    return g_asFolders[folder] + L"\\errordump.txt";
}

// The folder's path in the form that the system takes at any length, with its last backslash.
std::wstring LongForm(Folder folder)
{
    const std::wstring& sFolder = g_asFolders[folder];
    const bool bShare = sFolder.compare(0, 2, L"\\\\") == 0;
    return (bShare ? L"\\\\?\\UNC" + sFolder.substr(1) : L"\\\\?\\" + sFolder) + L"\\";
}

std::string Narrow(const std::wstring& s)
{
    char szNarrow[MAX_PATH * 2];
    Require(WideCharToMultiByte(CP_ACP, 0, s.c_str(), -1, szNarrow, sizeof szNarrow, nullptr, nullptr) != 0,
            "a path in the code page");
    return szNarrow;
}

// The file's text; false when there is no file to read.
bool ReadText(const std::wstring& sFile, std::string& sText)
{
    HANDLE hFile = CreateFileW(sFile.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                               nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (hFile == INVALID_HANDLE_VALUE)
        return false;
    char szText[4096];
    DWORD dwRead = 0;
    const BOOL bRead = ReadFile(hFile, szText, sizeof szText, &dwRead, nullptr);
    CloseHandle(hFile);
    sText.assign(szText, bRead ? dwRead : 0);
    return bRead != 0;
}

bool HoldsText(Folder folder, const std::string& sWanted)
{
    std::string sText;
    return ReadText(FileIn(folder), sText) && sText == sWanted;
}

bool HasNoFile(Folder folder)
{
    return GetFileAttributesW(FileIn(folder).c_str()) == INVALID_FILE_ATTRIBUTES;
}

void SetTempFolder(const std::wstring& sFolder)
{
    Require(SetEnvironmentVariableW(L"TMP", sFolder.c_str()) && SetEnvironmentVariableW(L"TEMP", sFolder.c_str()),
            "the temp folder's variables");
}

// The load: the game in its folder, with the temp folder given by the variables.
void LoadInGameFolder(const std::wstring& sTemp)
{
    Require(SetCurrentDirectoryW(g_asFolders[GAME].c_str()) != 0, "the game's folder as the current one");
    SetTempFolder(sTemp);
    PrepareReportFile();
}

struct Refused {
    HANDLE ahHeld[FOLDERS];
};

Refused Refuse(const FolderCase& folderCase)
{
    Refused refused = { { INVALID_HANDLE_VALUE, INVALID_HANDLE_VALUE, INVALID_HANDLE_VALUE } };
    for (size_t i = 0; i < FOLDERS; ++i) {
        const Folder folder = static_cast<Folder>(i);
        switch (folderCase.aRefusals[i]) {
        case Refusal::NONE:
            break;
        case Refusal::DIRECTORY:
            Require(CreateDirectoryW(FileIn(folder).c_str(), nullptr) != 0, "a folder of the file's name");
            break;
        case Refusal::HELD_OPEN:
            refused.ahHeld[i] = CreateFileW(FileIn(folder).c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                                            FILE_ATTRIBUTE_NORMAL, nullptr);
            Require(refused.ahHeld[i] != INVALID_HANDLE_VALUE, "a file held open without sharing");
            break;
        case Refusal::MISSING:   // removed after the load; a missing temp folder is one never made
            Require(folder == TEMP || RemoveDirectoryW(g_asFolders[i].c_str()) != 0, "a folder removed");
            break;
        }
    }
    return refused;
}

void TakeBack(const FolderCase& folderCase, const Refused& refused)
{
    for (size_t i = 0; i < FOLDERS; ++i) {
        const Folder folder = static_cast<Folder>(i);
        if (refused.ahHeld[i] != INVALID_HANDLE_VALUE)
            CloseHandle(refused.ahHeld[i]);
        if (folderCase.aRefusals[i] == Refusal::DIRECTORY)
            RemoveDirectoryW(FileIn(folder).c_str());
        if (folderCase.aRefusals[i] == Refusal::MISSING && folder != TEMP)
            Require(CreateDirectoryW(g_asFolders[i].c_str(), nullptr) != 0, "a removed folder made again");
        DeleteFileW(FileIn(folder).c_str());
    }
}

// Where the file went, with sWanted, and the other folders: each one that took no file has none, or
// only the empty one that the test holds open, whose size its handle tells.
void CheckFolders(const FolderCase& folderCase, const Refused& refused, const std::string& sWanted, const char* szWhen)
{
    const std::string sWhen = szWhen;
    if (folderCase.savedIn != NO_FOLDER)
        Check(HoldsText(folderCase.savedIn, sWanted), folderCase.szCase, (sWhen + ": in the chosen folder").c_str());
    for (size_t i = 0; i < FOLDERS; ++i) {
        const Folder folder = static_cast<Folder>(i);
        const std::string sWhere = sWhen + ": " + FOLDER_TITLES[i];
        if (folder == folderCase.savedIn)
            continue;
        if (folderCase.aRefusals[i] == Refusal::NONE)
            Check(HasNoFile(folder), folderCase.szCase, (sWhere + " holds no file").c_str());
        if (folderCase.aRefusals[i] == Refusal::HELD_OPEN)
            Check(GetFileSize(refused.ahHeld[i], nullptr) == 0, folderCase.szCase,
                  (sWhere + " holds the held file, empty").c_str());
    }
}

void RunFolderCase(const FolderCase& folderCase, const std::wstring& sMissingTemp)
{
    LoadInGameFolder(folderCase.aRefusals[TEMP] == Refusal::MISSING ? sMissingTemp : g_asFolders[TEMP]);
    const Folder current = folderCase.bMoved ? MOVED : GAME;
    Require(SetCurrentDirectoryW(g_asFolders[current].c_str()) != 0, "the current folder of the crash");
    const Refused refused = Refuse(folderCase);

    const SaveOutcome saved = OpenReportFile();
    const std::string sText = std::string("the report of: ") + folderCase.szCase + "\r\n";
    AppendToReportFile(sText.c_str());
    CloseReportFile();

    const char* szCase = folderCase.szCase;
    Check(saved.place == folderCase.place, szCase, "the place", static_cast<uint32_t>(saved.place));
    Check(saved.bMoved == folderCase.bMoved, szCase, folderCase.bMoved ? "moved from the game's folder" : "not moved");
    Check(saved.dwFolderError == folderCase.dwFolderError, szCase, "the current folder's error", saved.dwFolderError);
    Check(saved.dwGameError == folderCase.dwGameError, szCase, "the game's folder's error", saved.dwGameError);
    Check(saved.dwTempError == folderCase.dwTempError, szCase, "the temp folder's error", saved.dwTempError);
    if (folderCase.place == Place::GAME_FOLDER || folderCase.place == Place::TEMP_FOLDER)
        Check(saved.pszSavedFile != nullptr && saved.pszSavedFile == Narrow(FileIn(folderCase.savedIn)), szCase,
              "the file's path as the box names it");
    else
        Check(saved.pszSavedFile == nullptr, szCase, "no path for the box");
    const Folder filesIn = folderCase.savedIn != NO_FOLDER ? folderCase.savedIn : current;
    Check(CrashFilesFolder() == LongForm(filesIn), szCase, "the folder of the crash's files");
    CheckFolders(folderCase, refused, sText, "the report");

    AppendToSavedReport(APPENDED, 0, 4096);
    CheckFolders(folderCase, refused, sText + APPENDED, "a later text appended");

    TakeBack(folderCase, refused);
}

// A file of SAVED_TEXT alone in the game's folder, closed, as the crash path leaves it.
void SaveInGameFolder()
{
    LoadInGameFolder(g_asFolders[TEMP]);
    const SaveOutcome saved = OpenReportFile();
    Require(saved.place == Place::CURRENT_FOLDER, "the file in the game's folder");
    AppendToReportFile(SAVED_TEXT);
    CloseReportFile();
}

void RunSizeCase(const SizeCase& sizeCase)
{
    SaveInGameFolder();
    AppendToSavedReport(APPENDED, sizeCase.nMinSize, sizeCase.nMaxSize);
    const std::string sWanted = sizeCase.bAppends ? std::string(SAVED_TEXT) + APPENDED : SAVED_TEXT;
    Check(HoldsText(GAME, sWanted), sizeCase.szCase, sizeCase.bAppends ? "appended" : "left as it was");
    DeleteFileW(FileIn(GAME).c_str());
}

void RunNoteCase(const NoteCase& noteCase)
{
    SaveInGameFolder();
    if (noteCase.szWrittenSince[0] != '\0') {
        HANDLE hOther = CreateFileW(FileIn(GAME).c_str(), FILE_APPEND_DATA, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                                    FILE_ATTRIBUTE_NORMAL, nullptr);
        DWORD dwWritten = 0;
        Require(hOther != INVALID_HANDLE_VALUE &&
                    WriteFile(hOther, noteCase.szWrittenSince, static_cast<DWORD>(strlen(noteCase.szWrittenSince)),
                              &dwWritten, nullptr) != 0,
                "another program's line appended");
        CloseHandle(hOther);
    }
    AppendDumpNote(DumpOutcome{ DumpResult::NO_FILE, 0, 0, false, ERROR_ACCESS_DENIED, 0, 0 }, strlen(SAVED_TEXT));
    const std::string sBefore = std::string(SAVED_TEXT) + noteCase.szWrittenSince;
    std::string sText;
    Require(ReadText(FileIn(GAME), sText), "the saved file read");
    if (noteCase.bNoted)
        Check(sText.size() > sBefore.size() && sText.compare(0, sBefore.size(), sBefore) == 0, noteCase.szCase,
              "the note after the text");
    else
        Check(sText == sBefore, noteCase.szCase, "left as it was");
    DeleteFileW(FileIn(GAME).c_str());
}

// The folder above the current one renamed after the game made it current: the path that the
// process's parameters keep leads nowhere since, the handle of the folder that they keep still to it.
void CurrentFolderRenamed(const std::wstring& sScratch)
{
    const char* szCase = "the current folder renamed since it became current";
    const std::wstring sAbove = sScratch + L"\\above";
    const std::wstring sRenamed = sScratch + L"\\renamed";
    Require(CreateDirectoryW(sAbove.c_str(), nullptr) != 0 &&
                CreateDirectoryW((sAbove + L"\\current").c_str(), nullptr) != 0,
            "the folders of the renamed one");
    LoadInGameFolder(g_asFolders[TEMP]);
    Require(SetCurrentDirectoryW((sAbove + L"\\current").c_str()) != 0, "the current folder of the crash");
    Require(MoveFileW(sAbove.c_str(), sRenamed.c_str()) != 0, "the folder above the current one renamed");

    const SaveOutcome saved = OpenReportFile();
    AppendToReportFile(SAVED_TEXT);
    CloseReportFile();
    Check(saved.place == Place::CURRENT_FOLDER, szCase, "the place", static_cast<uint32_t>(saved.place));
    Check(saved.dwFolderError == 0, szCase, "the current folder's error", saved.dwFolderError);
    std::string sText;
    Check(ReadText(sRenamed + L"\\current\\errordump.txt", sText) && sText == SAVED_TEXT, szCase,
          "in the renamed folder");
    Check(HasNoFile(GAME) && HasNoFile(TEMP), szCase, "none in the game's folder or the temp folder");
    Require(SetCurrentDirectoryW(g_asFolders[GAME].c_str()) != 0, "out of the renamed folder");
    DeleteFileW(FileIn(GAME).c_str());
    DeleteFileW(FileIn(TEMP).c_str());
}

// Wine serves the share \\server\NAME from the folder dosdevices\unc\server\NAME of its prefix,
// which its drive Z:, the root of the machine's files, reaches. The folders that serve it,
// outermost first.
struct Share {
    std::wstring asServing[3];
    std::wstring sPath;
};

Share MakeShare()
{
    wchar_t wszPrefix[MAX_PATH];
    const DWORD nChars = GetEnvironmentVariableW(L"WINEPREFIX", wszPrefix, MAX_PATH);
    Require(nChars != 0 && nChars < MAX_PATH, "the Wine prefix's folder");
    const std::wstring sName = L"scmcrash-ReportFile-" + std::to_wstring(GetCurrentProcessId());
    Share share;
    share.asServing[0] = L"Z:" + std::wstring(wszPrefix) + L"/dosdevices/unc";
    std::replace(share.asServing[0].begin(), share.asServing[0].end(), L'/', L'\\');
    share.asServing[1] = share.asServing[0] + L"\\server";
    share.asServing[2] = share.asServing[1] + L"\\" + sName;
    CreateDirectoryW(share.asServing[0].c_str(), nullptr);
    CreateDirectoryW(share.asServing[1].c_str(), nullptr);
    RemoveScratchFolder(share.asServing[2]);   // one that a run cut short left
    Require(CreateDirectoryW(share.asServing[2].c_str(), nullptr) != 0, "the folder that serves the share");
    share.sPath = L"\\\\server\\" + sName;
    Require(GetFileAttributesW(share.sPath.c_str()) == FILE_ATTRIBUTE_DIRECTORY, "the share served");
    return share;
}

// The outer folders go only when no other share is left in them.
void RemoveShare(const Share& share)
{
    RemoveScratchFolder(share.asServing[2]);
    RemoveDirectoryW(share.asServing[1].c_str());
    RemoveDirectoryW(share.asServing[0].c_str());
}

void AppendToRemovedFile()
{
    SaveInGameFolder();
    Require(DeleteFileW(FileIn(GAME).c_str()) != 0, "the saved file removed");
    AppendToSavedReport(APPENDED, 0, 4096);
    Check(HasNoFile(GAME), "the saved file removed since", "no new file made");
}

} // namespace

int main()
{
    BeginChecks("ReportFile");
    const std::wstring sScratch = MakeScratchFolder();
    for (size_t i = 0; i < FOLDERS; ++i) {
        g_asFolders[i] = sScratch + L"\\" + FOLDER_NAMES[i];
        Require(CreateDirectoryW(g_asFolders[i].c_str(), nullptr) != 0, "a folder of the cases");
    }
    for (const FolderCase& folderCase : g_aFolderCases)
        RunFolderCase(folderCase, sScratch + L"\\gone");
    for (const SizeCase& sizeCase : g_aSizeCases)
        RunSizeCase(sizeCase);
    for (const NoteCase& noteCase : g_aNoteCases)
        RunNoteCase(noteCase);
    AppendToRemovedFile();
    CurrentFolderRenamed(sScratch);
    const Share share = MakeShare();
    g_asFolders[TEMP] = share.sPath;
    for (const FolderCase& folderCase : g_aShareCases)
        RunFolderCase(folderCase, share.sPath);
    RemoveShare(share);
    Require(SetCurrentDirectoryW(sScratch.c_str()) != 0, "out of the cases' folders");
    Require(SetCurrentDirectoryW(L"..") != 0, "out of the scratch folder");
    RemoveScratchFolder(sScratch);
    return EndChecks();
}
