// The crash path's latency: a child process faults at a known crash site, and this process watches
// for its message box, presses OK and waits for its end. The plugin's filter runs side by side with
// the same plugin without the table of the game's functions and a minimal filter that only shows
// the same text. QueryPerformanceCounter is system-wide, so the
// child's time stamp before its fault and the watcher's time stamps compare directly.
#include <windows.h>

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "bench/Benchmarks.h"
#include "bench/BenchHost.h"
#include "bench/SiteCalls.h"

namespace {

constexpr int CRASHES = 25;                  // counted crashes of each kind
constexpr int BOX_TEXT_SIZE = 8192;
constexpr double CRASH_TIMEOUT_S = 30.0;
constexpr double POLL_INTERVAL_S = 50e-6;    // between two looks for the box
constexpr DWORD DUMP_POLL_MS = 5;
constexpr DWORD START_SETTLE_MS = 1000;
constexpr uint32_t CRASH_THREAD = SCRIPT_THREADS_BEGIN + 3 * SCRIPT_THREAD_SIZE;
constexpr uint16_t CRASH_OPCODE = 0x0A1B;
const uint8_t CRASH_THREAD_NAME[8] = { 'b', 'e', 'n', 'c', 'h', 'm', 'r', 'k' };  // no NUL

// Shared between the watcher and the child through a named file mapping.
struct CrashShared {
    volatile LONGLONG qwFaultQpc;       // the child's counter just before its faulting instruction
    char szBoxText[BOX_TEXT_SIZE];      // what the minimal filter shows: the plugin's text
};

enum CrashKind { KIND_PLUGIN, KIND_UNTABLED, KIND_MINIMAL, KINDS };
const char* const KIND_NAMES[] = { "plugin", "untabled", "minimal" };
// The function of the camera crash site, 0x00571B73, as the plugin's table names it.
constexpr const char* CRASH_SITE_FUNCTION = "CEntity::RegisterReference+0x3";

struct CrashTimes {
    double dFaultToBox;   // seconds
    double dOkToEnd;
    DWORD dwExitCode;
};

CrashShared* g_pShared;

LONGLONG Qpc()
{
    LARGE_INTEGER counter;
    QueryPerformanceCounter(&counter);
    return counter.QuadPart;
}

double QpcToSeconds(LONGLONG qwTicks)
{
    LARGE_INTEGER frequency;
    QueryPerformanceFrequency(&frequency);
    return static_cast<double>(qwTicks) / static_cast<double>(frequency.QuadPart);
}

// The minimal filter: the same box, then the end.
LONG WINAPI MinimalFilter(EXCEPTION_POINTERS* pExceptionInfo)
{
    MessageBoxA(nullptr, g_pShared->szBoxText, "Crash Information", MB_OK);
    ExitProcess(pExceptionInfo->ExceptionRecord->ExceptionCode);
}

struct BoxSearch {
    DWORD dwProcess;
    HWND hBox;
};

BOOL CALLBACK FindVisibleBox(HWND hWnd, LPARAM lParam)
{
    BoxSearch* pSearch = reinterpret_cast<BoxSearch*>(lParam);
    DWORD dwProcess = 0;
    GetWindowThreadProcessId(hWnd, &dwProcess);
    char szClass[16];
    if (dwProcess != pSearch->dwProcess || GetClassNameA(hWnd, szClass, sizeof szClass) == 0
        || strcmp(szClass, "#32770") != 0 || !IsWindowVisible(hWnd))
        return TRUE;
    pSearch->hBox = hWnd;
    return FALSE;
}

// The plugin writes its dump while the box is up and closes it when done: until then it shares the
// file for deletion only, and an open that shares nothing fails.
bool WaitForFinishedDump(const char* szPath)
{
    for (DWORD dwWaited = 0; dwWaited < static_cast<DWORD>(CRASH_TIMEOUT_S * 1000); dwWaited += DUMP_POLL_MS) {
        HANDLE hFile = CreateFileA(szPath, GENERIC_READ, 0, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
        if (hFile != INVALID_HANDLE_VALUE) {
            const DWORD dwSize = GetFileSize(hFile, nullptr);
            CloseHandle(hFile);
            if (dwSize != 0 && dwSize != INVALID_FILE_SIZE)
                return true;
        }
        Sleep(DUMP_POLL_MS);
    }
    return false;
}

bool FileContains(const char* szPath, const char* szText)
{
    static char szFile[BOX_TEXT_SIZE * 2];
    FILE* pFile = fopen(szPath, "rb");
    if (pFile == nullptr)
        return false;
    const size_t nRead = fread(szFile, 1, sizeof szFile - 1, pFile);
    fclose(pFile);
    szFile[nRead] = '\0';
    return strstr(szFile, szText) != nullptr;
}

// One crash of one kind, timed; false with the reason printed when the crash did not go as it must.
bool RunOneCrash(CrashKind kind, const char* szCommand, const char* szDirectory,
                 const char* szExpectedLine, char* szBoxText, CrashTimes* pTimes)
{
    char szReportFile[MAX_PATH];
    char szMinidump[MAX_PATH];
    snprintf(szReportFile, sizeof szReportFile, "%s\\errordump.txt", szDirectory);
    snprintf(szMinidump, sizeof szMinidump, "%s\\errordump.dmp", szDirectory);
    DeleteFileA(szReportFile);
    DeleteFileA(szMinidump);
    g_pShared->qwFaultQpc = 0;

    char szCommandLine[3 * MAX_PATH];   // CreateProcessA may write into its command line
    snprintf(szCommandLine, sizeof szCommandLine, "%s", szCommand);
    STARTUPINFOA startup = {};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION process;
    if (!CreateProcessA(nullptr, szCommandLine, nullptr, nullptr, FALSE, 0, nullptr, szDirectory,
                        &startup, &process)) {
        printf("cannot start the crashing child (error %lu)\n", GetLastError());
        return false;
    }

    const LONGLONG qwStart = Qpc();
    BoxSearch search = { process.dwProcessId, nullptr };
    bool bExited = false;
    while (search.hBox == nullptr && !bExited) {
        if (QpcToSeconds(Qpc() - qwStart) > CRASH_TIMEOUT_S)
            break;
        bExited = WaitForSingleObject(process.hProcess, 0) == WAIT_OBJECT_0;
        if (g_pShared->qwFaultQpc == 0) {
            Sleep(1);    // still starting: no need to look for the box yet
            continue;
        }
        EnumWindows(FindVisibleBox, reinterpret_cast<LPARAM>(&search));
        // Spin between two looks: fine enough for the figures, and each look is a round trip to
        // the platform's server that the child's window creation needs too.
        const LONGLONG qwLook = Qpc();
        while (search.hBox == nullptr && QpcToSeconds(Qpc() - qwLook) < POLL_INTERVAL_S)
            YieldProcessor();
    }
    const LONGLONG qwBox = Qpc();

    bool bOk = search.hBox != nullptr;
    if (!bOk)
        printf("%s: no box appeared (%s)\n", KIND_NAMES[kind],
               bExited ? "the child ended" : "timeout");
    if (bOk) {
        GetDlgItemTextA(search.hBox, 0xFFFF, szBoxText, BOX_TEXT_SIZE);
        if (kind != KIND_MINIMAL && strstr(szBoxText, szExpectedLine) == nullptr) {
            printf("plugin: the box lacks \"%s\":\n%s\n", szExpectedLine, szBoxText);
            bOk = false;
        }
        if (kind == KIND_MINIMAL && strcmp(szBoxText, g_pShared->szBoxText) != 0) {
            printf("minimal: the box does not show the plugin's text\n");
            bOk = false;
        }
    }
    // The plugin's report is on disk before its box, and OK is pressed once its dump is done; only
    // the plugin with the table names the crash site's function.
    if (bOk && kind != KIND_MINIMAL && !FileContains(szReportFile, szExpectedLine)) {
        printf("%s: errordump.txt is missing or lacks the last command while the box is up\n", KIND_NAMES[kind]);
        bOk = false;
    }
    if (bOk && kind != KIND_MINIMAL && FileContains(szReportFile, CRASH_SITE_FUNCTION) != (kind == KIND_PLUGIN)) {
        printf("%s: errordump.txt %s \"%s\"\n", KIND_NAMES[kind], kind == KIND_PLUGIN ? "lacks" : "holds",
               CRASH_SITE_FUNCTION);
        bOk = false;
    }
    if (bOk && kind != KIND_MINIMAL && !WaitForFinishedDump(szMinidump)) {
        printf("%s: the dump was not finished while the box was up\n", KIND_NAMES[kind]);
        bOk = false;
    }

    const LONGLONG qwOk = Qpc();
    if (bOk)
        PostMessageA(search.hBox, WM_COMMAND, IDOK, 0);
    else
        TerminateProcess(process.hProcess, 1);
    const DWORD dwTimeout = static_cast<DWORD>(CRASH_TIMEOUT_S * 1000);
    const bool bEnded = WaitForSingleObject(process.hProcess, dwTimeout) == WAIT_OBJECT_0;
    const LONGLONG qwEnd = Qpc();
    GetExitCodeProcess(process.hProcess, &pTimes->dwExitCode);
    CloseHandle(process.hThread);
    CloseHandle(process.hProcess);

    if (bOk && !bEnded) {
        printf("%s: the process did not end after OK\n", KIND_NAMES[kind]);
        bOk = false;
    }
    pTimes->dFaultToBox = QpcToSeconds(qwBox - g_pShared->qwFaultQpc);
    pTimes->dOkToEnd = QpcToSeconds(qwEnd - qwOk);
    return bOk;
}

double Median(double* pdValues, int nCount)
{
    std::sort(pdValues, pdValues + nCount);
    const int nMiddle = nCount / 2;
    return nCount % 2 ? pdValues[nMiddle] : (pdValues[nMiddle - 1] + pdValues[nMiddle]) / 2;
}

} // namespace

int RunCrashChild(const char* szKind, const char* szPlugin, const char* szMapping)
{
    HANDLE hMapping = OpenFileMappingA(FILE_MAP_ALL_ACCESS, FALSE, szMapping);
    if (hMapping == nullptr)
        return 3;
    g_pShared = static_cast<CrashShared*>(MapViewOfFile(hMapping, FILE_MAP_ALL_ACCESS, 0, 0, 0));
    if (g_pShared == nullptr || !PrepareBenchHost())
        return 3;

    SetScriptThread(CRASH_THREAD, CRASH_THREAD_NAME, 'X', SCRIPT_CODE + 0x40, CRASH_OPCODE);
    if (strcmp(szKind, KIND_NAMES[KIND_MINIMAL]) != 0) {
        if (LoadLibraryA(szPlugin) == nullptr)
            return 3;
    } else {
        SetUnhandledExceptionFilter(MinimalFilter);
    }
    // The game loads its plugins before it opens its window, and crashes a while after, in its loop
    // on the window's thread, when whatever a filter started at load runs: both kinds run the same
    // passes before the fault, a few script commands in each, so that the plugin has a last command
    // to report.
    if (!OpenGameWindow())
        return 3;
    const uint32_t adwThreads[4] = { CRASH_THREAD, CRASH_THREAD, CRASH_THREAD, CRASH_THREAD };
    for (DWORD dwStart = GetTickCount(); GetTickCount() - dwStart < START_SETTLE_MS;) {
        RunGamePass();
        RunSiteLoop(adwThreads, 1);
        Sleep(GAME_PASS_MS);
    }

    WriteCameraCrashSite();
    g_pShared->qwFaultQpc = Qpc();
    CrashAtCameraSite();
    return 4;
}

int RunCrashBench(const char* szPlugin, const char* szUntabled)
{
    char szExe[MAX_PATH];
    GetModuleFileNameA(nullptr, szExe, sizeof szExe);
    char szMapping[64];
    snprintf(szMapping, sizeof szMapping, "scmcrash-bench-%lu", GetCurrentProcessId());
    HANDLE hMapping = CreateFileMappingA(INVALID_HANDLE_VALUE, nullptr, PAGE_READWRITE, 0,
                                         sizeof(CrashShared), szMapping);
    if (hMapping == nullptr)
        return 1;
    g_pShared = static_cast<CrashShared*>(MapViewOfFile(hMapping, FILE_MAP_ALL_ACCESS, 0, 0, 0));
    if (g_pShared == nullptr)
        return 1;

    // The children run in a directory of their own, where the plugin writes its report.
    char szDirectory[MAX_PATH];
    char szTemp[MAX_PATH];
    GetTempPathA(sizeof szTemp, szTemp);
    snprintf(szDirectory, sizeof szDirectory, "%sscmcrash-bench-%lu", szTemp,
             GetCurrentProcessId());
    CreateDirectoryA(szDirectory, nullptr);

    char aszCommands[KINDS][3 * MAX_PATH];
    for (int k = 0; k < KINDS; ++k)
        snprintf(aszCommands[k], sizeof aszCommands[k], "\"%s\" child %s \"%s\" %s", szExe,
                 KIND_NAMES[k], k == KIND_UNTABLED ? szUntabled : szPlugin, szMapping);
    char szExpectedLine[96];
    snprintf(szExpectedLine, sizeof szExpectedLine, "Last Opcode: %04X in thread '%.8s' (0x%X)",
             CRASH_OPCODE, reinterpret_cast<const char*>(CRASH_THREAD_NAME),
             static_cast<unsigned>(CRASH_THREAD));

    static char szBoxText[BOX_TEXT_SIZE];
    CrashTimes times;
    // A first, uncounted crash of each kind: it gives the minimal filter the plugin's text and
    // warms the caches of the platform's process start.
    if (!RunOneCrash(KIND_PLUGIN, aszCommands[KIND_PLUGIN], szDirectory, szExpectedLine,
                     szBoxText, &times))
        return 1;
    memcpy(g_pShared->szBoxText, szBoxText, BOX_TEXT_SIZE);
    if (!RunOneCrash(KIND_UNTABLED, aszCommands[KIND_UNTABLED], szDirectory, szExpectedLine, szBoxText, &times) ||
        !RunOneCrash(KIND_MINIMAL, aszCommands[KIND_MINIMAL], szDirectory, szExpectedLine, szBoxText, &times))
        return 1;

    double adFaultToBox[KINDS][CRASHES];
    double adOkToEnd[KINDS][CRASHES];
    DWORD adwExitCodes[KINDS] = {};
    for (int i = 0; i < KINDS * CRASHES; ++i) {
        const CrashKind kind = static_cast<CrashKind>(i % KINDS);
        if (!RunOneCrash(kind, aszCommands[kind], szDirectory, szExpectedLine, szBoxText, &times))
            return 1;
        adFaultToBox[kind][i / KINDS] = times.dFaultToBox;
        adOkToEnd[kind][i / KINDS] = times.dOkToEnd;
        adwExitCodes[kind] = times.dwExitCode;
    }

    printf("crash path: %d crashes of each kind, interleaved: the plugin's filter, the same plugin "
           "without the table of the game's functions (untabled), and a minimal filter that only shows "
           "the same text\n", CRASHES);
    printf("checked each time: the plugin's box shows \"%s\", its errordump.txt holds it while the box is up, "
           "and OK is pressed once its dump is done; the minimal filter's box shows the same text\n\n",
           szExpectedLine);
    printf("%-8s %12s %8s %8s %12s %8s %8s  %s\n", "filter", "fault->box", "min", "max", "OK->end",
           "min", "max", "exit code");
    double adMedian[KINDS];
    double adOkMedian[KINDS];
    for (int k = 0; k < KINDS; ++k) {
        adMedian[k] = Median(adFaultToBox[k], CRASHES);   // sorts: min first, max last
        adOkMedian[k] = Median(adOkToEnd[k], CRASHES);
        const double dOkMedian = adOkMedian[k];
        printf("%-8s %9.3f ms %8.3f %8.3f %9.3f ms %8.3f %8.3f  0x%lX\n", KIND_NAMES[k],
               adMedian[k] * 1e3, adFaultToBox[k][0] * 1e3, adFaultToBox[k][CRASHES - 1] * 1e3,
               dOkMedian * 1e3, adOkToEnd[k][0] * 1e3, adOkToEnd[k][CRASHES - 1] * 1e3,
               adwExitCodes[k]);
    }
    const double dRatio = adMedian[KIND_PLUGIN] / adMedian[KIND_MINIMAL];
    printf("\nplugin/minimal fault-to-box (medians): %.3f (target at most 1.10): %s\n", dRatio,
           dRatio <= 1.10 ? "met" : "MISSED");
    const double dOkRatio = adOkMedian[KIND_PLUGIN] / adOkMedian[KIND_MINIMAL];
    printf("plugin/minimal OK-to-end (medians): %.3f (target at most 1.50): %s\n", dOkRatio,
           dOkRatio <= 1.50 ? "met" : "MISSED");
    printf("plugin/untabled (medians): fault-to-box %.3f, OK-to-end %.3f\n",
           adMedian[KIND_PLUGIN] / adMedian[KIND_UNTABLED], adOkMedian[KIND_PLUGIN] / adOkMedian[KIND_UNTABLED]);
    return 0;
}
