// The steps that the host double's cases are made of: loading the plugin, script threads and
// commands, parameter slots, the crashes, and the checks of what the plugin did to the process.
#pragma once

#include <windows.h>

#include <cstdint>
#include <cstring>

#include "HostSupport.h"
#include "MachineCode.h"

void LoadPlugin();

// A thread record of main.scm: its 8-byte name field (the literal holds exactly 8 bytes), its
// script start 0 as the game leaves it for main.scm, and where its instruction lies.
template <size_t N>
void SetThread(uint32_t dwThread, const char (&name)[N])
{
    static_assert(N == 9, "a name field has exactly 8 bytes");
    memcpy(&At<char>(dwThread + 0x08), name, 8);
    At<uint32_t>(dwThread + 0x10) = 0;
    At<uint32_t>(dwThread + 0x14) = SCRIPT_CODE + (dwThread - THREAD_INTRO);
}

// Printable bytes right after the name field, where the script start lies, which a reader of the
// name must not take: no sound record of the game's holds them.
void PutBytesAfterName(uint32_t dwThread);

// One script command: the opcode word at the thread's instruction, then the call of the site with
// ESI = thread and chosen EBX, EDI, EBP, which must all come back, with ESP, as they were.
void RunCommand(uint32_t dwThread, uint16_t wOpcode);

void SetCounter(uint16_t wValue);
// Counter neighbours that a 16-bit increment must leave alone.
void SetCounterNeighbours(uint16_t wBelow, uint16_t wAbove);

uint32_t Bits(float fValue);
void SetSlots(uint32_t dw0, uint32_t dw1, uint32_t dw2, uint32_t dw3, uint32_t dw4);

enum class Fault {
    WRITE_TO_NULL,          // mov byte [0], 0
    ILLEGAL_INSTRUCTION,    // ud2
    DIVIDE_BY_ZERO,         // div ecx, with ECX = 0
    OVERFLOW_TRAP,          // into, with OF set: a trap, reported after the instruction
    BREAKPOINT,             // int3
    JUMP_ONLY,              // nothing is written: the jump itself faults (Eip 0, 0xFFFF)
};

// The context of a raise made by hand: this thread's, with every register of regs.
void SetRaisedContext(CONTEXT& context, const CrashRegisters& regs);

// Puts the faulting instruction at regs.dwEip and jumps there with every register set.
[[noreturn]] void Crash(Fault fault, const CrashRegisters& regs);
// The crash of the hook cases: an access violation at an address the diagnosis does not know.
[[noreturn]] void CrashUnknown();
[[noreturn]] void CrashAtCamera();

void CheckPatch();
// The seven bytes at the site are pbBytes, byte for byte.
void CheckSiteHolds(const uint8_t* pbBytes, const char* szWhat);
void CheckSiteProtection(DWORD dwExpected);
void SetSiteProtection(DWORD dwProtection);

// Occupies the plugin's preferred base, read from its file, so the loader has to relocate it.
void ReservePreferredBase();
void CheckRelocated();

void InstallHostFilter();
void CheckFilterIsPlugin();

// The game's bytes put back, to see whether anything of the plugin writes them again.
void RestoreOriginalSite();
// The plugin's entry called as the loader would, with the reasons other than process attach.
void CallEntryWithOtherReasons();
void StartAndEndThread();

void FreePlugin(int nTimes);
// The plugin's import of szFunction from szDll calls pReplacement from now on; false when the
// plugin has no such import.
bool ReplacePluginImport(const char* szDll, const char* szFunction, const void* pReplacement);
// Nothing of the plugin takes memory from a heap through its imports: its crash path has to work
// when the heap is broken or locked.
void CheckNoHeapImports();
// The registers that the report of an exception with dwCode must show, as the platform hands them
// to every handler: raised-context.txt, "EIP EAX EBX ECX EDX ESI EDI EBP ESP" in hex.
void NoteRaisedContext(DWORD dwCode);
// Reading a parameter slot faults from now on.
void LockSlots();

// A window of the game with an empty title, on top of every other.
void OpenEmptyTitledWindow();
// Whether a dialog box of this process is open: the crash box, once the report is made.
bool CrashBoxIsOpen();
// A second thread that crashes once the crash box is open.
void StartSecondCrasher();

// The faulting thread's id and an older dump that the crash must not leave behind, for the checks
// that read the files after the crash.
void PrepareDumpChecks();
// Loads the second DLL of the tests from this program's folder, at its preferred base; returns the
// address of its function CrashInDll.
uint32_t LoadCrashDll();

// A number, written to szFile in the case's folder as one decimal line, for the driver's checks.
void NoteNumberIn(const char* szFile, unsigned long long qwNumber);

// The moment as a file time, written to szFile in the case's folder, for the driver's checks of
// how long what followed took.
void NoteTimeIn(const char* szFile);

// Loads a DLL from this program's folder; nullptr when it cannot be loaded.
HMODULE LoadBesideThis(const char* szFile);
