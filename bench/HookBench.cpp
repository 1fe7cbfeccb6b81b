// The hook's cost per script command: the unpatched site, the hook without the history (written
// again here), a hand-written minimal routine with the history and the plugin's own hook, each first
// checked against the hook's contract, then timed side by side.
#include <windows.h>

#include <x86intrin.h>

#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "bench/Benchmarks.h"
#include "bench/BenchHost.h"
#include "bench/SiteCalls.h"

namespace {

constexpr uint32_t CALLS_PER_ROUND = 10000000;  // a multiple of 4: the loop calls four at a time
constexpr int ROUNDS = 11;
constexpr int CHECK_CALLS = 4096;
constexpr int CHECK_THREADS = 8;
constexpr int VARIANTS = 4;
// The variants' places in the table.
constexpr int UNPATCHED = 0, WITHOUT_HISTORY = 1, MINIMAL_RING = 2, PLUGIN = 3;
static_assert(CALLS_PER_ROUND % RING_ENTRIES == 0, "a timed round leaves the ring's next slot where it was");

struct Variant {
    const char* szName;
    uint8_t abySite[SITE_PATCH_SIZE];
    const void* pRecord;              // the record the variant keeps; none for the unpatched site
    uint8_t* pRing;                   // the ring of its last commands; none without a history
    uint32_t nNextSlot;               // the ring's slot that its next command writes
};

struct Config {
    int nNameLength;
    int nThreads;
};

const Config g_configs[] = { { 0, 1 }, { 0, 4 }, { 3, 1 }, { 3, 4 }, { 8, 1 }, { 8, 4 } };
constexpr int CONFIGS = sizeof g_configs / sizeof g_configs[0];

char g_szFailure[256];
uint32_t g_dwRandom = 0x2545F491;  // fixed seed: every run checks the same cases

__attribute__((format(printf, 1, 2))) bool Fail(const char* szFormat, ...)
{
    va_list args;
    va_start(args, szFormat);
    vsnprintf(g_szFailure, sizeof g_szFailure, szFormat, args);
    va_end(args);
    return false;
}

uint32_t Random()
{
    g_dwRandom ^= g_dwRandom << 13;
    g_dwRandom ^= g_dwRandom >> 17;
    g_dwRandom ^= g_dwRandom << 5;
    return g_dwRandom;
}

uint32_t ThreadAddress(int nIndex)
{
    return SCRIPT_THREADS_BEGIN + static_cast<uint32_t>(nIndex) * SCRIPT_THREAD_SIZE;
}

void MakeHookSite(uint8_t* pbySite, uint32_t dwHook)
{
    pbySite[0] = 0xB8;                 // mov eax, dwHook
    memcpy(pbySite + 1, &dwHook, 4);
    pbySite[5] = 0xFF;                 // call eax
    pbySite[6] = 0xD0;
}

uint32_t AddressOf(void (*pRoutine)())
{
    return static_cast<uint32_t>(reinterpret_cast<uintptr_t>(pRoutine));
}

// Names that catch a copy that is not the bounded one: every NUL position, bytes that trip up
// zero-byte tricks (0x01 after a NUL, high bits), and garbage after the NUL that must not be
// copied.
void SetRandomThread(uint32_t dwThread)
{
    static const uint8_t abyPalette[] = { 0x01, 0x02, 0x7F, 0x80, 0x81, 0xFE, 0xFF, 'a', 'Z',
                                          0x00 };
    uint8_t abyName[8];
    uint32_t dwNul = Random() % 9;     // 8: no NUL in the 8 bytes
    for (uint32_t i = 0; i < 8; ++i) {
        if (i < dwNul)
            abyName[i] = abyPalette[Random() % 9];
        else if (i == dwNul)
            abyName[i] = 0;
        else
            abyName[i] = abyPalette[Random() % 10];
    }
    uint32_t dwInstruction = SCRIPT_CODE + Random() % (SCRIPT_CODE_SIZE - 1);
    SetScriptThread(dwThread, abyName, abyPalette[Random() % 9], dwInstruction,
                    static_cast<uint16_t>(Random()));
}

// The state the checked calls start from: this thread's own, with random registers.
__attribute__((target("fxsr"))) void PrepareFpuPattern()
{
    _fxsave(g_abyFpuBefore);
    for (int i = 32; i < 160; ++i)     // ST0-7 (MMX0-7): 10 bytes of each 16-byte slot
        if (i % 16 < 10)
            g_abyFpuBefore[i] = static_cast<uint8_t>(Random());
    for (int i = 160; i < 288; ++i)    // XMM0-7
        g_abyFpuBefore[i] = static_cast<uint8_t>(Random());
}

// The x87 control, status and tag words, MXCSR, ST0-7 and XMM0-7, as the call left them.
bool SameFpuState()
{
    return memcmp(g_abyFpuBefore, g_abyFpuAfter, 6) == 0
        && memcmp(g_abyFpuBefore + 24, g_abyFpuAfter + 24, 4) == 0
        && memcmp(g_abyFpuBefore + 32, g_abyFpuAfter + 32, 256) == 0;
}

RingEntry RingSlot(const Variant& variant, uint32_t nSlot)
{
    RingEntry entry;
    memcpy(&entry, variant.pRing + (nSlot % RING_ENTRIES) * RING_ENTRY_SIZE, sizeof entry);
    return entry;
}

// The command's entry in the slot after the last one, and every other slot as it was.
bool CheckRing(Variant& variant, uint32_t dwThread, const uint8_t* pbyRingBefore)
{
    const RingEntry expected = ExpectedRingEntry(dwThread);
    const RingEntry entry = RingSlot(variant, variant.nNextSlot);
    if (memcmp(&entry, &expected, sizeof entry) != 0)
        return Fail("ring slot %u holds %08X %08X %08X %08X, not the command's %08X %08X %08X 0",
                    static_cast<unsigned>(variant.nNextSlot), static_cast<unsigned>(entry.dwThread),
                    static_cast<unsigned>(entry.dwInstruction), static_cast<unsigned>(entry.dwOpcode),
                    static_cast<unsigned>(entry.dwZero), static_cast<unsigned>(expected.dwThread),
                    static_cast<unsigned>(expected.dwInstruction), static_cast<unsigned>(expected.dwOpcode));
    for (uint32_t nSlot = 0; nSlot < RING_ENTRIES; ++nSlot) {
        const size_t nAt = nSlot * RING_ENTRY_SIZE;
        if (nSlot != variant.nNextSlot && memcmp(variant.pRing + nAt, pbyRingBefore + nAt, RING_ENTRY_SIZE) != 0)
            return Fail("ring slot %u changed by the command of slot %u", static_cast<unsigned>(nSlot),
                        static_cast<unsigned>(variant.nNextSlot));
    }
    variant.nNextSlot = (variant.nNextSlot + 1) % RING_ENTRIES;
    return true;
}

// One call of the site, checked against everything the hook's contract promises to the host.
bool CheckedCall(Variant& variant, uint32_t dwThread, uint32_t dwMarker)
{
    const uint16_t wCounter = CommandCounter();
    const uint16_t wBelow = static_cast<uint16_t>(Random());
    const uint16_t wAbove = static_cast<uint16_t>(Random());
    SetCounterNeighbours(wBelow, wAbove);

    uint8_t abyRingBefore[RING_BYTES];
    if (variant.pRing != nullptr)
        memcpy(abyRingBefore, variant.pRing, RING_BYTES);

    SiteCall& call = g_siteCall;
    call.dwThread = dwThread;
    call.dwEbx = Random();
    call.dwEdi = Random();
    call.dwEbp = Random();
    CallSiteChecked();

    if (call.dwEdxAfter != dwMarker)
        return Fail("did not return to the site + 7");
    if (call.dwEspAfter != call.dwEspBefore)
        return Fail("ESP off by %d", static_cast<int>(call.dwEspAfter - call.dwEspBefore));
    if (call.dwEbxAfter != call.dwEbx || call.dwEsiAfter != dwThread
        || call.dwEdiAfter != call.dwEdi || call.dwEbpAfter != call.dwEbp)
        return Fail("EBX, ESI, EDI or EBP changed");
    if (!SameFpuState())
        return Fail("x87, MMX or SSE state changed");
    if (CommandCounter() != static_cast<uint16_t>(wCounter + 1))
        return Fail("counter 0x%04X became 0x%04X", wCounter, CommandCounter());
    if (CounterNeighbour(-1) != wBelow || CounterNeighbour(1) != wAbove)
        return Fail("wrote beside the 16-bit counter");
    if (variant.pRecord != nullptr) {
        const CommandRecord expected = ExpectedRecord(dwThread);
        const CommandRecord record = ReadRecord(variant.pRecord);
        if (record.dwThread != expected.dwThread)
            return Fail("thread 0x%08X recorded as 0x%08X", static_cast<unsigned>(dwThread),
                        static_cast<unsigned>(record.dwThread));
        if (record.wOpcode != expected.wOpcode)
            return Fail("opcode %04X recorded as %04X", expected.wOpcode, record.wOpcode);
        if (memcmp(record.abyName, expected.abyName, 8) != 0)
            return Fail("name bytes %02X %02X %02X %02X %02X %02X %02X %02X not the bounded copy",
                        record.abyName[0], record.abyName[1], record.abyName[2], record.abyName[3],
                        record.abyName[4], record.abyName[5], record.abyName[6], record.abyName[7]);
    }
    return variant.pRing == nullptr || CheckRing(variant, dwThread, abyRingBefore);
}

// The counter's wrap, then random commands from random threads, which wrap the ring many times.
bool CheckVariant(Variant& variant)
{
    const uint32_t dwMarker = Random() | 1;
    WriteSite(variant.abySite);
    WriteSiteTailMarker(dwMarker);

    bool bOk = true;
    CommandCounter() = 0xFFFF;
    SetRandomThread(ThreadAddress(0));
    if (!CheckedCall(variant, ThreadAddress(0), dwMarker))
        bOk = false;
    for (int i = 0; bOk && i < CHECK_CALLS; ++i) {
        const uint32_t dwThread = ThreadAddress(static_cast<int>(Random() % CHECK_THREADS));
        SetRandomThread(dwThread);
        bOk = CheckedCall(variant, dwThread, dwMarker);
    }
    if (bOk && memcmp(HostAddress(SCRIPT_COMMAND_SITE), variant.abySite, SITE_PATCH_SIZE) != 0)
        bOk = Fail("the site's bytes changed");

    WriteSiteTail();
    return bOk;
}

// The places in the plugin's readable memory that hold the nPattern bytes at pbyPattern: how many,
// and the last of them. Its memory is its image and the shared memory it mapped (where it keeps the
// record it shares with its watcher): every mapped view of the process.
const uint8_t* FindInImage(const uint8_t* pbyBase, size_t nSize, const uint8_t* pbyPattern, size_t nPattern,
                           int* pnMatches)
{
    const uint8_t* pbyFound = nullptr;
    *pnMatches = 0;
    const uint8_t* pbyAt = nullptr;
    for (MEMORY_BASIC_INFORMATION info; VirtualQuery(pbyAt, &info, sizeof info) == sizeof info;) {
        const uint8_t* pbyRegion = static_cast<const uint8_t*>(info.BaseAddress);
        const bool bInImage = pbyRegion >= pbyBase && pbyRegion < pbyBase + nSize;
        const DWORD dwReadable = PAGE_READONLY | PAGE_READWRITE | PAGE_WRITECOPY | PAGE_EXECUTE_READ
                               | PAGE_EXECUTE_READWRITE | PAGE_EXECUTE_WRITECOPY;
        const bool bReadable = (info.Protect & dwReadable) && !(info.Protect & PAGE_GUARD);
        if (info.State == MEM_COMMIT && bReadable && (bInImage || info.Type == MEM_MAPPED)) {
            for (size_t i = 0; i + nPattern <= info.RegionSize; ++i) {
                if (memcmp(pbyRegion + i, pbyPattern, nPattern) == 0) {
                    ++*pnMatches;
                    pbyFound = pbyRegion + i;
                }
            }
        }
        if (pbyRegion + info.RegionSize < pbyRegion)
            break;
        pbyAt = pbyRegion + info.RegionSize;
    }
    return pbyFound;
}

// The plugin keeps its record where it likes; find it as the one place in the plugin's memory that
// holds the record of a distinctive command, and still the one after a second, different command.
const void* FindRecordAfter(const uint8_t* pbyBase, size_t nSize, uint32_t dwThread,
                            const void* pKnown, int* pnMatches)
{
    uint8_t abyPattern[14];
    const CommandRecord expected = ExpectedRecord(dwThread);
    memcpy(abyPattern, &expected.dwThread, 4);
    memcpy(abyPattern + 4, &expected.wOpcode, 2);
    memcpy(abyPattern + 6, expected.abyName, 8);

    const void* pFound = FindInImage(pbyBase, nSize, abyPattern, sizeof abyPattern, pnMatches);
    if (pKnown != nullptr && pFound != pKnown)
        return nullptr;
    return *pnMatches == 1 ? pFound : nullptr;
}

size_t ImageSize(HMODULE hModule)
{
    const uint8_t* pbyBase = reinterpret_cast<const uint8_t*>(hModule);
    const IMAGE_DOS_HEADER* pDos = reinterpret_cast<const IMAGE_DOS_HEADER*>(pbyBase);
    return reinterpret_cast<const IMAGE_NT_HEADERS*>(pbyBase + pDos->e_lfanew)->OptionalHeader.SizeOfImage;
}

// The plugin's ring: after RING_ENTRIES commands that each leave a distinctive entry, the one place
// that holds the first command's entry, with the others in the slots after it, wrapping at the
// ring's end. The next command then takes the first command's slot.
bool LocatePluginRing(HMODULE hPlugin, Variant& plugin)
{
    const uint8_t* pbyBase = reinterpret_cast<const uint8_t*>(hPlugin);
    static const uint8_t abyName[8] = { 'r', 'i', 'n', 'g', 0, 0, 0, 0 };
    RingEntry aExpected[RING_ENTRIES];
    WriteSite(plugin.abySite);
    for (uint32_t i = 0; i < RING_ENTRIES; ++i) {
        SetScriptThread(ThreadAddress(static_cast<int>(i)), abyName, 0, SCRIPT_CODE + 0x20 * i + 3,
                        static_cast<uint16_t>(0x7A00 + i));
        g_siteCall.dwThread = ThreadAddress(static_cast<int>(i));
        CallSiteChecked();
        aExpected[i] = ExpectedRingEntry(ThreadAddress(static_cast<int>(i)));
    }
    int nMatches;
    const uint8_t* pbyFirst = FindInImage(pbyBase, ImageSize(hPlugin), reinterpret_cast<const uint8_t*>(&aExpected[0]),
                                          RING_ENTRY_SIZE, &nMatches);
    if (nMatches != 1)
        return Fail("%d places in the plugin hold the ring entry of a first command", nMatches);
    for (uint32_t nFirstSlot = 0; nFirstSlot < RING_ENTRIES; ++nFirstSlot) {
        uint8_t* pbyRing = const_cast<uint8_t*>(pbyFirst) - nFirstSlot * RING_ENTRY_SIZE;
        bool bAll = true;
        for (uint32_t i = 1; bAll && i < RING_ENTRIES; ++i)
            bAll = memcmp(pbyRing + (nFirstSlot + i) % RING_ENTRIES * RING_ENTRY_SIZE, &aExpected[i], RING_ENTRY_SIZE) == 0;
        if (bAll) {
            plugin.pRing = pbyRing;
            plugin.nNextSlot = nFirstSlot;
            return true;
        }
    }
    return Fail("no ring of %u slots holds the plugin's last %u commands in order", static_cast<unsigned>(RING_ENTRIES),
                static_cast<unsigned>(RING_ENTRIES));
}

bool LocatePluginRecord(HMODULE hPlugin, Variant& plugin)
{
    const uint8_t* pbyBase = reinterpret_cast<const uint8_t*>(hPlugin);
    const size_t nSize = ImageSize(hPlugin);
    const uintptr_t dwBase = reinterpret_cast<uintptr_t>(pbyBase);

    uint32_t dwHook;
    memcpy(&dwHook, plugin.abySite + 1, 4);
    if (plugin.abySite[0] != 0xB8 || plugin.abySite[5] != 0xFF || plugin.abySite[6] != 0xD0
        || dwHook < dwBase || dwHook >= dwBase + nSize)
        return Fail("the site does not read mov eax, HOOK; call eax with HOOK in the plugin");

    WriteSite(plugin.abySite);
    static const uint8_t abyFirst[8] = { 'Q', 'z', '7', '#', 'K', 'p', '2', '!' };
    static const uint8_t abySecond[8] = { 'm', 0, 1, 1, 1, 1, 1, 1 };
    SetScriptThread(ThreadAddress(5), abyFirst, 'x', SCRIPT_CODE + 0x801, 0xB3E1);
    SetScriptThread(ThreadAddress(6), abySecond, 'y', SCRIPT_CODE + 0x922, 0x4C2D);

    int nMatches;
    g_siteCall.dwThread = ThreadAddress(5);
    CallSiteChecked();
    const void* pRecord = FindRecordAfter(pbyBase, nSize, ThreadAddress(5), nullptr, &nMatches);
    if (pRecord == nullptr)
        return Fail("%d places in the plugin hold the record of a first command", nMatches);
    g_siteCall.dwThread = ThreadAddress(6);
    CallSiteChecked();
    if (FindRecordAfter(pbyBase, nSize, ThreadAddress(6), pRecord, &nMatches) == nullptr)
        return Fail("the record did not follow a second command (%d matches)", nMatches);
    plugin.pRecord = pRecord;
    return true;
}

// Four threads whose names have nNameLength characters, then a NUL, then 0x01 bytes that must not
// be copied; 1 thread: all four turns go to the first.
void SetTimingThreads(const Config& config, uint32_t* pdwThreads)
{
    static const uint16_t awOpcodes[4] = { 0x0001, 0x00D6, 0x8002, 0x0A8C };
    for (int i = 0; i < 4; ++i) {
        uint8_t abyName[8];
        memset(abyName, 0x01, sizeof abyName);
        for (int j = 0; j < config.nNameLength; ++j)
            abyName[j] = static_cast<uint8_t>('a' + (i * 8 + j) % 26);
        if (config.nNameLength < 8)
            abyName[config.nNameLength] = 0;
        SetScriptThread(ThreadAddress(i), abyName, 'X', SCRIPT_CODE + 0x10 * i, awOpcodes[i]);
        pdwThreads[i] = ThreadAddress(config.nThreads == 4 ? i : 0);
    }
}

// One timed round of one variant; the counter, the record and the ring must show that every call ran.
bool TimeRound(const Variant& variant, const uint32_t* pdwThreads, uint64_t* pqwTicks)
{
    WriteSite(variant.abySite);
    const uint16_t wCounter = CommandCounter();
    const uint64_t qwStart = __rdtsc();
    RunSiteLoop(pdwThreads, CALLS_PER_ROUND / 4);
    const uint64_t qwTicks = __rdtsc() - qwStart;
    if (CommandCounter() != static_cast<uint16_t>(wCounter + CALLS_PER_ROUND))
        return Fail("%s: the counter missed commands while timed", variant.szName);
    if (variant.pRecord != nullptr
        && !SameRecord(ReadRecord(variant.pRecord), ExpectedRecord(pdwThreads[3])))
        return Fail("%s: the record is not the last command's after timing", variant.szName);
    const RingEntry expected = ExpectedRingEntry(pdwThreads[3]);
    const RingEntry newest = variant.pRing != nullptr ? RingSlot(variant, variant.nNextSlot + RING_ENTRIES - 1) : expected;
    if (memcmp(&newest, &expected, sizeof newest) != 0)
        return Fail("%s: the ring's newest entry is not the last command's after timing", variant.szName);
    if (qwTicks < *pqwTicks)
        *pqwTicks = qwTicks;
    return true;
}

// A variant that faults must end the run with its address, not leave the plugin's box open on a
// display nobody looks at.
LONG WINAPI ReportVariantFault(EXCEPTION_POINTERS* pExceptionInfo)
{
    printf("a variant faulted: exception 0x%lX at 0x%08lX\n",
           pExceptionInfo->ExceptionRecord->ExceptionCode, pExceptionInfo->ContextRecord->Eip);
    fflush(stdout);
    ExitProcess(1);
}

double QpcSeconds()
{
    LARGE_INTEGER counter;
    LARGE_INTEGER frequency;
    QueryPerformanceCounter(&counter);
    QueryPerformanceFrequency(&frequency);
    return static_cast<double>(counter.QuadPart) / static_cast<double>(frequency.QuadPart);
}

void PrintTable(const Variant* pVariants, uint64_t (*pqwBest)[VARIANTS], double dTicksPerNs)
{
    printf("\n%-5s %-8s %-10s %10s %8s %14s %13s %10s\n", "name", "threads", "variant", "ticks/cmd",
           "ns/cmd", "+ns/unpatched", "+ns/no hist", "/ring ref");
    double dWorstExtra = 0;
    double dWorstOverUnpatched = 0;
    double dWorstRatio = 0;
    double dRatio31 = 0;
    // By variant and thread count (1, 4): the fastest and slowest over the name lengths.
    double adMin[VARIANTS][2];
    double adMax[VARIANTS][2] = {};
    for (int v = 0; v < VARIANTS; ++v)
        adMin[v][0] = adMin[v][1] = 1e9;
    for (int c = 0; c < CONFIGS; ++c) {
        double adNs[VARIANTS];
        for (int v = 0; v < VARIANTS; ++v)
            adNs[v] = static_cast<double>(pqwBest[c][v]) / CALLS_PER_ROUND / dTicksPerNs;
        for (int v = 0; v < VARIANTS; ++v) {
            const double dTicks = static_cast<double>(pqwBest[c][v]) / CALLS_PER_ROUND;
            printf("%-5d %-8d %-10s %10.2f %8.2f %+14.2f %+13.2f %10.2f\n", g_configs[c].nNameLength,
                   g_configs[c].nThreads, pVariants[v].szName, dTicks, adNs[v], adNs[v] - adNs[UNPATCHED],
                   adNs[v] - adNs[WITHOUT_HISTORY], adNs[v] / adNs[MINIMAL_RING]);
        }
        const double dExtra = adNs[PLUGIN] - adNs[WITHOUT_HISTORY];
        const double dOverUnpatched = adNs[PLUGIN] - adNs[UNPATCHED];
        const double dRatio = adNs[PLUGIN] / adNs[MINIMAL_RING];
        dWorstExtra = dExtra > dWorstExtra ? dExtra : dWorstExtra;
        dWorstOverUnpatched = dOverUnpatched > dWorstOverUnpatched ? dOverUnpatched : dWorstOverUnpatched;
        dWorstRatio = dRatio > dWorstRatio ? dRatio : dWorstRatio;
        const int t = g_configs[c].nThreads == 1 ? 0 : 1;
        for (int v = 0; v < VARIANTS; ++v) {
            adMin[v][t] = adNs[v] < adMin[v][t] ? adNs[v] : adMin[v][t];
            adMax[v][t] = adNs[v] > adMax[v][t] ? adNs[v] : adMax[v][t];
        }
        if (g_configs[c].nNameLength == 3 && g_configs[c].nThreads == 1)
            dRatio31 = dRatio;
    }
    auto Spread = [&](int v) {
        const double d1 = adMax[v][0] - adMin[v][0];
        const double d4 = adMax[v][1] - adMin[v][1];
        return d1 > d4 ? d1 : d4;
    };
    printf("\nplugin over the hook without the history, worst case: %+.2f ns per command (target at most +0.50): %s\n",
           dWorstExtra, dWorstExtra <= 0.5 ? "met" : "MISSED");
    printf("plugin/minimal ring routine, worst case: %.2f (target at most 1.25): %s\n", dWorstRatio,
           dWorstRatio <= 1.25 ? "met" : "MISSED");
    // The unpatched site does not read the name: its spread is the run's noise.
    printf("over name lengths 0, 3 and 8, widest spread: plugin %.2f ns, unpatched %.2f ns (target: the plugin flat, "
           "within the noise plus 0.10): %s\n", Spread(PLUGIN), Spread(UNPATCHED),
           Spread(PLUGIN) <= Spread(UNPATCHED) + 0.1 ? "met" : "MISSED");
    printf("plugin over unpatched, worst case: %+.2f ns per command\n", dWorstOverUnpatched);
    printf("hook/reference: %.2f\n", dRatio31);
}

} // namespace

