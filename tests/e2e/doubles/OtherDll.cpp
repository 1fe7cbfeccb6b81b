// Another module of the game, for the cases where scmcrash is not alone: with no C runtime, so that
// its entry is the only code that runs when it loads.
//
//   DllMain          on process attach, calls the host double's function whose address the
//                    variable SCMCRASH_E2E_ENTRY holds, if it is set: the double's steps then run
//                    inside a DLL's entry, under the loader lock
//                    on process detach while the process ends, the same with SCMCRASH_E2E_DETACH:
//                    the steps run inside ExitProcess, after every other thread has ended
//   OtherSetFilter   makes this module's filter the top-level one, as a mod with a crash handler of
//                    its own does
//   OtherSetChainingFilter  the same with a filter that, after its own work, calls the filter it
//                    replaced and returns what that one returns, as many crash handlers do
//   OtherLockFilter  the same, and from then on SetUnhandledExceptionFilter only remembers the
//                    filter it is given and never makes it the top-level one
//   OtherSetCatchingFilter  the same as OtherSetFilter with a filter that first raises the heap's
//                    corruption code in a frame of its own that catches it, as a handler that checks
//                    the heap this way does
//
// The filter writes other-filter.txt in the current folder, "other filter: CODE at ADDRESS" (the
// catching one adds ", caught CODE"), and lets the process end with the exception's code.
#include <windows.h>

#include <cstdint>

