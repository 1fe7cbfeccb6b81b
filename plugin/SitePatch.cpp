#include "plugin/SitePatch.h"

#include <windows.h>

#include <tlhelp32.h>

#include <cstring>

#include "plugin/ScriptCommandHook.h"
#include "win/CheckedRead.h"
#include "win/TakeSnapshot.h"
#include "win/Uptime.h"

SiteWatch g_siteWatch;

namespace {

// The seven bytes share one page, so one protection change covers them all.
static_assert(SCRIPT_COMMAND_SITE / 4096 == (SCRIPT_COMMAND_SITE + SITE_BYTE_COUNT - 1) / 4096);

constexpr size_t MAX_SUSPENDED = 512;     // threads of the process held at once; more: no write
constexpr int WRITE_TRIES = 20;           // a thread inside the seven bytes: try again this often
constexpr DWORD WRITE_RETRY_MS = 2;

bool g_bWriteRefused;   // the site's protection could not be lifted: no write is tried again
const CommandHistory* g_pHistory;

// The site must lie in the image of the process's own executable. In a process that is not the
// game, that address may hold a heap or a stack, and seven bytes written there would corrupt it.
bool SiteInHostImage()
{
    MEMORY_BASIC_INFORMATION mbi;
    return VirtualQuery(AddressPointer(SCRIPT_COMMAND_SITE), &mbi, sizeof mbi) == sizeof mbi && mbi.Type == MEM_IMAGE &&
           mbi.AllocationBase == GetModuleHandleA(nullptr);
}

// The image that holds an address, told by VirtualQuery alone: the keeper must not wait for the
// loader lock, which a DLL's entry may hold for long, while a crash waits for the report thread.
uint32_t ImageBaseAt(uint32_t dwAddress)
{
    MEMORY_BASIC_INFORMATION mbi;
    if (VirtualQuery(AddressPointer(dwAddress), &mbi, sizeof mbi) != sizeof mbi || mbi.Type != MEM_IMAGE)
        return 0;
    return PointerAddress(mbi.AllocationBase);
}

TargetOwner OwnerAt(const SiteCode& code)
{
    const uint32_t dwBase = code.bHaveTarget ? ImageBaseAt(code.dwTarget) : 0;
    if (dwBase == 0)
        return TargetOwner::NO_MODULE;
    if (dwBase == reinterpret_cast<uintptr_t>(GetModuleHandleA(nullptr)))
        return TargetOwner::HOST;
    return dwBase == ImageBaseAt(g_siteWatch.own.dwHook) ? TargetOwner::SCMCRASH : TargetOwner::OTHER;
}

// The process's other threads, suspended; false (with none left suspended) when one of them runs
// inside the seven bytes or could not be held.
bool SuspendOthersOutsideSite(HANDLE hSnapshot, HANDLE* phThreads, size_t& nThreads)
{
    const DWORD dwSelf = GetCurrentThreadId();
    const DWORD dwProcess = GetCurrentProcessId();
    THREADENTRY32 entry;
    entry.dwSize = sizeof entry;
    bool bClear = true;
    nThreads = 0;
    for (BOOL bMore = Thread32First(hSnapshot, &entry); bMore && bClear; bMore = Thread32Next(hSnapshot, &entry)) {
        if (entry.th32OwnerProcessID != dwProcess || entry.th32ThreadID == dwSelf)
            continue;
        HANDLE hThread = OpenThread(THREAD_SUSPEND_RESUME | THREAD_GET_CONTEXT, FALSE, entry.th32ThreadID);
        if (hThread == nullptr)
            continue;   // ended since the snapshot
        if (nThreads == MAX_SUSPENDED || SuspendThread(hThread) == static_cast<DWORD>(-1)) {
            CloseHandle(hThread);
            bClear = false;
            break;
        }
        phThreads[nThreads++] = hThread;
        // GetThreadContext returns once the suspension has taken hold.
        CONTEXT context;
        context.ContextFlags = CONTEXT_CONTROL;
        bClear = GetThreadContext(hThread, &context) &&
                 !(context.Eip >= SCRIPT_COMMAND_SITE && context.Eip < SCRIPT_COMMAND_SITE + SITE_BYTE_COUNT);
    }
    return bClear;
}

void ResumeAll(HANDLE* phThreads, size_t nThreads)
{
    for (size_t i = 0; i < nThreads; ++i) {
        ResumeThread(phThreads[i]);
        CloseHandle(phThreads[i]);
    }
}

// Writes the seven bytes while the game may run them: with every other thread suspended and none
// inside them, and only while they still hold pbFound. False when nothing was written.
bool WriteSite(const uint8_t* pbFound, const uint8_t* pbNew)
{
    void* pSite = AddressPointer(SCRIPT_COMMAND_SITE);
    for (int nTry = 0; nTry < WRITE_TRIES && !g_bWriteRefused; ++nTry) {
        if (nTry > 0)
            Sleep(WRITE_RETRY_MS);
        HANDLE hSnapshot = CreateToolhelp32Snapshot(TH32CS_SNAPTHREAD, 0);
        if (hSnapshot == INVALID_HANDLE_VALUE)
            return false;
        static HANDLE s_ahThreads[MAX_SUSPENDED];   // only the loader's thread and the keeper write
        size_t nThreads = 0;
        const bool bClear = SuspendOthersOutsideSite(hSnapshot, s_ahThreads, nThreads);
        bool bWritten = false;
        if (bClear && memcmp(pSite, pbFound, SITE_BYTE_COUNT) == 0) {
            DWORD dwProtect[2];
            g_bWriteRefused = !VirtualProtect(pSite, SITE_BYTE_COUNT, PAGE_EXECUTE_READWRITE, &dwProtect[0]);
            if (!g_bWriteRefused) {
                memcpy(pSite, pbNew, SITE_BYTE_COUNT);
                VirtualProtect(pSite, SITE_BYTE_COUNT, dwProtect[0], &dwProtect[1]);
                FlushInstructionCache(GetCurrentProcess(), pSite, SITE_BYTE_COUNT);
                bWritten = true;
                g_siteWatch.bHeld = true;
            }
        }
        ResumeAll(s_ahThreads, nThreads);
        CloseHandle(hSnapshot);
        if (bClear)
            return bWritten;
    }
    return false;
}

// What the site holds, taken for scmcrash where its form allows: the game's bytes patched (later
// than load only while scmcrash never held the site: once it did, another module put them back on
// purpose), another module's recognised hook re-aimed at the chained entry. Returns the state the
// site is left in.
SiteState TakeSite(const uint8_t* pbFound)
{
    const SiteCode code = ReadSiteCode(pbFound);
    const SiteState state = JudgeSite(code, OwnerAt(code), g_siteWatch.own);
    uint8_t abNew[SITE_BYTE_COUNT];
    switch (state) {
    case SiteState::ORIGINAL:
        if (g_siteWatch.bHeld)
            return state;
        OwnSiteBytes(g_siteWatch.own.dwHook, abNew);
        return WriteSite(pbFound, abNew) ? SiteState::OWN : state;
    case SiteState::FOREIGN:
        // One module chained at a time: a second one may run the first's bytes, which lead back
        // into the chained entry, and aiming that entry at it would make a loop.
        if (g_siteWatch.dwChained != 0 && g_siteWatch.dwChained != code.dwTarget)
            return state;
        // The module's code runs scmcrash's own bytes after it and so its hook: chained, it would
        // record every command twice.
        if (g_siteWatch.bHeld && g_siteWatch.dwChained == 0 && RunsOwnHookAfter(code, pbFound))
            return state;
        g_dwChainTarget = code.dwTarget;   // before any byte leads to the chained entry
        AimSiteCode(code, pbFound, ChainEntryFor(code, g_siteWatch.own), abNew);
        if (!WriteSite(pbFound, abNew))
            return state;
        g_siteWatch.dwChained = code.dwTarget;
        return SiteState::CHAINED;
    case SiteState::NOT_READ:
    case SiteState::OWN:
    case SiteState::CHAINED:
    case SiteState::UNKNOWN:
        break;
    }
    return state;
}

} // namespace