int RunHookBench(const char* szPlugin)
{
    if (!PrepareBenchHost())
        return 1;
    // One core, high priority: the rounds compare code, not the scheduler.
    SetThreadAffinityMask(GetCurrentThread(), 1);
    SetThreadPriority(GetCurrentThread(), THREAD_PRIORITY_HIGHEST);

    Variant aVariants[VARIANTS] = { { "unpatched", {}, nullptr, nullptr, 0 },
                                    { "no history", {}, g_abyReferenceRecord, nullptr, 0 },
                                    { "ring ref", {}, g_abyReferenceRecord, g_abyReferenceRing, 0 },
                                    { "plugin", {}, nullptr, nullptr, 0 } };
    memcpy(aVariants[UNPATCHED].abySite, ORIGINAL_SITE_BYTES, SITE_PATCH_SIZE);
    MakeHookSite(aVariants[WITHOUT_HISTORY].abySite, AddressOf(HookWithoutHistory));
    MakeHookSite(aVariants[MINIMAL_RING].abySite, AddressOf(MinimalRingHook));

    HMODULE hPlugin = LoadLibraryA(szPlugin);
    if (hPlugin == nullptr) {
        printf("cannot load %s (error %lu)\n", szPlugin, GetLastError());
        return 1;
    }
    SetUnhandledExceptionFilter(ReportVariantFault);
    // The seven bytes the plugin's start-up wrote, kept to swap back in.
    memcpy(aVariants[PLUGIN].abySite, HostAddress(SCRIPT_COMMAND_SITE), SITE_PATCH_SIZE);
    PrepareFpuPattern();
    if (!LocatePluginRecord(hPlugin, aVariants[PLUGIN]) || !LocatePluginRing(hPlugin, aVariants[PLUGIN])) {
        printf("plugin: %s\n", g_szFailure);
        return 1;
    }

    printf("contract check, %d commands each (counter wrap, registers, x87/SSE state, return to "
           "the site + 7, record, ring):\n", CHECK_CALLS + 1);
    Variant plainCopy = { "plain copy", {}, g_abyReferenceRecord, nullptr, 0 };
    MakeHookSite(plainCopy.abySite, AddressOf(PlainCopyHook));
    if (CheckVariant(plainCopy)) {
        printf("  the check accepts a hook that copies the name without the NUL fill\n");
        return 1;
    }
    printf("  %-10s rejected as it must be: %s\n", plainCopy.szName, g_szFailure);
    // The hook without the history, checked for the minimal routine's ring, which it never writes.
    static uint8_t abyUnwrittenRing[RING_BYTES];
    Variant noRing = { "no ring", {}, g_abyReferenceRecord, abyUnwrittenRing, 0 };
    MakeHookSite(noRing.abySite, AddressOf(HookWithoutHistory));
    if (CheckVariant(noRing)) {
        printf("  the check accepts a hook that keeps no history\n");
        return 1;
    }
    printf("  %-10s rejected as it must be: %s\n", noRing.szName, g_szFailure);
    for (Variant& variant : aVariants) {
        if (!CheckVariant(variant)) {
            printf("  %-10s FAILED: %s\n", variant.szName, g_szFailure);
            return 1;
        }
        printf("  %-10s ok\n", variant.szName);
    }

    uint64_t aqwBest[CONFIGS][VARIANTS];
    memset(aqwBest, 0xFF, sizeof aqwBest);   // every round is below this
    const uint64_t qwTscStart = __rdtsc();
    const double dQpcStart = QpcSeconds();
    for (int r = 0; r < ROUNDS; ++r) {
        for (int c = 0; c < CONFIGS; ++c) {
            uint32_t adwThreads[4];
            SetTimingThreads(g_configs[c], adwThreads);
            // Rounds interleaved, and the order of the variants turns from round to round.
            for (int i = 0; i < VARIANTS; ++i) {
                const int v = (r + i) % VARIANTS;
                if (!TimeRound(aVariants[v], adwThreads, &aqwBest[c][v])) {
                    printf("%s\n", g_szFailure);
                    return 1;
                }
            }
        }
    }
    const double dTicksPerNs = static_cast<double>(__rdtsc() - qwTscStart)
                             / ((QpcSeconds() - dQpcStart) * 1e9);
    WriteSite(aVariants[PLUGIN].abySite);

    printf("\nhook cost per script command: best of %d rounds of %u calls, rounds interleaved; "
           "TSC %.3f GHz against QueryPerformanceCounter\n", ROUNDS,
           static_cast<unsigned>(CALLS_PER_ROUND), dTicksPerNs);
    PrintTable(aVariants, aqwBest, dTicksPerNs);
    return 0;
}
