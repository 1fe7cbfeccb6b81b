#include "DetailCases.h"

#include <cstdio>
#include <cstring>

#include "HostSteps.h"

extern "C" NTSTATUS NTAPI NtRaiseException(EXCEPTION_RECORD* pRecord, CONTEXT* pContext, BOOLEAN bFirstChance);

namespace {

constexpr uint32_t FAULT_AT       = 0x00401234;   // game code that the diagnosis does not know
constexpr uint32_t DATA_BLOCK     = 0x06100000;   // private memory that may not run
constexpr uint32_t CXX_EXCEPTION  = 0xE06D7363;
constexpr uint32_t CXX_MAGIC      = 0x19930520;
constexpr uint32_t UNREADABLE     = 0x00000010;
constexpr uint32_t UNKNOWN_CRASH_ESP  = 0x00EFFEF0;

// The registers of the access violations, as CrashUnknown has them.
CrashRegisters FaultRegisters(uint32_t dwEip, uint32_t dwEax)
{
    return { dwEip, dwEax, 0x22222222, 0x33333333, 0x44444444, 0x55555555, 0x66666666, 0x00EFFF00, UNKNOWN_CRASH_ESP,
             EFLAGS_PLAIN };
}

[[noreturn]] void FaultWithCode(const uint8_t* pbCode, size_t nCode, uint32_t dwEax)
{
    LoadPlugin();
    PrepareDumpChecks();
    WriteCode(FAULT_AT, pbCode, nCode);
    Crash(Fault::JUMP_ONLY, FaultRegisters(FAULT_AT, dwEax));
}

// A hand-made throw of MSVC-built code: the records that its ThrowInfo leads to, in this program's
// memory, and the exception raised with a context of fixed registers, so that the report is the
// same on every run.
struct TypeDescriptor {
    uint32_t dwVftable;
    uint32_t dwSpare;
    char     szName[32];
};

TypeDescriptor g_typeDescriptor = { 0, 0, ".?AVscript_error@scm@@" };
uint32_t g_adwCatchableType[7];     // properties, type, this displacement (3), size, copy function
uint32_t g_adwCatchableArray[2];    // count, the first catchable type
uint32_t g_adwThrowInfo[4];         // attributes, unwind, forward compatibility, catchable array
uint32_t g_dwThrownObject = 7;

uint32_t Address(const void* p)
{
    return static_cast<uint32_t>(reinterpret_cast<uintptr_t>(p));
}

[[noreturn]] void RaiseCxxException(uint32_t dwThrowInfo)
{
    LoadPlugin();
    PrepareDumpChecks();
    const uint32_t adwCatchableType[7] = { 0, Address(&g_typeDescriptor), 0, 0xFFFFFFFF, 0, 4, 0 };
    memcpy(g_adwCatchableType, adwCatchableType, sizeof adwCatchableType);
    g_adwCatchableArray[0] = 1;
    g_adwCatchableArray[1] = Address(g_adwCatchableType);
    g_adwThrowInfo[3] = Address(g_adwCatchableArray);

    EXCEPTION_RECORD record = {};
    record.ExceptionCode = CXX_EXCEPTION;
    record.ExceptionFlags = EXCEPTION_NONCONTINUABLE;
    record.ExceptionAddress = &At<uint8_t>(FAULT_AT);
    record.NumberParameters = 3;
    record.ExceptionInformation[0] = CXX_MAGIC;
    record.ExceptionInformation[1] = Address(&g_dwThrownObject);
    record.ExceptionInformation[2] = dwThrowInfo;

    static CONTEXT context;
    SetRaisedContext(context, FaultRegisters(FAULT_AT, 0x11111111));
    // The dispatch runs on the context's stack, the crash stack.
    WidenStackBounds(CRASH_STACK);
    NtRaiseException(&record, &context, TRUE);
    SetupFailed("raise the C++ exception");
}

// The game's call of another plugin's function: a call rel32 at dwSite, run with the crash's
// registers, so that its return address is on the crash stack.
[[noreturn]] void CallFromGame(uint32_t dwSite, uint32_t dwTarget, uint32_t dwEax)
{
    uint8_t abCall[5] = { 0xE8 };
    const uint32_t dwRelative = dwTarget - (dwSite + sizeof abCall);
    memcpy(&abCall[1], &dwRelative, sizeof dwRelative);
    WriteCode(dwSite, abCall, sizeof abCall);
    Crash(Fault::JUMP_ONLY, { dwSite, dwEax, 0x22222222, 0x33333333, 0x44444444, 0x55555555, 0x66666666,
                              0x00EFFF00, 0x00EFFE00, EFLAGS_PLAIN });
}

uint32_t g_dwHookPointer;   // where a mod's jump through a pointer leads

// After the first call rel32 in kernel32's code whose target lies in kernel32: a return address of
// the system.
uint32_t SystemReturnAddress()
{
    const auto* pBase = reinterpret_cast<const uint8_t*>(GetModuleHandleA("kernel32.dll"));
    const IMAGE_NT_HEADERS32& nt = NtHeaders(pBase);
    const uint32_t dwCode = nt.OptionalHeader.BaseOfCode;
    for (uint32_t dw = dwCode; dw + 5 < dwCode + nt.OptionalHeader.SizeOfCode; ++dw) {
        int32_t nRelative;
        memcpy(&nRelative, pBase + dw + 1, sizeof nRelative);
        const uint32_t dwTarget = dw + 5 + static_cast<uint32_t>(nRelative);
        if (pBase[dw] == 0xE8 && dwTarget >= dwCode && dwTarget < dwCode + nt.OptionalHeader.SizeOfCode)
            return Address(pBase + dw + 5);
    }
    SetupFailed("find a call in kernel32's code");
}

// The address space as this program sees it right before the crash, for the driver to compare
// with the section's figures: total, free, largest free block and committed private bytes.
void WriteMemoryWalk()
{
    SYSTEM_INFO info;
    GetSystemInfo(&info);
    const uint64_t qwLow = reinterpret_cast<uintptr_t>(info.lpMinimumApplicationAddress);
    const uint64_t qwEnd = static_cast<uint64_t>(reinterpret_cast<uintptr_t>(info.lpMaximumApplicationAddress)) + 1;
    uint64_t qwFree = 0, qwLargest = 0, qwPrivate = 0;
    MEMORY_BASIC_INFORMATION mbi;
    for (uint64_t qwAt = qwLow; qwAt < qwEnd; qwAt = reinterpret_cast<uintptr_t>(mbi.BaseAddress) + mbi.RegionSize) {
        if (VirtualQuery(reinterpret_cast<void*>(static_cast<uintptr_t>(qwAt)), &mbi, sizeof mbi) == 0)
            SetupFailed("walk the address space");
        if (mbi.State == MEM_FREE) {
            qwFree += mbi.RegionSize;
            qwLargest = mbi.RegionSize > qwLargest ? mbi.RegionSize : qwLargest;
        } else if (mbi.State == MEM_COMMIT && mbi.Type == MEM_PRIVATE) {
            qwPrivate += mbi.RegionSize;
        }
    }
    FILE* pFile = fopen("memory-walk.txt", "w");
    if (pFile == nullptr)
        SetupFailed("write memory-walk.txt");
    fprintf(pFile, "%llu %llu %llu %llu\n", static_cast<unsigned long long>(qwEnd - qwLow),
            static_cast<unsigned long long>(qwFree), static_cast<unsigned long long>(qwLargest),
            static_cast<unsigned long long>(qwPrivate));
    fclose(pFile);
}

} // namespace

