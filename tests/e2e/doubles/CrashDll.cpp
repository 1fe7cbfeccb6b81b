// A second DLL of the tests, standing in for another plugin of the game: its one function faults.
// Machine code only, in this order, so that the faulting instruction has a fixed place in the image.
//
//   CrashInDll        the exported function; the host double calls it
//   _CrashInstruction the instruction that faults, `mov byte ptr [0], 0`, one byte after the entry;
//                     the tests take its offset from the DLL's symbols
//   DllMain           returns TRUE; there is no C runtime to start
//   _SystemCallReturn the return address of a call into the system, which the tests plant on the
//                     crash stack below one of the system's own, as if the system had called the
//                     game back from that call; exported, so that the host double finds it, and the
//                     driver takes its offset from the symbols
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

    call    dword ptr [__imp__GetTickCount@0]
    .globl  _SystemCallReturn
_SystemCallReturn:
    ret

    .section .drectve
    .ascii  " -export:CrashInDll -export:SystemCallReturn"
    .att_syntax prefix
)");
