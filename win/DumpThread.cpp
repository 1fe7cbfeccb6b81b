#include "win/DumpThread.h"

#include "win/CrashState.h"
#include "win/CrashThread.h"
#include "win/DebugSymbols.h"
#include "win/Minidump.h"

namespace {

// The platform's dump writer reads every module's headers and lists: give it room.
constexpr DWORD DUMP_STACK_BYTES = 256 * 1024;

EXCEPTION_POINTERS* g_pExceptionInfo;
DWORD g_dwThreadId;
const char* g_szText;
const CrashSnapshot* g_pSnapshot;
HANDLE g_hDone;              // manual-reset: the dump is done
HANDLE g_hSymbolsDone;       // manual-reset: the debug symbols after it are done
volatile LONG g_bRunning;    // the thread has started and waits for a crash

DWORD WINAPI DumpCrash(LPVOID)
{
    InterlockedExchange(&g_bRunning, 1);
    WaitForPhase(CrashPhase::BOX_UP, INFINITE);
    WriteMinidump(g_pExceptionInfo, g_dwThreadId, g_szText);
    SetEvent(g_hDone);
    AppendDebugSymbols(*g_pSnapshot, g_szText);
    SetEvent(g_hSymbolsDone);
    // The thread stays: its end would run every DLL's thread detach just as the report thread
    // ends the process, and a thread that the end kills there can leave a lock that a DLL's
    // process detach then waits for.
    for (;;)
        Sleep(INFINITE);
}

} // namespace

bool StartDumpThread()
{
    g_hDone = CreateEventA(nullptr, TRUE, FALSE, nullptr);
    g_hSymbolsDone = CreateEventA(nullptr, TRUE, FALSE, nullptr);
    if (g_hDone == nullptr || g_hSymbolsDone == nullptr)
        return false;
    return StartCrashThread(DumpCrash, DUMP_STACK_BYTES);
}

void SetCrashToDump(EXCEPTION_POINTERS* pExceptionInfo, DWORD dwThreadId, const char* szText, const CrashSnapshot& snap)
{
    g_pExceptionInfo = pExceptionInfo;
    g_dwThreadId = dwThreadId;
    g_szText = szText;
    g_pSnapshot = &snap;
}

bool FinishDump(DWORD dwMs)
{
    if (g_bRunning == 0) {
        WriteMinidump(g_pExceptionInfo, g_dwThreadId, g_szText);
        return true;
    }
    return WaitForSingleObject(g_hDone, dwMs) == WAIT_OBJECT_0;
}

bool FinishDebugSymbols(DWORD dwMs)
{
    return g_bRunning == 0 || WaitForSingleObject(g_hSymbolsDone, dwMs) == WAIT_OBJECT_0;
}
