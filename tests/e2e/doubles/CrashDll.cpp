// A second DLL of the tests, standing in for another plugin of the game: its one function faults.
// Machine code only, in this order, so that the faulting instruction has a fixed place in the image.
//
//   CrashInDll        the exported function; the host double calls it
//   _CrashInstruction the instruction that faults, `mov byte ptr [0], 0`, one byte after the entry;
//                     the tests take its offset from the DLL's symbols
//   DllMain           returns TRUE; there is no C runtime to start
asm(R"(
    .intel_syntax noprefix
    .text
    .globl  _CrashInDll
_CrashInDll:
    nop
    .globl  _CrashInstruction
_CrashInstruction:
    mov     byte ptr ds:[0], 0

    .globl  _DllMain@12
_DllMain@12:
    mov     eax, 1
    ret     12

    .section .drectve
    .ascii  " -export:CrashInDll"
    .att_syntax prefix
)");
