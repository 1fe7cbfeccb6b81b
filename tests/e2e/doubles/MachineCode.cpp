#include "MachineCode.h"

extern "C" {

CommandProbe g_probe;
[[noreturn]] void JumpWithRegisters(const CrashRegisters* pRegs);

}

static_assert(sizeof(CommandProbe) == 36);
static_assert(sizeof(CrashRegisters) == 40);

// RunAtSite(dwSite, dwThread), cdecl. Keeps its own callee-saved registers on the stack, loads the
// probe's EBX, EDI and EBP, calls the site and stores what the site left in them. ESP is restored
// from the probe afterwards, so a callee that breaks the stack is reported instead of crashing here.
asm(R"(
    .intel_syntax noprefix
    .text
    .globl  _RunAtSite
_RunAtSite:
    push    ebp
    push    ebx
    push    esi
    push    edi
    mov     eax, [esp + 20]
    mov     esi, [esp + 24]
    mov     ebx, [_g_probe + 0]
    mov     edi, [_g_probe + 4]
    mov     ebp, [_g_probe + 8]
    mov     [_g_probe + 12], esp
    call    eax
    mov     [_g_probe + 16], ebx
    mov     [_g_probe + 20], esi
    mov     [_g_probe + 24], edi
    mov     [_g_probe + 28], ebp
    mov     [_g_probe + 32], esp
    mov     esp, [_g_probe + 12]
    pop     edi
    pop     esi
    pop     ebx
    pop     ebp
    ret

# RunAtSiteQuietly(dwSite, dwThread), cdecl: only ESI is the caller's to keep.
    .globl  _RunAtSiteQuietly
_RunAtSiteQuietly:
    push    esi
    mov     eax, [esp + 8]
    mov     esi, [esp + 12]
    call    eax
    pop     esi
    ret

# JumpWithRegisters(pRegs), cdecl: every register from *pRegs, with no global, so that two threads
# may crash at once. EIP, EAX and the flags go onto the new stack just below its ESP, the only
# registers left once the others are loaded; they come off it last, and the ret leaves ESP as chosen.
    .globl  _JumpWithRegisters
_JumpWithRegisters:
    mov     eax, [esp + 4]
    mov     ecx, [eax + 32]
    mov     edx, [eax + 0]
    mov     [ecx - 4], edx
    mov     edx, [eax + 4]
    mov     [ecx - 8], edx
    mov     edx, [eax + 36]
    mov     [ecx - 12], edx
    lea     esp, [ecx - 12]
    mov     ebx, [eax + 8]
    mov     ecx, [eax + 12]
    mov     edx, [eax + 16]
    mov     esi, [eax + 20]
    mov     edi, [eax + 24]
    mov     ebp, [eax + 28]
    popfd
    pop     eax
    ret

# The game code of the patch cases (see MachineCode.h), in a section that the host double places
# at a fixed address; never run as it stands in the file.
    .section .hostcode, "xr"
    .globl  _HostHookedCode
_HostHookedCode:
    .byte   0x55, 0x8B, 0xEC, 0x83, 0xEC, 0x08   # push ebp; mov ebp, esp; sub esp, 8, as compilers write them
    leave
    ret
    .globl  _HostPatchedCode
_HostPatchedCode:
    nop
    nop
    nop
    nop
    nop
    nop
    .globl  _HostPatchedFault
_HostPatchedFault:
    mov     byte ptr ds:[0], 0
    ret
    .att_syntax prefix
)");

void WidenStackBounds(const CrashStack& stack)
{
    // The thread information block at FS holds them: StackBase at 4, StackLimit at 8.
    uint32_t dwBase;
    uint32_t dwLimit;
    asm volatile("movl %%fs:4, %0\n\tmovl %%fs:8, %1" : "=r"(dwBase), "=r"(dwLimit));
    dwBase = dwBase > stack.dwTop ? dwBase : stack.dwTop;
    dwLimit = dwLimit < stack.dwBottom ? dwLimit : stack.dwBottom;
    asm volatile("movl %0, %%fs:4\n\tmovl %1, %%fs:8" : : "r"(dwBase), "r"(dwLimit) : "memory");
}

void CrashWith(const CrashRegisters& regs, const CrashStack& stack)
{
    WidenStackBounds(stack);
    JumpWithRegisters(&regs);
}
