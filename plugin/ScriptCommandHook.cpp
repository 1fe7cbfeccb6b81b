// The only code of the plugin that runs while the game runs normally, once per script command.
#include "plugin/ScriptCommandHook.h"

extern "C" {
alignas(64) WatchRecord g_ownRecord;
WatchRecord* g_pWatchRecord = &g_ownRecord;
uint32_t g_dwChainTarget;
}

// The routine below spells these out as numbers.
static_assert(COMMAND_COUNTER == 0x00A447F4);
static_assert(offsetof(ScriptThread, szName) == 0x08);
static_assert(offsetof(ScriptThread, dwInstructionAddress) == 0x14);
static_assert(offsetof(WatchRecord, lastCommand) == 0);
static_assert(offsetof(LastCommandRecord, wLastOpcode) == 4);
static_assert(offsetof(LastCommandRecord, szLastThreadName) == 6);
static_assert(offsetof(WatchRecord, history) == 64);
static_assert(HISTORY_LENGTH == 32 && sizeof(HistoryEntry) == 16);
static_assert(offsetof(HistoryEntry, dwInstruction) == 4 && offsetof(HistoryEntry, dwOpcode) == 8);
static_assert(offsetof(CommandHistory, dwCount) == 512);

// RECORD_COMMAND, the hook's steps after the counter, into the record that g_pWatchRecord points
// at (the one shared with the watcher, or the plugin's own when there is none): thread, the ring's
// slot dwCount % 32 (thread, instruction address, opcode word zero-extended; dwCount one up,
// wrapping at 2^32), opcode word, then the name as a bounded 8-byte string copy: the bytes up to
// the first NUL, NUL after it, all 8 bytes when there is none, reading only the 8 bytes of the name
// field. EAX holds the record's address on entry; it is loaded again for the name, which takes all
// three free registers. No branch and no call; reads ESI, changes EAX, ECX, EDX and the flags.
//
// ScriptCommandHook, entered from the seven bytes `mov eax, ScriptCommandHook; call eax` at the site.
//   in:       ESI = the running ScriptThread; EAX = this routine's address; nothing on the stack but
//             the return address (SCRIPT_COMMAND_SITE + 7).
//   kept:     EBX, ESI, EDI, EBP; ESP balanced by a plain ret; no x87, MMX or SSE register touched.
//   changed:  EAX, ECX, EDX and the flags.
// The record's address, the counter (a plain 16-bit increment that wraps at 0xFFFF), then
// RECORD_COMMAND.
// Aligned to a cache line so that its cost does not depend on where the linker puts it.
//
// ScriptCommandChain and ScriptCommandChainEax, entered from another module's hook at the site whose
// call or jump was re-aimed at them: they record the command and jump on to g_dwChainTarget, the
// module's code, which increments the counter (or runs the game's increment) as before.
//   in:       ESI = the running ScriptThread; the stack as the module's form leaves it: the return
//             address SCRIPT_COMMAND_SITE + 7 after a call, nothing after a jump or push-and-ret.
//   kept:     every register and the stack, as the module's own bytes gave them to its code: its
//             __fastcall function finds the record in ECX and its return address on top.
//   changed:  the flags, which no form hands on (the game's increment, where the module's code
//             runs it, sets them anew).
//   ChainEax: for `mov eax, imm32; call eax`: EAX = g_dwChainTarget, as that form would load it.
asm(R"(
    .intel_syntax noprefix
    .text
    .macro RECORD_COMMAND
    mov     dword ptr [eax], esi

    mov     ecx, dword ptr [eax + 576]
    inc     dword ptr [eax + 576]
    and     ecx, 31
    shl     ecx, 4
    mov     edx, [esi + 0x14]
    mov     dword ptr [eax + ecx + 64], esi
    mov     dword ptr [eax + ecx + 68], edx
    movzx   edx, word ptr [edx]
    mov     word ptr [eax + 4], dx
    mov     dword ptr [eax + ecx + 72], edx

    # The name as one 64-bit value x in EDX:ECX. The lowest set bit of
    # t = (x - 0x0101010101010101) & ~x & 0x8080808080808080 marks the first NUL exactly, and
    # x & (t - 1) keeps the bytes before it: t - 1 sets every bit below that mark, and the other
    # bits of t lie in bytes whose own top bit is clear. With no NUL, t = 0 and all 8 bytes stay.
    mov     ecx, [esi + 0x08]
    mov     edx, [esi + 0x0C]
    lea     eax, [ecx - 0x01010101]
    not     ecx
    and     ecx, eax
    lea     eax, [edx - 0x01010101]
    not     edx
    and     edx, eax
    and     ecx, 0x80808080
    and     edx, 0x80808080
    sub     ecx, 1
    sbb     edx, 0
    and     ecx, [esi + 0x08]
    and     edx, [esi + 0x0C]
    mov     eax, dword ptr [_g_pWatchRecord]
    mov     dword ptr [eax + 6], ecx
    mov     dword ptr [eax + 10], edx
    .endm

    .globl  _ScriptCommandChain
    .globl  _ScriptCommandChainEax
    .p2align 4
_ScriptCommandChainEax:
    mov     eax, dword ptr [_g_dwChainTarget]
_ScriptCommandChain:
    push    eax
    push    ecx
    push    edx
    mov     eax, dword ptr [_g_pWatchRecord]
    RECORD_COMMAND
    pop     edx
    pop     ecx
    pop     eax
    jmp     dword ptr [_g_dwChainTarget]

    .globl  _ScriptCommandHook
    .p2align 6
_ScriptCommandHook:
    mov     eax, dword ptr [_g_pWatchRecord]
    inc     word ptr ds:[0x00A447F4]
    RECORD_COMMAND
    ret

    .globl  _ScriptCommandHookEnd
_ScriptCommandHookEnd:

    .att_syntax prefix
)");