// mov al, [0x10]: a read through a null pointer to a record, at the record's field 0x10.
void DetailReadNull()
{
    static const uint8_t READ_NULL[] = { 0x8A, 0x05, 0x10, 0x00, 0x00, 0x00 };
    FaultWithCode(READ_NULL, sizeof READ_NULL, 0x11111111);
}

// mov byte [CRASH_DLL_BASE + 0x1000], 0: a write into another module's code.
void DetailWriteModule()
{
    static const uint8_t WRITE_DLL_CODE[] = { 0xC6, 0x05, 0x00, 0x10, 0x00, 0x30, 0x00 };
    LoadCrashDll();
    FaultWithCode(WRITE_DLL_CODE, sizeof WRITE_DLL_CODE, 0x11111111);
}

// jmp eax into data that may not run.
void DetailExecuteData()
{
    static const uint8_t JUMP_EAX[] = { 0xFF, 0xE0 };
    void* pBlock = VirtualAlloc(&At<uint8_t>(DATA_BLOCK), 4096, MEM_RESERVE | MEM_COMMIT, PAGE_READWRITE);
    if (pBlock != &At<uint8_t>(DATA_BLOCK))
        SetupFailed("allocate data");
    memset(pBlock, 0x90, 4096);
    FaultWithCode(JUMP_EAX, sizeof JUMP_EAX, DATA_BLOCK);
}

// call eax through a null function pointer.
void DetailCallNull()
{
    static const uint8_t CALL_EAX[] = { 0xFF, 0xD0 };
    FaultWithCode(CALL_EAX, sizeof CALL_EAX, 0);
}

