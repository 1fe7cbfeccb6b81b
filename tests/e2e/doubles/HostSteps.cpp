/*
 * Acts out a game process around a plugin: it loads the plugin, calls the site it patches, raises
 * chosen faults and prints a PASS or FAIL line for what it finds. LoadPlugin sets g_hPlugin, which
 * the steps that read the plugin's image, imports or entry point rely on, so they come after it,
 * while ReservePreferredBase has to come before it. The site, the top-level filter and the
 * parameter slots are process-wide state, so each step sees what earlier ones left there. The
 * crash steps do not return; files and windows that a crash needs are prepared first.
 */
#include "HostSteps.h"

#include <cstdio>
#include <cstring>
#include <initializer_list>

namespace {

constexpr DWORD EXIT_FILTER_CALLED = 0xDEAD0001;

// The filter the game had before the plugin; the plugin must neither keep nor call it.
LONG WINAPI HostFilter(EXCEPTION_POINTERS*)
{
    printf("FAIL the previous top-level filter was called\n");
    ExitProcess(EXIT_FILTER_CALLED);
}

// True only once RestoreOriginalSite and InstallHostFilter have both run after the load. The patch
// begins with 0xB8 and the original bytes with 0x66, so a site patched again already differs in
// its first byte.
bool SiteAndFilterUntouched()
{
    return memcmp(&At<uint8_t>(SCRIPT_COMMAND_SITE), ORIGINAL_SITE_BYTES, 7) == 0 && CurrentFilter() == HostFilter;
}

// Returns at once, because the thread matters only for the attach and detach notices that its
// start and end cause.
DWORD WINAPI DoNothing(LPVOID)
{
    return 0;
}

// The box may belong to any thread of the process: the plugin shows it from a thread of its own.
BOOL CALLBACK NoteDialog(HWND hWnd, LPARAM lParam)
{
    // A longer class name is cut to 15 characters, which cannot equal the 6 of "#32770"; if the
    // call fails the text stays empty and does not match.
    char szClass[16] = {};
    DWORD dwProcessId = 0;
    GetWindowThreadProcessId(hWnd, &dwProcessId);
    GetClassNameA(hWnd, szClass, sizeof szClass);
    // #32770 is the system's window class for dialogs, message boxes included. The process test
    // keeps another program's dialog from counting.
    if (dwProcessId == GetCurrentProcessId() && strcmp(szClass, "#32770") == 0)
        *reinterpret_cast<bool*>(lParam) = true;
    // Enumeration goes on after a match, which does no harm: the flag is only ever set here, not
    // cleared.
    return TRUE;
}

// Polls every 20 ms and has no time limit, so without a box this thread waits until the process
// ends.
DWORD WINAPI CrashOnceTheBoxIsOpen(LPVOID)
{
    while (!CrashBoxIsOpen())
        Sleep(20);
    printf("second thread crashes while the box is open\n");
    // On x86 this is an ud2, so the second crash is an illegal instruction.
    __builtin_trap();
}

// Calls visit(szDll, szFunction, slot) for each import by name of the plugin, until it returns true;
// returns whether one did.
template <typename Visit>
bool VisitPluginImports(Visit visit)
{
    auto* pBase = reinterpret_cast<uint8_t*>(g_hPlugin);
    // Works on the mapped image: the offsets in the headers are relative to the load address, so
    // each is added to pBase.
    const IMAGE_DATA_DIRECTORY& imports = NtHeaders(g_hPlugin).OptionalHeader.DataDirectory[IMAGE_DIRECTORY_ENTRY_IMPORT];
    for (auto* pDesc = reinterpret_cast<IMAGE_IMPORT_DESCRIPTOR*>(pBase + imports.VirtualAddress); pDesc->Name != 0;
         ++pDesc) {
        // The two arrays run in parallel. The loader has overwritten FirstThunk with function
        // addresses, so names can be read only from OriginalFirstThunk; index i means the same
        // import in both.
        auto* pNames = reinterpret_cast<IMAGE_THUNK_DATA32*>(pBase + pDesc->OriginalFirstThunk);
        auto* pSlots = reinterpret_cast<IMAGE_THUNK_DATA32*>(pBase + pDesc->FirstThunk);
        for (size_t i = 0; pNames[i].u1.AddressOfData != 0; ++i) {
            // An import by ordinal has the top bit set and a number instead of a name's offset, so
            // following it as an offset would read a wrong address.
            if (IMAGE_SNAP_BY_ORDINAL32(pNames[i].u1.Ordinal))
                continue;
            auto* pName = reinterpret_cast<IMAGE_IMPORT_BY_NAME*>(pBase + pNames[i].u1.AddressOfData);
            // The slot is passed by reference, which lets a visitor overwrite the address the
            // plugin calls through.
            if (visit(reinterpret_cast<const char*>(pBase + pDesc->Name), reinterpret_cast<const char*>(pName->Name),
                      pSlots[i]))
                return true;
        }
    }
    return false;
}

DWORD g_dwCodeToNote;

// Runs as a vectored handler, so it sees the registers before frame-based handlers and the
// top-level filter do.
LONG CALLBACK NoteContextOfCode(EXCEPTION_POINTERS* pExceptionInfo)
{
    if (pExceptionInfo->ExceptionRecord->ExceptionCode != g_dwCodeToNote)
        return EXCEPTION_CONTINUE_SEARCH;
    const CONTEXT& c = *pExceptionInfo->ContextRecord;
    // Mode "w" empties the file, so if the code is raised more than once the last raise is the one
    // kept.
    FILE* pFile = fopen("raised-context.txt", "w");
    if (pFile != nullptr) {
        fprintf(pFile, "%08lX %08lX %08lX %08lX %08lX %08lX %08lX %08lX %08lX\n", c.Eip, c.Eax, c.Ebx, c.Ecx, c.Edx,
                c.Esi, c.Edi, c.Ebp, c.Esp);
        fclose(pFile);
    }
    // Searching goes on after the note too, so the exception still reaches the handlers it would
    // have reached without this one.
    return EXCEPTION_CONTINUE_SEARCH;
}

} // namespace