namespace {

constexpr const char* ENTRY_VARIABLE = "SCMCRASH_E2E_ENTRY";
constexpr const char* DETACH_VARIABLE = "SCMCRASH_E2E_DETACH";
constexpr const char* MARK_FILE = "other-filter.txt";

LPTOP_LEVEL_EXCEPTION_FILTER g_pRemembered;
LPTOP_LEVEL_EXCEPTION_FILTER g_pReplaced;   // the chaining filter's predecessor

// "0x" and eight hex digits, upper case, into psz (11 bytes).
void HexWord(uint32_t dwValue, char* psz)
{
    psz[0] = '0';
    psz[1] = 'x';
    for (int i = 0; i < 8; ++i)
        psz[2 + i] = "0123456789ABCDEF"[(dwValue >> (28 - 4 * i)) & 0xF];
    psz[10] = '\0';
}

// other-filter.txt, with the code that the filter caught of its own, if any.
LONG WriteMark(EXCEPTION_POINTERS* pExceptionInfo, DWORD dwCaught)
{
    char szLine[64] = "other filter: ";
    HexWord(pExceptionInfo->ExceptionRecord->ExceptionCode, szLine + 14);
    lstrcatA(szLine, " at ");
    HexWord(static_cast<uint32_t>(reinterpret_cast<uintptr_t>(pExceptionInfo->ExceptionRecord->ExceptionAddress)),
            szLine + lstrlenA(szLine));
    if (dwCaught != 0) {
        lstrcatA(szLine, ", caught ");
        HexWord(dwCaught, szLine + lstrlenA(szLine));
    }
    HANDLE hFile = CreateFileA(MARK_FILE, GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    DWORD dwWritten;
    WriteFile(hFile, szLine, lstrlenA(szLine), &dwWritten, nullptr);
    CloseHandle(hFile);
    return EXCEPTION_EXECUTE_HANDLER;
}

LONG WINAPI OtherFilter(EXCEPTION_POINTERS* pExceptionInfo)
{
    return WriteMark(pExceptionInfo, 0);
}

// A frame of the structured handlers' chain whose handler notes the exception's code and lets
// execution go on after the raise.
struct CatchingFrame {
    CatchingFrame* pNext;
    EXCEPTION_DISPOSITION(__cdecl* pHandler)(EXCEPTION_RECORD*, void*, CONTEXT*, void*);
    DWORD dwCaught;
};

EXCEPTION_DISPOSITION __cdecl NoteAndGoOn(EXCEPTION_RECORD* pRecord, void* pFrame, CONTEXT*, void*)
{
    static_cast<CatchingFrame*>(pFrame)->dwCaught = pRecord->ExceptionCode;
    return ExceptionContinueExecution;
}

LONG WINAPI CatchingFilter(EXCEPTION_POINTERS* pExceptionInfo)
{
    CatchingFrame frame = { nullptr, NoteAndGoOn, 0 };
    asm volatile("movl %%fs:0, %0" : "=r"(frame.pNext));
    asm volatile("movl %0, %%fs:0" : : "r"(&frame) : "memory");
    RaiseException(STATUS_HEAP_CORRUPTION, 0, 0, nullptr);
    asm volatile("movl %0, %%fs:0" : : "r"(frame.pNext) : "memory");
    return WriteMark(pExceptionInfo, frame.dwCaught);
}

LONG WINAPI ChainingFilter(EXCEPTION_POINTERS* pExceptionInfo)
{
    OtherFilter(pExceptionInfo);
    return g_pReplaced != nullptr ? g_pReplaced(pExceptionInfo) : EXCEPTION_CONTINUE_SEARCH;
}

LPTOP_LEVEL_EXCEPTION_FILTER WINAPI RememberFilter(LPTOP_LEVEL_EXCEPTION_FILTER pFilter)
{
    LPTOP_LEVEL_EXCEPTION_FILTER pPrevious = g_pRemembered;
    g_pRemembered = pFilter;
    return pPrevious;
}

} // namespace

extern "C" __declspec(dllexport) void OtherSetFilter()
{
    SetUnhandledExceptionFilter(OtherFilter);
}

extern "C" __declspec(dllexport) void OtherSetCatchingFilter()
{
    SetUnhandledExceptionFilter(CatchingFilter);
}

extern "C" __declspec(dllexport) void OtherSetChainingFilter()
{
    g_pReplaced = SetUnhandledExceptionFilter(ChainingFilter);
}

// A jump to RememberFilter over the first five bytes of the system's function.
extern "C" __declspec(dllexport) BOOL OtherLockFilter()
{
    SetUnhandledExceptionFilter(OtherFilter);
    auto* pTarget = reinterpret_cast<uint8_t*>(
        GetProcAddress(GetModuleHandleA("kernel32.dll"), "SetUnhandledExceptionFilter"));
    DWORD dwOld;
    if (pTarget == nullptr || !VirtualProtect(pTarget, 5, PAGE_EXECUTE_READWRITE, &dwOld))
        return FALSE;
    const int32_t nRelative = static_cast<int32_t>(reinterpret_cast<uintptr_t>(&RememberFilter) -
                                                   reinterpret_cast<uintptr_t>(pTarget + 5));
    pTarget[0] = 0xE9;
    CopyMemory(pTarget + 1, &nRelative, sizeof nRelative);
    VirtualProtect(pTarget, 5, dwOld, &dwOld);
    FlushInstructionCache(GetCurrentProcess(), pTarget, 5);
    return TRUE;
}

namespace {

// Calls the function whose address, in upper-case hex, the variable holds, if it is set.
void CallNamedFunction(const char* szVariable)
{
    char szAddress[16];
    if (GetEnvironmentVariableA(szVariable, szAddress, sizeof szAddress) == 0)
        return;
    uint32_t dwAddress = 0;
    for (const char* pch = szAddress; *pch != '\0'; ++pch)
        dwAddress = dwAddress * 16 + static_cast<uint32_t>(*pch <= '9' ? *pch - '0' : *pch - 'A' + 10);
    reinterpret_cast<void (*)()>(static_cast<uintptr_t>(dwAddress))();
}

} // namespace

extern "C" BOOL WINAPI DllMain(HINSTANCE, DWORD dwReason, LPVOID pReserved)
{
    if (dwReason == DLL_PROCESS_ATTACH)
        CallNamedFunction(ENTRY_VARIABLE);
    else if (dwReason == DLL_PROCESS_DETACH && pReserved != nullptr)
        CallNamedFunction(DETACH_VARIABLE);
    return TRUE;
}