void DetailCxxThrow()
{
    RaiseCxxException(Address(g_adwThrowInfo));
}

void DetailCxxUnreadable()
{
    RaiseCxxException(UNREADABLE);
}

// A mod hooked the game's code with a call into its DLL, whose code then faults.
void DetailHookedCall()
{
    LoadPlugin();
    const uint32_t dwTarget = LoadCrashDll();
    PrepareDumpChecks();
    CallFromGame(Address(reinterpret_cast<const void*>(&HostHookedCode)), dwTarget, 0x11111111);
}

// A mod patched the game's code with a jump through a pointer into its DLL, and the game's code
// right after the patch faults.
void DetailPatchedFault()
{
    LoadPlugin();
    g_dwHookPointer = LoadCrashDll();
    PrepareDumpChecks();
    uint8_t abJump[6] = { 0xFF, 0x25 };
    const uint32_t dwPointer = Address(&g_dwHookPointer);
    memcpy(&abJump[2], &dwPointer, sizeof dwPointer);
    WriteCode(Address(reinterpret_cast<const void*>(&HostPatchedCode)), abJump, sizeof abJump);
    Crash(Fault::JUMP_ONLY, FaultRegisters(Address(reinterpret_cast<const void*>(&HostPatchedFault)), 0x11111111));
}

// The game's code faults under a frame of the system, which was called from another plugin: a
// callback of the system into the game. The two return addresses are planted at ESP, the system's
// after a call in kernel32's code, the plugin's after its call into the system.
void DetailSystemBelowPlugin()
{
    static const uint8_t WRITE_TO_NULL[] = { 0xC6, 0x05, 0x00, 0x00, 0x00, 0x00, 0x00 };
    LoadPlugin();
    LoadCrashDll();
    PrepareDumpChecks();
    const FARPROC pPluginReturn = GetProcAddress(GetModuleHandleA("scmcrash_crash_dll.dll"), "SystemCallReturn");
    if (pPluginReturn == nullptr)
        SetupFailed("find SystemCallReturn");
    const uint32_t dwPluginReturn = Address(reinterpret_cast<const void*>(pPluginReturn));
    At<uint32_t>(UNKNOWN_CRASH_ESP) = SystemReturnAddress();
    At<uint32_t>(UNKNOWN_CRASH_ESP + 4) = dwPluginReturn;
    Check(memcmp(&At<uint8_t>(dwPluginReturn - 6), "\xFF\x15", 2) == 0, "the plugin's return address follows its call");
    WriteCode(FAULT_AT, WRITE_TO_NULL, sizeof WRITE_TO_NULL);
    Crash(Fault::JUMP_ONLY, FaultRegisters(FAULT_AT, 0x11111111));
}

// Registers that point into the game and the crash DLL, x87 values and a rounding mode of SSE,
// all loaded right before the crash.
void DetailRegisters()
{
    static const uint8_t WRITE_TO_NULL[] = { 0xC6, 0x05, 0x00, 0x00, 0x00, 0x00, 0x00 };
    static const float MINUS_TWO_AND_A_HALF = -2.5f;
    static const uint32_t MXCSR_ROUND_DOWN = 0x00003F80;
    LoadPlugin();
    const uint32_t dwCrashInDll = LoadCrashDll();
    PrepareDumpChecks();
    WriteCode(FAULT_AT, WRITE_TO_NULL, sizeof WRITE_TO_NULL);
    const CrashRegisters regs = { FAULT_AT, dwCrashInDll, 0x00401000, 0x33333333, 0x44444444, 0x55555555,
                                  CRASH_DLL_BASE + 0x10, 0x00EFFF00, UNKNOWN_CRASH_ESP, EFLAGS_OVERFLOW };
    asm volatile("fninit\n\tfld1\n\tfldpi\n\tflds %0\n\tldmxcsr %1" : : "m"(MINUS_TWO_AND_A_HALF), "m"(MXCSR_ROUND_DOWN));
    CrashWith(regs, CRASH_STACK);
}