bool CrashBoxIsOpen()
{
    bool bOpen = false;
    // EnumWindows calls NoteDialog before it returns, so the address of a local variable is still
    // valid there.
    EnumWindows(NoteDialog, reinterpret_cast<LPARAM>(&bOpen));
    return bOpen;
}

void NoteRaisedContext(DWORD dwCode)
{
    // Set before the handler is registered, so the handler does not compare against a code not yet
    // chosen.
    g_dwCodeToNote = dwCode;
    // A non-zero first argument puts the handler ahead of the vectored handlers registered so far.
    AddVectoredExceptionHandler(1, NoteContextOfCode);
}

// LoadLibraryA runs the plugin's entry with process attach before it returns, so what the plugin
// does there is done by the PASS line. g_hPlugin gets its value only afterwards.
void LoadPlugin()
{
    g_hPlugin = LoadLibraryA(g_szPluginPath);
    if (g_hPlugin == nullptr)
        SetupFailed("load the plugin");
    printf("PASS plugin loaded\n");
}

// Overwrites the script start that SetThread zeroes at the same offset, so it has to follow
// SetThread. No terminator is written.
void PutBytesAfterName(uint32_t dwThread)
{
    memcpy(&At<char>(dwThread + 0x10), "ZZZZ", 4);
}

