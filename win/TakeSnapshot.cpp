#include "win/TakeSnapshot.h"

#include <cstring>

#include "core/ExceptionDetail.h"
#include "core/HookOwners.h"
#include "win/AddressSpace.h"
#include "win/CheckedRead.h"
#include "win/ExportNames.h"
#include "win/HostCodeFile.h"
#include "win/NtLayout.h"
#include "win/ProcessBlock.h"
#include "win/StackScan.h"
#include "win/TakeModules.h"
#include "win/TakeUnloaded.h"
#include "win/TakeScriptSnapshot.h"
#include "win/ThrowType.h"
#include "win/Uptime.h"

namespace {

constexpr DWORD FXSAVE_MXCSR = 24;   // offset of MXCSR in the FXSAVE image of ExtendedRegisters

// ---- What the report needs ----

// Taken once and first from the context: the report reads them, and the section's parts after it.
void TakeRegisters(RegisterFacts& regs, const CONTEXT& context)
{
    regs.general = { context.Eip, context.Eax, context.Ebx, context.Ecx, context.Edx,
                     context.Esi, context.Edi, context.Ebp, context.Esp };
    regs.dwEflags = context.EFlags;
    uint16_t* pw = regs.awSegments;
    pw[0] = static_cast<uint16_t>(context.SegCs);
    pw[1] = static_cast<uint16_t>(context.SegDs);
    pw[2] = static_cast<uint16_t>(context.SegEs);
    pw[3] = static_cast<uint16_t>(context.SegFs);
    pw[4] = static_cast<uint16_t>(context.SegGs);
    pw[5] = static_cast<uint16_t>(context.SegSs);

    regs.bHaveX87 = (context.ContextFlags & CONTEXT_FLOATING_POINT) == CONTEXT_FLOATING_POINT;
    regs.x87.wControl = static_cast<uint16_t>(context.FloatSave.ControlWord);
    regs.x87.wStatus = static_cast<uint16_t>(context.FloatSave.StatusWord);
    regs.x87.wTag = static_cast<uint16_t>(context.FloatSave.TagWord);
    static_assert(sizeof regs.x87.abStack == sizeof context.FloatSave.RegisterArea);
    memcpy(regs.x87.abStack, context.FloatSave.RegisterArea, sizeof regs.x87.abStack);
    // The extended registers end the context: one handed in by a caller that claims them but is
    // shorter, or lies on a page that is gone, must not fault before the report is in the file.
    const uint32_t dwMxcsr = PointerAddress(context.ExtendedRegisters + FXSAVE_MXCSR);
    regs.bHaveMxcsr = (context.ContextFlags & CONTEXT_EXTENDED_REGISTERS) == CONTEXT_EXTENDED_REGISTERS &&
                      ReadStruct(dwMxcsr, regs.dwMxcsr);
}

// The local time of the crash with its offset from UTC, and the process's uptime.
void TakeCrashTime(CrashSnapshot& snap)
{
    SYSTEMTIME local;
    GetLocalTime(&local);
    snap.time = { local.wYear, local.wMonth, local.wDay, local.wHour, local.wMinute, local.wSecond, false, 0 };
    TIME_ZONE_INFORMATION zone;
    const DWORD dwZone = GetTimeZoneInformation(&zone);
    if (dwZone != TIME_ZONE_ID_INVALID) {
        LONG nBias = zone.Bias;
        if (dwZone == TIME_ZONE_ID_DAYLIGHT)
            nBias += zone.DaylightBias;
        else if (dwZone == TIME_ZONE_ID_STANDARD)
            nBias += zone.StandardBias;
        snap.time.bHaveOffset = true;
        snap.time.nOffsetMinutes = -nBias;
    }

    snap.bHaveUptime = ProcessUptimeMs(snap.qwUptimeMs);
}

// ---- The rest ----

// The faulting thread's stack limits, and from the process block the executable's base and the
// modules with the executable's header; the DLLs unloaded before.
void TakeThreadAndModules(CrashSnapshot& snap, uint32_t dwThreadBlock)
{
    NT_TIB tib;
    if (ReadStruct(dwThreadBlock, tib)) {
        snap.bHaveStackLimits = true;
        snap.dwStackBase = PointerAddress(tib.StackBase);
        snap.dwStackLimit = PointerAddress(tib.StackLimit);
    }

    uint32_t dwPeb;
    uint32_t dwImageBase;
    if (ProcessBlockOf(dwThreadBlock, dwPeb) && ReadStruct(dwPeb + PEB_IMAGE_BASE, dwImageBase)) {
        snap.dwImageBase = dwImageBase;
        TakeModules(snap, dwPeb, dwImageBase);
        TakeUnloadedModules(snap.unloaded);
        if (snap.host.bHaveExe)
            TakeHostHeader(snap.host, dwImageBase);
    }

    // The system's modules are told by this folder.
    const UINT nFolder = GetWindowsDirectoryA(snap.szWindowsFolder, FOLDER_SIZE);
    if (nFolder == 0 || nFolder >= FOLDER_SIZE)
        snap.szWindowsFolder[0] = '\0';
}

// The record comes from the platform's dispatch: it is read as it is.
void TakeException(ExceptionFacts& exception, const EXCEPTION_RECORD& record)
{
    exception.bHave = true;
    exception.dwCode = record.ExceptionCode;
    exception.nParams = record.NumberParameters < MAX_EXCEPTION_PARAMS ? record.NumberParameters : MAX_EXCEPTION_PARAMS;
    for (size_t i = 0; i < exception.nParams; ++i)
        exception.adwParams[i] = static_cast<uint32_t>(record.ExceptionInformation[i]);
    if (exception.dwCode == CXX_EXCEPTION_CODE)
        TakeThrowType(exception);
}

// The site and the build words read again at the crash: another module may have written either.
// The hook's count and the game's counter tell whether commands ran past the hook since the
// keeper's last check.
void TakeSiteAndBuild(HostBuild& host, const HookRecords& hook)
{
    const SiteWatch& watch = *hook.pSiteWatch;
    host.site.watch = watch;
    host.site.dwHistoryCount = hook.pHistory->dwCount;
    host.site.bHaveCounter = ReadStruct(COMMAND_COUNTER, host.site.wCounter);
    host.site.bRead = watch.bInImage && CopyReadable(SCRIPT_COMMAND_SITE, host.site.abBytes, SITE_BYTE_COUNT) == SITE_BYTE_COUNT;
    if (watch.bInImage)
        ReadCommandRoutes(host.site.routes);
    host.words = ReadBuildWords();
    host.build = BuildOf(host.words);
}

// One read for each page that the bytes lie on, at most two: each read may cost a call into the
// system (under Wine, into its server), and a page is readable or not as a whole.
void TakeCodeAroundEip(CodeAroundEip& code, uint32_t dwEip)
{
    constexpr uint32_t PAGE_BYTES = 4096;
    const uint32_t dwFirst = dwEip - static_cast<uint32_t>(CODE_BYTES_BEFORE);
    for (size_t nAt = 0; nAt < CODE_BYTES;) {
        const uint32_t dwAt = dwFirst + static_cast<uint32_t>(nAt);
        const size_t nPageLeft = PAGE_BYTES - (dwAt & (PAGE_BYTES - 1));
        const size_t nPart = CODE_BYTES - nAt < nPageLeft ? CODE_BYTES - nAt : nPageLeft;
        const size_t nRead = CopyReadable(dwAt, &code.abBytes[nAt], nPart);
        for (size_t i = 0; i < nPart; ++i)
            code.abReadable[nAt + i] = i < nRead;
        nAt += nPart;
    }
}

} // namespace

