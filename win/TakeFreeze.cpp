#include "win/TakeFreeze.h"

#include <cstring>

#include "core/FunctionNames.h"
#include "win/CheckedRead.h"

extern "C" NTSYSAPI LONG NTAPI NtQueryInformationThread(HANDLE hThread, ULONG nClass, PVOID pInfo, ULONG nLength,
                                                        PULONG pnReturned);

namespace {

constexpr ULONG THREAD_BASIC_INFO_CLASS = 0;
constexpr int RING_COPY_TRIES = 20;   // 1 ms apart
constexpr DWORD MAIN_THREAD_ACCESS = THREAD_SUSPEND_RESUME | THREAD_GET_CONTEXT | THREAD_QUERY_INFORMATION;

struct ThreadBasicInfo {
    LONG nExitStatus;
    uint32_t dwThreadBlock;
    uint32_t adwClientId[2];
    uint32_t dwAffinity;
    LONG nPriority;
    LONG nBasePriority;
};

// One freeze per process is reported; the box's facts are taken again at Yes. The snapshot is the
// section's, for the names of EIP's module and function.
FreezeFacts g_facts;
constinit CrashSnapshot g_snapshot {};
CONTEXT g_context;
EXCEPTION_RECORD g_record;
EXCEPTION_POINTERS g_pointers;
CommandHistory g_history;
DWORD g_dwThreadId;
uint32_t g_dwThreadBlock;
HANDLE g_hMainThread;

// The thread of the game's window, opened once: the thread that runs the game's loop and scripts.
bool OpenMainThread(DWORD& dwThreadId)
{
    uint32_t dwWindow;
    DWORD dwProcess = 0;
    if (!ReadStruct(GAME_WINDOW, dwWindow) || dwWindow == 0)
        return false;
    dwThreadId = GetWindowThreadProcessId(reinterpret_cast<HWND>(static_cast<uintptr_t>(dwWindow)), &dwProcess);
    if (dwThreadId == 0 || dwProcess != GetCurrentProcessId() || dwThreadId == GetCurrentThreadId())
        return false;
    if (g_hMainThread != nullptr && dwThreadId == g_dwThreadId)
        return true;
    if (g_hMainThread != nullptr)
        CloseHandle(g_hMainThread);
    g_hMainThread = OpenThread(MAIN_THREAD_ACCESS, FALSE, dwThreadId);
    return g_hMainThread != nullptr;
}

// Suspended, its context and the hook's ring copied while it stands.
bool TakeMainThread(bool bHold, const HookRecords& hook)
{
    DWORD dwThreadId;
    if (!OpenMainThread(dwThreadId) || SuspendThread(g_hMainThread) == static_cast<DWORD>(-1))
        return false;
    g_dwThreadId = dwThreadId;
    memset(&g_context, 0, sizeof g_context);
    g_context.ContextFlags = CONTEXT_FULL | CONTEXT_FLOATING_POINT | CONTEXT_EXTENDED_REGISTERS;
    // The suspension may take effect after SuspendThread returns: the ring, which the hook writes on
    // the main thread, is whole once a copy keeps the count that it started with, and the thread
    // stands outside the hook, which counts a slot before it writes it.
    const CommandHistory& history = *hook.pHistory;
    bool bContext = false;
    for (int i = 0; i < RING_COPY_TRIES; ++i) {
        bContext = GetThreadContext(g_hMainThread, &g_context) != 0;
        const uint32_t dwCount = *static_cast<const volatile uint32_t*>(&history.dwCount);
        memcpy(&g_history, &history, sizeof g_history);
        const bool bInHook = bContext && g_context.Eip - hook.dwCodeStart < hook.dwCodeEnd - hook.dwCodeStart;
        if (!bInHook && g_history.dwCount == dwCount && *static_cast<const volatile uint32_t*>(&history.dwCount) == dwCount)
            break;
        if (bInHook) {
            ResumeThread(g_hMainThread);
            Sleep(1);
            if (SuspendThread(g_hMainThread) == static_cast<DWORD>(-1))
                return false;
        } else {
            Sleep(1);
        }
    }
    ThreadBasicInfo info = {};
    const bool bBlock = NtQueryInformationThread(g_hMainThread, THREAD_BASIC_INFO_CLASS, &info, sizeof info, nullptr) >= 0;
    g_dwThreadBlock = info.dwThreadBlock;
    if (!bHold || !bContext || !bBlock)
        ResumeThread(g_hMainThread);
    return bContext && bBlock;
}

} // namespace

