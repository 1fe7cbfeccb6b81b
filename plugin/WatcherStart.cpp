#include "plugin/WatcherStart.h"

#include <cwchar>

#include "core/FolderPath.h"
#include "plugin/ScriptCommandHook.h"
#include "plugin/SitePatch.h"
#include "win/CheckedRead.h"
#include "watch/Watcher.h"
#include "win/Uptime.h"

namespace {

HANDLE g_hRecordMapping;
HMODULE g_hSelf;

constexpr size_t COMMAND_LINE_CHARS = 3 * MAX_PATH + 96;   // two paths, the entry and three numbers
static_assert(COMMAND_LINE_CHARS <= 1024, "wsprintfW writes at most 1024 characters");
constexpr size_t ATTRIBUTE_LIST_BYTES = 64;                // one attribute; Wine's list takes 32 bytes
// The keeper's second look, a second after load: clear of the moment when the game's own start-up,
// or a tool, ends the threads it finds (a thread ended while it makes the watcher leaves it half made).
constexpr unsigned WATCHER_START_LOOK = 2;

void FolderInto(uint16_t* pawOut, const wchar_t* szFolder, size_t nChars)
{
    if (nChars == 0 || LongFolderPath(szFolder, nChars, reinterpret_cast<wchar_t*>(pawOut), WATCH_FOLDER_CHARS) == 0)
        pawOut[0] = 0;
}

// The report's folders at load: the game's (the current one) and the user's temp folder.
void RecordFolders(WatchRecord& record)
{
    wchar_t szFolder[WATCH_FOLDER_CHARS];
    DWORD nChars = GetCurrentDirectoryW(WATCH_FOLDER_CHARS, szFolder);
    FolderInto(record.awGameFolder, szFolder, nChars < WATCH_FOLDER_CHARS ? nChars : 0);
    nChars = GetTempPathW(WATCH_FOLDER_CHARS, szFolder);
    FolderInto(record.awTempFolder, szFolder, nChars < WATCH_FOLDER_CHARS ? nChars : 0);
}

void NoteStart(WatcherStart start, DWORD dwError, DWORD dwWatcherId)
{
    g_pWatchRecord->dwWatcherId = dwWatcherId;
    g_pWatchRecord->dwStartError = dwError;
    InterlockedExchange(reinterpret_cast<volatile LONG*>(&g_pWatchRecord->dwWatcherStart), static_cast<LONG>(start));
}

// An inheritable copy of hSource with only dwRights, for the watcher.
HANDLE InheritableCopy(HANDLE hSource, DWORD dwRights)
{
    HANDLE hCopy = nullptr;
    if (!DuplicateHandle(GetCurrentProcess(), hSource, GetCurrentProcess(), &hCopy, dwRights, TRUE, 0))
        return nullptr;
    return hCopy;
}

// rundll32.exe "THIS FILE",ScmcrashWatch GAME RECORD PID: the two handles it inherits, and nothing
// else, the game's with the rights to wait for its end and to read its exit code and times only.
void StartWatcherProcess()
{
    wchar_t szSelf[MAX_PATH], szSystem[MAX_PATH], szProgram[MAX_PATH + 16];
    const DWORD nSelf = GetModuleFileNameW(g_hSelf, szSelf, MAX_PATH);
    const UINT nSystem = GetSystemDirectoryW(szSystem, MAX_PATH);
    if (nSelf == 0 || nSelf >= MAX_PATH || nSystem == 0 || nSystem >= MAX_PATH) {
        NoteStart(WatcherStart::NO_PROGRAM, GetLastError() != 0 ? GetLastError() : ERROR_FILENAME_EXCED_RANGE, 0);
        return;
    }
    wcscpy(szProgram, szSystem);
    wcscat(szProgram, L"\\rundll32.exe");

    HANDLE ahInherited[2] = { InheritableCopy(GetCurrentProcess(), SYNCHRONIZE | PROCESS_QUERY_LIMITED_INFORMATION),
                              InheritableCopy(g_hRecordMapping, FILE_MAP_READ) };
    static wchar_t szCommandLine[COMMAND_LINE_CHARS];
    wsprintfW(szCommandLine, L"\"%s\" \"%s\",%s %lx %lx %lu", szProgram, szSelf, WATCH_ENTRY_NAME,
             static_cast<unsigned long>(reinterpret_cast<uintptr_t>(ahInherited[0])),
             static_cast<unsigned long>(reinterpret_cast<uintptr_t>(ahInherited[1])), GetCurrentProcessId());

    alignas(8) static unsigned char abAttributes[ATTRIBUTE_LIST_BYTES];
    auto* pAttributes = reinterpret_cast<LPPROC_THREAD_ATTRIBUTE_LIST>(abAttributes);
    SIZE_T nAttributes = sizeof abAttributes;
    STARTUPINFOEXW startup = {};
    startup.StartupInfo.cb = sizeof startup;
    bool bReady = ahInherited[0] != nullptr && ahInherited[1] != nullptr
               && InitializeProcThreadAttributeList(pAttributes, 1, 0, &nAttributes)
               && UpdateProcThreadAttribute(pAttributes, 0, PROC_THREAD_ATTRIBUTE_HANDLE_LIST, ahInherited,
                                            sizeof ahInherited, nullptr, nullptr);
    PROCESS_INFORMATION process = {};
    // Its current folder is the system's: the watcher holds no folder of the game open.
    bReady = bReady && CreateProcessW(szProgram, szCommandLine, nullptr, nullptr, TRUE,
                                      EXTENDED_STARTUPINFO_PRESENT | CREATE_NO_WINDOW, nullptr, szSystem,
                                      &startup.StartupInfo, &process);
    const DWORD dwError = bReady ? 0 : GetLastError();
    for (HANDLE hInherited : ahInherited)
        if (hInherited != nullptr)
            CloseHandle(hInherited);
    if (!bReady) {
        NoteStart(WatcherStart::NO_PROGRAM, dwError, 0);
        return;
    }
    NoteStart(WatcherStart::RUNNING, 0, process.dwProcessId);
    CloseHandle(process.hThread);
    CloseHandle(process.hProcess);
}

} // namespace