// Needs SetThread first, since the opcode is stored through the instruction address at +0x14. All
// expectations are gathered into one line, so a failure names everything that broke and not just
// the first.
void RunCommand(uint32_t dwThread, uint16_t wOpcode)
{
    static const uint32_t KEPT_VALUES[][3] = {
        { 0x0B0B0B0B, 0x0D0D0D0D, 0x0E0E0E0E },
        { 0xFFFFFFFF, 0x00000000, 0x80000000 },
        { 0x13579BDF, 0x2468ACE0, 0x00EFFDE4 },
    };
    static size_t nCommand;
    // Successive calls take the rows in turn, the fourth using the first row again, so a register
    // that merely kept an earlier command's value is noticed.
    const uint32_t* pKept = KEPT_VALUES[nCommand++ % 3];

    // Two steps: the thread's field gives the address, and the opcode goes there. For
    // THREAD_OTHER, SetThread stored 0x00A49960 + 0xE0 = 0x00A49A40.
    At<uint16_t>(At<uint32_t>(dwThread + 0x14)) = wOpcode;
    const uint16_t wCounter = At<uint16_t>(COMMAND_COUNTER);
    const uint16_t wBelow = At<uint16_t>(COMMAND_COUNTER - 2);
    const uint16_t wAbove = At<uint16_t>(COMMAND_COUNTER + 2);
    // The zeros wipe the results of the previous command, and the marker below is cleared for the
    // same reason: a call that stored nothing must not be judged by old values.
    g_probe = { pKept[0], pKept[1], pKept[2], 0, 0, 0, 0, 0, 0 };
    g_dwEspAtSiteReturn = 0;

    RunAtSite(SCRIPT_COMMAND_SITE, dwThread);

    std::string sBroken;
    auto Expect = [&](bool bOk, const char* szWhat) {
        if (!bOk)
            sBroken += std::string(sBroken.empty() ? "" : ", ") + szWhat;
    };
    Expect(g_probe.dwEbxOut == pKept[0], "EBX changed");
    Expect(g_probe.dwEsiOut == dwThread, "ESI changed");
    Expect(g_probe.dwEdiOut == pKept[1], "EDI changed");
    Expect(g_probe.dwEbpOut == pKept[2], "EBP changed");
    Expect(g_probe.dwEspOut == g_probe.dwEspBefore, "ESP unbalanced");
    // At +7 the stack should hold just the return address of the call to the site. With ESP 0x1000
    // before the call the marker must be 0x0FFC; a hook that left four more bytes would give
    // 0x0FF8.
    Expect(g_dwEspAtSiteReturn == g_probe.dwEspBefore - 4, "did not return to +7 with only the call's return address taken");
    // The cast makes the expected value wrap as the 16-bit counter does: 0xFFFF + 1 is 0x10000 as
    // an int, but 0x0000 is what the counter must hold.
    Expect(At<uint16_t>(COMMAND_COUNTER) == static_cast<uint16_t>(wCounter + 1), "counter not incremented by one");
    // An increment wider than 16 bits would carry from 0xFFFF into the word above.
    Expect(At<uint16_t>(COMMAND_COUNTER - 2) == wBelow && At<uint16_t>(COMMAND_COUNTER + 2) == wAbove,
           "counter's neighbours changed");

    char szWhat[128];
    // The counter is read again here, so the line shows its real value even when the increment
    // failed.
    snprintf(szWhat, sizeof szWhat, "command %04X in 0x%08X: EBX ESI EDI EBP ESP kept, back at +7, counter %04X -> %04X",
             wOpcode, dwThread, wCounter, At<uint16_t>(COMMAND_COUNTER));
    Check(sBroken.empty(), szWhat, sBroken);
}

// With 0xFFFF the next command makes the counter wrap to 0, the case in which a carry could reach
// the word above.
void SetCounter(uint16_t wValue)
{
    At<uint16_t>(COMMAND_COUNTER) = wValue;
}

void SetCounterNeighbours(uint16_t wBelow, uint16_t wAbove)
{
    At<uint16_t>(COMMAND_COUNTER - 2) = wBelow;
    At<uint16_t>(COMMAND_COUNTER + 2) = wAbove;
}

uint32_t Bits(float fValue)
{
    uint32_t dwBits;
    // Copies the bit pattern and converts nothing: 1.0f gives 0x3F800000. A pointer cast would
    // break the aliasing rules.
    memcpy(&dwBits, &fValue, sizeof dwBits);
    return dwBits;
}

// Fills five consecutive slots, 20 bytes from SCRIPT_PARAMS. It has to run before LockSlots, after
// which the write itself would fault.
void SetSlots(uint32_t dw0, uint32_t dw1, uint32_t dw2, uint32_t dw3, uint32_t dw4)
{
    const uint32_t dwSlots[] = { dw0, dw1, dw2, dw3, dw4 };
    memcpy(&At<uint32_t>(SCRIPT_PARAMS), dwSlots, sizeof dwSlots);
}