bool FreezeWatchApplies()
{
    return BuildOf(ReadBuildWords()) == GameBuild::V10_US;
}

FreezeSample TakeFreezeSample(const HookRecords& hook, const FreezeJudge& judge)
{
    FreezeSample sample = {};
    sample.dwTick = GetTickCount();
    uint8_t bForeground = 0;
    uint32_t dwWindow = 0;
    sample.bHaveGame = ReadStruct(FRAME_COUNTER, sample.dwFrame) && ReadStruct(GAME_STATE, sample.nState) &&
                       ReadStruct(GAME_FOREGROUND, bForeground) && ReadStruct(GAME_WINDOW, dwWindow);
    sample.bForeground = bForeground != 0;
    // A window of another process, or none, is no sign of the game's: the sample says nothing then.
    const HWND hWindow = reinterpret_cast<HWND>(static_cast<uintptr_t>(dwWindow));
    DWORD dwProcess = 0;
    if (sample.bHaveGame && (dwWindow == 0 || GetWindowThreadProcessId(hWindow, &dwProcess) == 0 ||
                             dwProcess != GetCurrentProcessId()))
        sample.bHaveGame = false;
    sample.dwCommands = *static_cast<const volatile uint32_t*>(&hook.pHistory->dwCount);
    sample.bDebugger = IsDebuggerPresent() != 0;
    DWORD_PTR nResult;
    sample.bWindowAnswers = !NeedsWindowAnswer(judge, sample) ||
                            SendMessageTimeoutA(hWindow, WM_NULL, 0, 0, SMTO_ABORTIFHUNG | SMTO_BLOCK, WINDOW_ANSWER_MS,
                                                &nResult) != 0;
    return sample;
}

bool TakeFreezeFacts(const FreezeJudge& judge, const HookRecords& hook, bool bHold)
{
    if (!TakeMainThread(bHold, hook))
        return false;
    g_record = {};
    g_record.ExceptionCode = FREEZE_CODE;
    g_record.ExceptionAddress = reinterpret_cast<void*>(static_cast<uintptr_t>(g_context.Eip));
    g_pointers = { &g_record, &g_context };

    // The ring as it stood when the thread did: the report's own copy comes later.
    const HookRecords atFreeze = { hook.pLastCommand, &g_history, hook.pSiteWatch, hook.pWatch, hook.dwCodeStart,
                                   hook.dwCodeEnd };
    // Each part adds to a snapshot that starts empty; its defaults are all zero.
    memset(static_cast<void*>(&g_snapshot), 0, sizeof g_snapshot);
    TakeReportFacts(g_snapshot, g_pointers, atFreeze);
    TakeSectionFacts(g_snapshot, g_pointers, g_dwThreadBlock, atFreeze);

    g_facts = {};
    g_facts.kind = KindOfFreeze(judge);
    g_facts.dwStillMs = StillForMs(judge);
    g_facts.loop = FindScriptLoop(g_snapshot.script.aHistory, g_snapshot.script.nHistory);
    g_facts.bHaveLoopThread = g_facts.loop.dwThread != 0 && ReadStruct(g_facts.loop.dwThread, g_facts.loopThread);
    g_facts.memory = g_snapshot.script.memory;
    g_facts.dwMainThreadId = g_dwThreadId;
    g_facts.dwEip = g_context.Eip;
    CodeAddressText(g_facts.szWhere, sizeof g_facts.szWhere, g_snapshot, g_context.Eip);
    return true;
}

const FreezeFacts& TheFreezeFacts()
{
    return g_facts;
}

EXCEPTION_POINTERS* FreezeException()
{
    return &g_pointers;
}

DWORD FreezeThreadId()
{
    return g_dwThreadId;
}

uint32_t FreezeThreadBlock()
{
    return g_dwThreadBlock;
}