bool IsWatcherProcess()
{
    wchar_t szCall[32] = L",";
    wcscat(szCall, WATCH_ENTRY_NAME);
    wcscat(szCall, L" ");
    return wcsstr(GetCommandLineW(), szCall) != nullptr;
}

WatchRecord* MakeWatchRecord()
{
    WatchRecord* pRecord = &g_ownRecord;
    DWORD dwError = 0;
    g_hRecordMapping = CreateFileMappingW(INVALID_HANDLE_VALUE, nullptr, PAGE_READWRITE, 0, sizeof(WatchRecord), nullptr);
    void* pView = g_hRecordMapping != nullptr
                ? MapViewOfFile(g_hRecordMapping, FILE_MAP_READ | FILE_MAP_WRITE, 0, 0, sizeof(WatchRecord))
                : nullptr;
    if (pView != nullptr)
        pRecord = static_cast<WatchRecord*>(pView);
    else
        dwError = GetLastError();
    pRecord->dwProcessId = GetCurrentProcessId();
    RecordFolders(*pRecord);
    if (pView == nullptr) {
        pRecord->dwWatcherStart = static_cast<uint32_t>(WatcherStart::NO_RECORD);
        pRecord->dwStartError = dwError;
    }
    pRecord->dwVersion = WATCH_RECORD_VERSION;
    pRecord->dwState = static_cast<uint32_t>(GameState::RUNNING);
    return pRecord;
}

void PrepareWatcher(HMODULE hSelf)
{
    g_hSelf = hSelf;
}

void StartWatcherOnce()
{
    static unsigned nLooks;
    if (++nLooks != WATCHER_START_LOOK || g_pWatchRecord == &g_ownRecord)
        return;
    StartWatcherProcess();
}

void KeepWatchRecord()
{
    WatchRecord& record = *g_pWatchRecord;
    record.site = g_siteWatch;
    ScriptMemory& scripts = record.scripts;
    scripts.bHaveMainSize = ReadStruct(MAIN_SCRIPT_LOADED, scripts.dwMainSize);
    scripts.bHaveStreamed = ReadStruct(STREAMED_SCRIPTS, scripts.aStreamed);
    uint64_t qwMs = 0;
    record.dwKeptMs = ProcessUptimeMs(qwMs) ? static_cast<uint32_t>(qwMs) : 0;
}

void MarkNormalEnd()
{
    InterlockedCompareExchange(reinterpret_cast<volatile LONG*>(&g_pWatchRecord->dwState),
                               static_cast<LONG>(GameState::NORMAL_END), static_cast<LONG>(GameState::RUNNING));
}

// rundll32.exe's call of the watch entry, in the watcher's process.
extern "C" __declspec(dllexport) void CALLBACK ScmcrashWatchW(HWND, HINSTANCE, LPWSTR szArgs, int)
{
    WatchGame(szArgs);
}