// A fault in the game's code under two of its frames, with a register that points at the start of
// one of its functions, all at addresses of the game's table of functions: the driver expects their
// names. The frames follow calls, one in a named function and one far into the table's largest gap.
void DetailHostFunctions()
{
    constexpr uint32_t FAULT_IN_FUNCTION = 0x004087E3;   // CStreaming::RequestModel + 3
    constexpr uint32_t CALL_IN_FUNCTION  = 0x0046A21B;   // in CTheScripts::Process, to CRunningScript::Process
    constexpr uint32_t CALL_IN_GAP       = 0x007C0000;   // 0x5B0A0 after 0x00764F60, which starts the gap
    constexpr uint32_t FUNCTION_START    = 0x00571B70;   // CEntity::RegisterReference
    LoadPlugin();
    PrepareDumpChecks();
    const uint32_t adwCalls[][2] = { { CALL_IN_FUNCTION, 0x00469F00 }, { CALL_IN_GAP, 0x00764F60 } };
    for (size_t i = 0; i < 2; ++i) {
        uint8_t abCall[5] = { 0xE8 };
        const uint32_t dwRelative = adwCalls[i][1] - (adwCalls[i][0] + sizeof abCall);
        memcpy(&abCall[1], &dwRelative, sizeof dwRelative);
        WriteCode(adwCalls[i][0], abCall, sizeof abCall);
        At<uint32_t>(UNKNOWN_CRASH_ESP + static_cast<uint32_t>(4 * i)) = adwCalls[i][0] + sizeof abCall;
    }
    CrashRegisters regs = FaultRegisters(FAULT_IN_FUNCTION, 0x11111111);
    regs.dwEbx = FUNCTION_START;
    Crash(Fault::WRITE_TO_NULL, regs);
}

// A fault in a function of a mod that ships its PDB, one that the mod does not export.
void DetailPdbSymbols()
{
    constexpr uint32_t PDB_STEP = 0x31001010;   // the PDB DLL's base + 0x1010 (PdbDll.cpp)
    LoadPlugin();
    HMODULE hDll = LoadBesideThis("scmcrash_pdb_dll.dll");
    FARPROC pStepAddress = hDll != nullptr ? GetProcAddress(hDll, "PdbStepAddress") : nullptr;
    if (pStepAddress == nullptr)
        SetupFailed("load the PDB DLL");
    const uint32_t dwStep = Address(reinterpret_cast<void* (*)()>(reinterpret_cast<void (*)()>(pStepAddress))());
    Check(dwStep == PDB_STEP, "the PDB DLL's function lies after its export", "0x" + Hex(dwStep));
    PrepareDumpChecks();
    CrashRegisters regs = FaultRegisters(PDB_STEP, 0x11111111);
    regs.dwEcx = 0;
    Crash(Fault::JUMP_ONLY, regs);
}

// Three mods with broken PDBs beside them (bytes of no PDB, a broken head, a PDB cut to a third),
// the fault in the last one's function: the dump thread must come through the PDBs.
void DetailBrokenPdbs()
{
    constexpr uint32_t THIRD_STEP = 0x34001010;   // the cut PDB's DLL's base + 0x1010 (PdbDll.cpp)
    LoadPlugin();
    const struct {
        const char* szFile;
        uint32_t dwBase;
    } dlls[] = { { "scmcrash_pdb_random.dll", 0x32000000 }, { "scmcrash_pdb_head.dll", 0x33000000 },
                 { "scmcrash_pdb_third.dll", 0x34000000 } };
    for (const auto& dll : dlls)
        if (Address(LoadBesideThis(dll.szFile)) != dll.dwBase)
            SetupFailed("load a DLL with a broken PDB at its base");
    PrepareDumpChecks();
    CrashRegisters regs = FaultRegisters(THIRD_STEP, 0x11111111);
    regs.dwEcx = 0;
    Crash(Fault::JUMP_ONLY, regs);
}

// A thread that runs on in a DLL's code after another unloaded it: the PDB DLL, loaded and freed
// again, its function's address gone from every module.
void DetailUnloadedCode()
{
    constexpr uint32_t PDB_STEP = 0x31001010;
    LoadPlugin();
    HMODULE hDll = LoadBesideThis("scmcrash_pdb_dll.dll");
    if (hDll == nullptr || Address(hDll) != 0x31000000 || !FreeLibrary(hDll))
        SetupFailed("load and unload the PDB DLL at its base");
    MEMORY_BASIC_INFORMATION mbi;
    HMODULE hHolder = nullptr;
    Check(VirtualQuery(reinterpret_cast<void*>(PDB_STEP), &mbi, sizeof mbi) != 0 && mbi.State != MEM_COMMIT &&
              !GetModuleHandleExA(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                                  reinterpret_cast<const char*>(PDB_STEP), &hHolder),
          "the PDB DLL's code is gone", "state 0x" + Hex(mbi.State));
    PrepareDumpChecks();
    Crash(Fault::JUMP_ONLY, FaultRegisters(PDB_STEP, 0x11111111));
}

void DetailMemory()
{
    LoadPlugin();
    PrepareDumpChecks();
    WriteMemoryWalk();
    CrashUnknown();
}
