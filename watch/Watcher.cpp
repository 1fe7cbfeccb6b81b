#include "watch/Watcher.h"

#include <windows.h>

#include <cstring>
#include <cwchar>

#include "core/BoxText.h"
#include "core/EndReport.h"
#include "core/ExtendedSection.h"
#include "core/WideDivision.h"

namespace {

constexpr const wchar_t* REPORT_FILE_NAME = L"errordump.txt";
constexpr const char* BOX_TITLE = "Crash Information";
constexpr uint16_t FILE_TIME_PER_MS = 10000;

// The record as the game left it, copied once it has ended; the texts, one report per watcher.
WatchRecord g_record;
char g_szReport[ERROR_STRING_SIZE];
char g_szSection[EXTENDED_SECTION_SIZE];
char g_szBoxText[BOX_TEXT_SIZE];
char g_szSavedAs[SAVE_PATH_SIZE];

ULONGLONG FileTimeValue(const FILETIME& time)
{
    return (ULONGLONG{ time.dwHighDateTime } << 32) | time.dwLowDateTime;
}

EndFacts FactsOfEnd(HANDLE hGame)
{
    EndFacts facts = {};
    DWORD dwCode = 0;
    facts.dwExitCode = GetExitCodeProcess(hGame, &dwCode) ? dwCode : 0;
    FILETIME created, ended, kernel, user, localEnd;
    SYSTEMTIME t;
    facts.bHaveTimes = GetProcessTimes(hGame, &created, &ended, &kernel, &user)
                    && FileTimeToLocalFileTime(&ended, &localEnd) && FileTimeToSystemTime(&localEnd, &t);
    if (facts.bHaveTimes) {
        uint16_t wRest;
        facts.qwUptimeMs = DivideWide(FileTimeValue(ended) - FileTimeValue(created), FILE_TIME_PER_MS, wRest);
        facts.endTime = { t.wYear, t.wMonth, t.wDay, t.wHour, t.wMinute, t.wSecond, false, 0 };
    }
    return facts;
}

// errordump.txt in szFolder, written whole and closed at once; the error, 0 when it is written.
DWORD WriteReportIn(const uint16_t* pawFolder, const char* const* aszParts, size_t nParts, wchar_t* szPath)
{
    const wchar_t* szFolder = reinterpret_cast<const wchar_t*>(pawFolder);
    if (szFolder[0] == L'\0')
        return ERROR_PATH_NOT_FOUND;
    wcscpy(szPath, szFolder);
    wcscat(szPath, REPORT_FILE_NAME);
    HANDLE hFile = CreateFileW(szPath, GENERIC_WRITE, FILE_SHARE_READ, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (hFile == INVALID_HANDLE_VALUE)
        return GetLastError();
    bool bWritten = true;
    for (size_t i = 0; i < nParts; ++i) {
        const DWORD nLength = static_cast<DWORD>(strlen(aszParts[i]));
        DWORD nDone = 0;
        bWritten = bWritten && WriteFile(hFile, aszParts[i], nLength, &nDone, nullptr) && nDone == nLength;
    }
    const DWORD dwError = bWritten ? 0 : GetLastError();
    CloseHandle(hFile);
    return bWritten ? 0 : (dwError != 0 ? dwError : ERROR_WRITE_FAULT);
}

// The path without its "\\?\" for the box, in the user's code page.
const char* ShownPath(const wchar_t* szPath)
{
    const wchar_t* szShown = wcsncmp(szPath, L"\\\\?\\", 4) == 0 ? szPath + 4 : szPath;
    if (WideCharToMultiByte(CP_ACP, 0, szShown, -1, g_szSavedAs, sizeof g_szSavedAs, nullptr, nullptr) == 0)
        g_szSavedAs[0] = '\0';
    return g_szSavedAs;
}

// The game's folder as it was at load, else the temp folder: the game's current folder at its end
// is gone with its memory.
SaveOutcome SaveReport()
{
    const char* aszParts[] = { g_szReport, SectionSeparator(g_szReport), g_szSection };
    static wchar_t szPath[WATCH_FOLDER_CHARS + 16];
    SaveOutcome saved = {};
    saved.dwFolderError = WriteReportIn(g_record.awGameFolder, aszParts, 3, szPath);
    if (saved.dwFolderError == 0) {
        saved.place = SaveOutcome::Place::CURRENT_FOLDER;
        return saved;
    }
    saved.dwTempError = WriteReportIn(g_record.awTempFolder, aszParts, 3, szPath);
    saved.place = saved.dwTempError == 0 ? SaveOutcome::Place::TEMP_FOLDER : SaveOutcome::Place::NOWHERE;
    saved.pszSavedFile = ShownPath(szPath);
    return saved;
}

bool ParseArgs(const wchar_t* szArgs, HANDLE& hGame, HANDLE& hRecord, DWORD& dwGameId)
{
    wchar_t* pEnd = nullptr;
    hGame = reinterpret_cast<HANDLE>(static_cast<uintptr_t>(wcstoul(szArgs, &pEnd, 16)));
    const wchar_t* pNext = pEnd;
    hRecord = reinterpret_cast<HANDLE>(static_cast<uintptr_t>(wcstoul(pNext, &pEnd, 16)));
    const bool bTwo = pEnd != pNext;
    pNext = pEnd;
    dwGameId = wcstoul(pNext, &pEnd, 10);
    return bTwo && pEnd != pNext && hGame != nullptr && hRecord != nullptr;
}

} // namespace

void WatchGame(const wchar_t* szArgs)
{
    HANDLE hGame, hRecord;
    DWORD dwGameId;
    if (szArgs == nullptr || !ParseArgs(szArgs, hGame, hRecord, dwGameId))
        return;
    const auto* pShared = static_cast<const WatchRecord*>(MapViewOfFile(hRecord, FILE_MAP_READ, 0, 0, sizeof(WatchRecord)));
    CloseHandle(hRecord);
    // Handles of another process, or a record of another game: nothing to watch.
    if (pShared == nullptr || pShared->dwVersion != WATCH_RECORD_VERSION || pShared->dwProcessId != dwGameId
        || GetProcessId(hGame) != dwGameId)
        return;
    // The game lives as long as it likes: the watcher waits for it, and the game never for the watcher.
    if (WaitForSingleObject(hGame, INFINITE) != WAIT_OBJECT_0)
        return;
    const EndFacts facts = FactsOfEnd(hGame);
    CloseHandle(hGame);
    memcpy(&g_record, pShared, sizeof g_record);
    UnmapViewOfFile(pShared);

    const GameEnd end = JudgeGameEnd(g_record.dwState, facts.dwExitCode);
    if (end == GameEnd::NORMAL || end == GameEnd::REPORTED)
        return;
    ComposeEndReport(g_szReport, g_record, end, facts);
    ComposeEndSection(g_szSection, sizeof g_szSection, g_record, end, facts);
    ComposeBoxText(g_szBoxText, g_szReport, SaveReport());
    MessageBoxA(nullptr, g_szBoxText, BOX_TITLE, MB_OK | MB_SETFOREGROUND);
}