void SetRaisedContext(CONTEXT& context, const CrashRegisters& regs)
{
    // Fills the whole record first, so the segment registers, which regs does not supply, are this
    // thread's real ones.
    RtlCaptureContext(&context);
    context.ContextFlags = CONTEXT_FULL;
    context.Eip = regs.dwEip;
    context.Eax = regs.dwEax;
    context.Ebx = regs.dwEbx;
    context.Ecx = regs.dwEcx;
    context.Edx = regs.dwEdx;
    context.Esi = regs.dwEsi;
    context.Edi = regs.dwEdi;
    context.Ebp = regs.dwEbp;
    context.Esp = regs.dwEsp;
    context.EFlags = regs.dwEflags;
}

// Some faults depend on regs as well: DIVIDE_BY_ZERO needs ECX to be 0, and OVERFLOW_TRAP needs
// flags such as EFLAGS_OVERFLOW, which is EFLAGS_PLAIN with 0x800 added. The instruction goes
// through WriteCode, so Eip must lie in committed memory unless the fault is JUMP_ONLY.
[[noreturn]] void Crash(Fault fault, const CrashRegisters& regs)
{
    static const uint8_t WRITE_TO_NULL[] = { 0xC6, 0x05, 0x00, 0x00, 0x00, 0x00, 0x00 };
    static const uint8_t UD2[] = { 0x0F, 0x0B };
    static const uint8_t DIV_ECX[] = { 0xF7, 0xF1 };
    static const uint8_t INTO[] = { 0xCE };
    static const uint8_t INT3[] = { 0xCC };
    switch (fault) {
    case Fault::WRITE_TO_NULL:       WriteCode(regs.dwEip, WRITE_TO_NULL, sizeof WRITE_TO_NULL); break;
    case Fault::ILLEGAL_INSTRUCTION: WriteCode(regs.dwEip, UD2, sizeof UD2); break;
    case Fault::DIVIDE_BY_ZERO:      WriteCode(regs.dwEip, DIV_ECX, sizeof DIV_ECX); break;
    case Fault::OVERFLOW_TRAP:       WriteCode(regs.dwEip, INTO, sizeof INTO); break;
    case Fault::BREAKPOINT:          WriteCode(regs.dwEip, INT3, sizeof INT3); break;
    case Fault::JUMP_ONLY:           break;
    }
    CrashWith(regs, CRASH_STACK);
}

[[noreturn]] void CrashUnknown()
{
    // Six registers hold different repeated digits, so two of them swapped in a report would show.
    // The last two addresses lie inside CRASH_STACK.
    Crash(Fault::WRITE_TO_NULL, { 0x00401234, 0x11111111, 0x22222222, 0x33333333, 0x44444444, 0x55555555,
                                  0x66666666, 0x00EFFF00, 0x00EFFEF0, EFLAGS_PLAIN });
}

[[noreturn]] void CrashAtCamera()
{
    // Two registers point at CAMERA_OBJECT and THREAD_INTRO. Nothing is written to either here, so
    // a thread name that a report should show must come from an earlier SetThread.
    Crash(Fault::WRITE_TO_NULL, { 0x00571B73, 0x00000000, 0x00B7CD98, 0x00000001, 0x00000000, CAMERA_OBJECT,
                                  THREAD_INTRO, 0x00EFFDE4, 0x00EFFDB0, EFLAGS_PLAIN });
}

// The patch must fill the seven bytes exactly: five for the mov with its 32-bit operand and two
// for the call.
void CheckPatch()
{
    uint32_t dwHook;
    // The operand starts at the odd address 0x00469FB1, so it is copied out and not read as an
    // aligned word.
    memcpy(&dwHook, &At<uint8_t>(SCRIPT_COMMAND_SITE + 1), 4);
    Check(At<uint8_t>(SCRIPT_COMMAND_SITE) == 0xB8 && At<uint8_t>(SCRIPT_COMMAND_SITE + 5) == 0xFF &&
              At<uint8_t>(SCRIPT_COMMAND_SITE + 6) == 0xD0,
          "site holds mov eax, hook; call eax", BytesAt(SCRIPT_COMMAND_SITE, 7));
    Check(InPlugin(dwHook), "hook address lies in the plugin's image", "0x" + Hex(dwHook));
    const DWORD dwHookProtection = ProtectionAt(dwHook);
    // Executable pages that are also writable do not pass.
    Check(dwHookProtection == PAGE_EXECUTE_READ || dwHookProtection == PAGE_EXECUTE, "hook address is executable code",
          "protection 0x" + Hex(dwHookProtection));
    // These are the first two bytes that WriteScriptCommandRoutine places at +7; a patch longer
    // than seven bytes would overwrite them.
    Check(memcmp(&At<uint8_t>(SCRIPT_COMMAND_SITE + 7), "\x89\x25", 2) == 0, "the game's code after the site is untouched",
          BytesAt(SCRIPT_COMMAND_SITE + 7, 2));
}