void TakeScriptCommandSite(const OwnEntries& own, const CommandHistory* pHistory)
{
    g_pHistory = pHistory;
    g_siteWatch.own = own;
    g_siteWatch.loadBuild = BuildOf(ReadBuildWords());
    g_siteWatch.bInImage = SiteInHostImage();
    if (!g_siteWatch.bInImage ||
        CopyReadable(SCRIPT_COMMAND_SITE, g_siteWatch.abLoadBytes, SITE_BYTE_COUNT) != SITE_BYTE_COUNT) {
        g_siteWatch.bInImage = false;
        g_siteWatch.loadState = g_siteWatch.keptState = SiteState::NOT_READ;
        return;
    }
    ReadCommandRoutes(g_siteWatch.loadRoutes);
    const SiteCode code = ReadSiteCode(g_siteWatch.abLoadBytes);
    g_siteWatch.loadState = JudgeSite(code, OwnerAt(code), own);
    g_siteWatch.keptState = TakeSite(g_siteWatch.abLoadBytes);
}

void KeepScriptCommandSite()
{
    if (!g_siteWatch.bInImage)
        return;
    uint8_t abFound[SITE_BYTE_COUNT];
    const SiteState state = CopyReadable(SCRIPT_COMMAND_SITE, abFound, SITE_BYTE_COUNT) == SITE_BYTE_COUNT
                                ? TakeSite(abFound)
                                : SiteState::NOT_READ;
    uint64_t qwNow;
    const uint32_t dwNow = ProcessUptimeMs(qwNow) ? static_cast<uint32_t>(qwNow) : 0;
    // The count before the counter: the hook raises the counter first, so a command between the
    // two reads cannot look like one that ran without the hook.
    const uint32_t dwCount = *static_cast<const volatile uint32_t*>(&g_pHistory->dwCount);
    if (state != g_siteWatch.keptState) {
        g_siteWatch.keptState = state;
        g_siteWatch.bHaveSince = true;
        g_siteWatch.dwSinceMs = dwNow;
        g_siteWatch.dwSinceCount = dwCount;
    }
    g_siteWatch.dwCheckedMs = dwNow;
    g_siteWatch.dwCheckedCount = dwCount;
    g_siteWatch.bHaveCheckedCounter = ReadStruct(COMMAND_COUNTER, g_siteWatch.wCheckedCounter);
}
