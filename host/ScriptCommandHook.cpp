// The only code of the plugin that runs while the game runs normally, once per script command.
#include "host/ScriptCommandHook.h"

extern "C" {
alignas(16) LastCommandRecord g_lastCommand;
}

// The routine below spells these out as numbers.
static_assert(COMMAND_COUNTER == 0x00A447F4);
static_assert(offsetof(ScriptThread, szName) == 0x08);
static_assert(offsetof(ScriptThread, dwInstructionAddress) == 0x14);
static_assert(offsetof(LastCommandRecord, wLastOpcode) == 4);
static_assert(offsetof(LastCommandRecord, szLastThreadName) == 6);

// ScriptCommandHook, entered from the seven bytes `mov eax, ScriptCommandHook; call eax` at the site.
//   in:       ESI = the running ScriptThread; EAX = this routine's address; nothing on the stack but
//             the return address (SCRIPT_COMMAND_SITE + 7).
//   kept:     EBX, ESI, EDI, EBP; ESP balanced by a plain ret; no x87, MMX or SSE register touched.
//   changed:  EAX, ECX, EDX and the flags.
// Four steps, no branch and no call: thread, counter (a plain 16-bit increment that wraps at
// 0xFFFF), opcode word, then the name as a bounded 8-byte string copy: the bytes up to the first
// NUL, NUL after it, all 8 bytes when there is none, reading only the 8 bytes of the name field.
asm(R"(
    .intel_syntax noprefix
    .text
    .globl  _ScriptCommandHook
    .p2align 4
_ScriptCommandHook:
    mov     dword ptr [_g_lastCommand], esi
    inc     word ptr ds:[0x00A447F4]

    mov     eax, [esi + 0x14]
    mov     ax, [eax]
    mov     word ptr [_g_lastCommand + 4], ax

    # Bytes 0-3. The lowest high bit of (x - 0x01010101) & ~x & 0x80808080 marks the first NUL
    # exactly; isolating it and subtracting one gives the mask of the bytes before it, or all
    # ones when there is no NUL.
    mov     eax, [esi + 0x08]
    lea     ecx, [eax - 0x01010101]
    mov     edx, eax
    not     edx
    and     ecx, edx
    and     ecx, 0x80808080
    mov     edx, ecx
    neg     edx
    and     ecx, edx
    dec     ecx
    and     eax, ecx
    mov     dword ptr [_g_lastCommand + 6], eax

    # Bytes 4-7, cleared whole when the name ended in bytes 0-3 (the mask's sign bit is then 0).
    sar     ecx, 31
    mov     eax, [esi + 0x0C]
    and     eax, ecx
    lea     ecx, [eax - 0x01010101]
    mov     edx, eax
    not     edx
    and     ecx, edx
    and     ecx, 0x80808080
    mov     edx, ecx
    neg     edx
    and     ecx, edx
    dec     ecx
    and     eax, ecx
    mov     dword ptr [_g_lastCommand + 10], eax
    ret

    .att_syntax prefix
)");