void CheckSiteHolds(const uint8_t* pbBytes, const char* szWhat)
{
    Check(memcmp(&At<uint8_t>(SCRIPT_COMMAND_SITE), pbBytes, 7) == 0, std::string("site holds ") + szWhat + ", unchanged",
          BytesAt(SCRIPT_COMMAND_SITE, 7));
}

void CheckSiteProtection(DWORD dwExpected)
{
    const DWORD dwProtection = ProtectionAt(SCRIPT_COMMAND_SITE);
    Check(dwProtection == dwExpected, "site page protection is 0x" + Hex(dwExpected, 2) + " again",
          "0x" + Hex(dwProtection, 2));
}

// Protection applies to whole pages, so the rest of the page at 0x00469000 changes too, the
// handler references included.
void SetSiteProtection(DWORD dwProtection)
{
    DWORD dwOld;
    if (!VirtualProtect(&At<uint8_t>(SCRIPT_COMMAND_SITE), 7, dwProtection, &dwOld))
        SetupFailed("set the site's protection");
}

void ReservePreferredBase()
{
    HANDLE hFile = CreateFileA(g_szPluginPath, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
    static uint8_t bHeaders[4096];
    DWORD dwRead = 0;
    if (hFile == INVALID_HANDLE_VALUE || !ReadFile(hFile, bHeaders, sizeof bHeaders, &dwRead, nullptr))
        SetupFailed("read the plugin's headers");
    CloseHandle(hFile);
    // The headers have the same layout in the file as in memory, so NtHeaders can read the raw
    // bytes.
    const IMAGE_OPTIONAL_HEADER32& optional = NtHeaders(bHeaders).OptionalHeader;
    void* pBase = reinterpret_cast<void*>(static_cast<uintptr_t>(optional.ImageBase));
    // Reserving is enough to keep the loader out of the range, with no memory committed. The
    // reservation is not released, so it still stands when LoadPlugin runs; if something else
    // holds the range, the result is null and the check fails.
    Check(VirtualAlloc(pBase, optional.SizeOfImage, MEM_RESERVE, PAGE_NOACCESS) == pBase,
          "the plugin's preferred base is taken before loading");
}

void CheckRelocated()
{
    Check(reinterpret_cast<uintptr_t>(g_hPlugin) != NtHeaders(g_hPlugin).OptionalHeader.ImageBase,
          "plugin loaded away from its preferred base");
}

// Before the load it plays the game's earlier filter; after the load it takes the plugin's filter
// off again, which SiteAndFilterUntouched needs.
void InstallHostFilter()
{
    SetUnhandledExceptionFilter(HostFilter);
}

void CheckFilterIsPlugin()
{
    const uint32_t dwFilter = reinterpret_cast<uintptr_t>(CurrentFilter());
    Check(InPlugin(dwFilter), "top-level filter replaced by one in the plugin's image", "0x" + Hex(dwFilter));
}

// WriteCode leaves the page at SITE_PROTECTION, so a protection chosen earlier with
// SetSiteProtection is lost.
void RestoreOriginalSite()
{
    WriteCode(SCRIPT_COMMAND_SITE, ORIGINAL_SITE_BYTES, sizeof ORIGINAL_SITE_BYTES);
}

// Calls the entry directly, past the loader, so the plugin stays mapped and its reference count is
// unchanged even after the detach reason.
void CallEntryWithOtherReasons()
{
    using EntryPoint = BOOL(WINAPI*)(HINSTANCE, DWORD, LPVOID);
    auto* pEntry = reinterpret_cast<EntryPoint>(reinterpret_cast<uint8_t*>(g_hPlugin) +
                                                NtHeaders(g_hPlugin).OptionalHeader.AddressOfEntryPoint);
    for (DWORD dwReason : { DLL_PROCESS_DETACH, DLL_THREAD_ATTACH, DLL_THREAD_DETACH }) {
        const BOOL bResult = pEntry(g_hPlugin, dwReason, nullptr);
        Check(bResult == TRUE && SiteAndFilterUntouched(),
              "reason " + std::to_string(dwReason) + " returned TRUE, site and filter untouched",
              "returned " + std::to_string(bResult) + ", site " + BytesAt(SCRIPT_COMMAND_SITE, 7));
    }
}

void StartAndEndThread()
{
    HANDLE hThread = CreateThread(nullptr, 0, DoNothing, nullptr, 0, nullptr);
    // The detach notice is given on the ending thread before its handle is signalled, so both
    // notices are over when the check runs.
    WaitForSingleObject(hThread, INFINITE);
    CloseHandle(hThread);
    Check(SiteAndFilterUntouched(), "a thread's start and end left site and filter untouched",
          "site " + BytesAt(SCRIPT_COMMAND_SITE, 7));
}

void FreePlugin(int nTimes)
{
    // Read first, while the site still holds the patch. After RestoreOriginalSite the same four
    // bytes would be part of the old instruction, 0x47F405FF.
    const uint32_t dwHook = At<uint32_t>(SCRIPT_COMMAND_SITE + 1);
    for (int i = 0; i < nTimes; ++i)
        FreeLibrary(g_hPlugin);
    HMODULE hStill = nullptr;
    // Asks by address which module holds the hook, and leaves the reference count alone, so the
    // question itself does not keep the plugin loaded. After an unload hStill stays null and the
    // check fails.
    GetModuleHandleExA(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                       reinterpret_cast<LPCSTR>(static_cast<uintptr_t>(dwHook)), &hStill);
    Check(hStill == g_hPlugin, "plugin still loaded after " + std::to_string(nTimes) + " FreeLibrary calls");
}

bool ReplacePluginImport(const char* szDll, const char* szFunction, const void* pReplacement)
{
    return VisitPluginImports([&](const char* szImportDll, const char* szName, IMAGE_THUNK_DATA32& slot) {
        // DLL names are compared without case, function names exactly.
        if (_stricmp(szImportDll, szDll) != 0 || strcmp(szName, szFunction) != 0)
            return false;
        DWORD dwOld;
        // The import table may be read-only, so it is opened for the write and then given its
        // former protection.
        VirtualProtect(&slot, sizeof slot, PAGE_READWRITE, &dwOld);
        slot.u1.Function = reinterpret_cast<uintptr_t>(pReplacement);
        VirtualProtect(&slot, sizeof slot, dwOld, &dwOld);
        // Stops at the first match. Addresses the plugin obtained in other ways, such as
        // GetProcAddress, do not go through this slot.
        return true;
    });
}

void CheckNoHeapImports()
{
    // _Znwj and _Znaj are the mangled names of operator new and operator new[] with a 32-bit size.
    // Names must match exactly, whichever DLL they come from.
    static const char* const ALLOCATORS[] = { "malloc", "calloc", "realloc", "_strdup", "_Znwj", "_Znaj",
                                              "HeapAlloc", "HeapReAlloc", "LocalAlloc", "GlobalAlloc",
                                              "RtlAllocateHeap" };
    std::string sFound;
    size_t nImports = 0;
    VisitPluginImports([&](const char*, const char* szName, IMAGE_THUNK_DATA32&) {
        ++nImports;
        for (const char* szAllocator : ALLOCATORS)
            if (strcmp(szName, szAllocator) == 0)
                sFound += std::string(sFound.empty() ? "" : ", ") + szName;
        return false;
    });
    // With no import seen, an empty result would pass without having proved anything.
    if (nImports == 0)
        SetupFailed("read the plugin's imports");
    Check(sFound.empty(), "the plugin imports no heap allocation", sFound);
}

// The 20 bytes are the five slots, but the whole page from 0x00A43000 to 0x00A43FFF becomes
// unreadable. COMMAND_COUNTER lies on the next page, so RunCommand still works.
void LockSlots()
{
    DWORD dwOld;
    if (!VirtualProtect(&At<uint8_t>(SCRIPT_PARAMS), 20, PAGE_NOACCESS, &dwOld))
        SetupFailed("lock the parameter slots");
}

void OpenEmptyTitledWindow()
{
    WNDCLASSA wc = {};
    wc.lpfnWndProc = DefWindowProcA;
    wc.hInstance = GetModuleHandleA(nullptr);
    wc.lpszClassName = "ScmcrashHostWindow";
    // The result is not tested here: without the class, CreateWindowExA returns null and the step
    // fails below.
    RegisterClassA(&wc);
    HWND hWnd = CreateWindowExA(WS_EX_TOPMOST, wc.lpszClassName, "", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, 0, 320, 200,
                                nullptr, nullptr, wc.hInstance, nullptr);
    if (hWnd == nullptr)
        SetupFailed("open a window with an empty title");
    printf("PASS window with an empty title opened\n");
}

// Call it before the first crash, which does not return. Closing the handle does not end the
// thread.
void StartSecondCrasher()
{
    CloseHandle(CreateThread(nullptr, 0, CrashOnceTheBoxIsOpen, nullptr, 0, nullptr));
}

// Must run on the thread that will crash, because it records the caller's own id.
void PrepareDumpChecks()
{
    FILE* pThread = fopen("crash-thread.txt", "w");
    FILE* pStale = fopen("errordump.dmp", "w");
    if (pThread == nullptr || pStale == nullptr)
        SetupFailed("write crash-thread.txt and an older errordump.dmp");
    fprintf(pThread, "%lu\n", GetCurrentThreadId());
    fputs("an older dump, not of this crash\n", pStale);
    // Closed now, since buffered text could be lost when the process dies in the crash.
    fclose(pThread);
    fclose(pStale);
}

void NoteNumberIn(const char* szFile, unsigned long long qwNumber)
{
    FILE* pFile = fopen(szFile, "w");
    if (pFile == nullptr)
        SetupFailed("write the time's file");
    fprintf(pFile, "%llu\n", qwNumber);
    fclose(pFile);
}

void NoteTimeIn(const char* szFile)
{
    FILETIME now;
    GetSystemTimeAsFileTime(&now);
    // File times count units of 100 ns, so two notes 10,000,000 apart are one second apart. The
    // high half is widened before the shift, as a 32-bit value cannot be shifted by 32; halves 1
    // and 2 give 4294967298.
    NoteNumberIn(szFile, (static_cast<unsigned long long>(now.dwHighDateTime) << 32) | now.dwLowDateTime);
}

HMODULE LoadBesideThis(const char* szFile)
{
    char szPath[MAX_PATH];
    const DWORD dwLength = GetModuleFileNameA(nullptr, szPath, sizeof szPath);
    // A path that does not fit is reported with a length equal to the buffer size, so it is
    // rejected along with a length of 0.
    char* pszName = dwLength != 0 && dwLength < sizeof szPath ? strrchr(szPath, '\\') : nullptr;
    // Counts the program's own name too, so the bound is stricter than needed: for C:\t\host.exe
    // and a.dll it tests 13 + 5 + 2, while the result has 10 characters.
    if (pszName == nullptr || strlen(szPath) + strlen(szFile) + 2 > sizeof szPath)
        SetupFailed("find this program's folder");
    strcpy(pszName + 1, szFile);
    return LoadLibraryA(szPath);
}

uint32_t LoadCrashDll()
{
    HMODULE hDll = LoadBesideThis("scmcrash_crash_dll.dll");
    FARPROC pCrash = hDll != nullptr ? GetProcAddress(hDll, "CrashInDll") : nullptr;
    if (pCrash == nullptr)
        SetupFailed("load the crash DLL");
    // Another base prints FAIL but does not stop the run; the address returned is the function's
    // real one either way.
    Check(reinterpret_cast<uintptr_t>(hDll) == CRASH_DLL_BASE, "crash DLL loaded at its base",
          "0x" + Hex(reinterpret_cast<uintptr_t>(hDll)));
    return reinterpret_cast<uintptr_t>(pCrash);
}