BuildWords ReadBuildWords()
{
    BuildWords words;
    words.bHaveV101 = ReadStruct(BUILD_WORD_V101_EU, words.dwV101);
    words.bHaveV10 = ReadStruct(BUILD_WORD_V10, words.dwV10);
    words.bHaveSteam = ReadStruct(BUILD_WORD_STEAM, words.dwSteam);
    return words;
}

void ReadCommandRoutes(CommandRoutes& routes)
{
    for (size_t i = 0; i < ROUTE_COUNT; ++i) {
        RouteEntry& route = routes.aRoutes[i];
        route.bRead = ReadStruct(ROUTE_ENTRIES[i], route.abEntry);
        uint32_t dwPointer;
        route.bHavePointed = route.bRead && IsJumpThroughPointer(route.abEntry, dwPointer) && ReadStruct(dwPointer, route.dwPointed);
        route.bHaveTableRef = ReadStruct(ROUTE_TABLE_REFS[i], route.dwTableRef);
    }
}

void TakeReportFacts(CrashSnapshot& snap, const EXCEPTION_POINTERS& exceptionInfo, const HookRecords& hook)
{
    TakeCrashTime(snap);
    TakeRegisters(snap.registers, *exceptionInfo.ContextRecord);
    TakeCommandHistory(snap.script, *hook.pHistory, hook.pLastCommand->pLastThread);
    snap.script.bHaveParamSlots = ReadStruct(SCRIPT_PARAMS, snap.script.adwParamSlots);
}

// The watcher as its record says, and whether its process still runs: OpenProcess and a wait of
// no time take no lock.
void TakeWatcher(WatcherFacts& watcher, const WatchRecord& record)
{
    watcher.start = static_cast<WatcherStart>(record.dwWatcherStart);
    watcher.dwId = record.dwWatcherId;
    watcher.dwError = record.dwStartError;
    if (watcher.start != WatcherStart::RUNNING)
        return;
    HANDLE hWatcher = OpenProcess(SYNCHRONIZE, FALSE, watcher.dwId);
    watcher.bEnded = hWatcher == nullptr || WaitForSingleObject(hWatcher, 0) != WAIT_TIMEOUT;
    if (hWatcher != nullptr)
        CloseHandle(hWatcher);
}

void TakeSectionFacts(CrashSnapshot& snap, const EXCEPTION_POINTERS& exceptionInfo, uint32_t dwThreadBlock,
                      const HookRecords& hook)
{
    TakeWatcher(snap.watcher, *hook.pWatch);
    // The section's facts lie on few pages: each is read whole once (CheckedRead.h).
    KeepReadPages(true);
    TakeThreadAndModules(snap, dwThreadBlock);
    TakeException(snap.exception, *exceptionInfo.ExceptionRecord);
    TakeSiteAndBuild(snap.host, hook);
    JudgeCrashSite(snap);
    // The script engine's addresses are v1.0 US's: on another build they hold something else.
    if (snap.host.build == GameBuild::V10_US)
        TakeScriptEngine(snap.script);
    ScanStack(snap);
    TakePatchedCode(snap);
    TakeCodeAroundEip(snap.code, snap.registers.general.dwEip);
    snap.nStackWords = CopyReadable(snap.registers.general.dwEsp, snap.adwStackWords, STACK_DUMP_BYTES) / 4;
    TakeMemoryFacts(snap.memory);
    // Last: it names the addresses of the registers, the frames and the patched code.
    TakeExportNames(snap);
    KeepReadPages(false);
}
