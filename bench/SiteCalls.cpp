// The only machine code of the benchmark: callers of the site and the hand-written hooks.
#include "bench/SiteCalls.h"

#include <cstddef>

#include "bench/BenchHost.h"

extern "C" {
// The assembly reaches these objects by symbol, the C name with a leading underscore, so renaming
// one means changing the assembly text too. There is a single SiteCall, so each CallSiteChecked
// overwrites the results of the one before.
SiteCall g_siteCall;
// FXRSTOR and FXSAVE fault on an operand that is not 16-byte aligned. This must hold a valid image
// before CallSiteChecked runs: an all-zero one would load control words with the floating-point
// exceptions unmasked.
alignas(16) uint8_t g_abyFpuBefore[512];
// Saved after the call but before the caller's state is loaded back, so it shows what the site
// left behind.
alignas(16) uint8_t g_abyFpuAfter[512];
// The hooks fill 14 of the 16 bytes: thread at 0, opcode word at 4, name at 6 to 13. The alignment
// keeps the record within one cache line although the name's dwords are unaligned.
alignas(16) uint8_t g_abyReferenceRecord[16];
// The offset after the entries only grows and is masked when used: 496 selects the last entry, and
// 512 & 0x1F0 is 0, the first again.
alignas(64) uint8_t g_abyReferenceRing[RING_BYTES + 16];
// Without this the C++ caller would go on with the test's control words and registers.
alignas(16) uint8_t g_abyFpuCaller[512];   // the caller's own state, kept by CallSiteChecked
}

// The routines below spell these out as numbers.
static_assert(SCRIPT_COMMAND_SITE == 0x00469FB0 && COMMAND_COUNTER == 0x00A447F4);
// The assembly text cannot see C++ constants, so a changed address has to stop the build here
// instead of leaving a call to the old one.
static_assert(CAMERA_CRASH_SITE == 0x00571B73 && CAMERA_OBJECT == 0x00B6F980);
// The name is read as two dwords, at 0x08 and 0x0C.
static_assert(THREAD_NAME_OFFSET == 0x08 && THREAD_IP_OFFSET == 0x14);
// Pins both ends of the results. The fields between follow in steps of 4 and must keep the order
// in which CallSiteChecked stores them.
static_assert(offsetof(SiteCall, dwEspBefore) == 16 && offsetof(SiteCall, dwEdxAfter) == 40);
// ESP is kept in memory because the site may come back with any register changed, ESP included.
static_assert(offsetof(SiteCall, dwCallerEsp) == 44);
// The mask 0x1F0 is 512 - 16, so another ring size must be a power of two and needs a new mask.
static_assert(RING_BYTES == 512 && RING_ENTRY_SIZE == 16);

// Example for BOUNDED_NAME_COPY: the bytes 41 42 00 78 are x = 0x78004241, t is 0x00800000, t - 1
// is 0x007FFFFF, and x & (t - 1) leaves 0x00004241. RunSiteLoop finds its first argument at ESP +
// 20, past four pushes and the return address. It holds the thread array in EDI and the round
// count in EBX across the calls, so a hook must preserve both. The count is tested after the
// round, so dwRounds must be at least 1: 0 would run 2^32 rounds. The syntax switch at the end
// must stay, or later assembly would be read as Intel syntax.
asm(R"(
    .intel_syntax noprefix
    .text

# The steps that the hand-written hooks share, as macros.
# RECORD_COMMAND: the thread, the counter (a plain 16-bit increment), then the opcode word: leaves
# EDX = the instruction address and EAX = the opcode word zero-extended.
    .macro RECORD_COMMAND
    mov     dword ptr [_g_abyReferenceRecord], esi
    inc     word ptr ds:[0x00A447F4]
    mov     edx, [esi + 0x14]
    movzx   eax, word ptr [edx]
    mov     word ptr [_g_abyReferenceRecord + 4], ax
    .endm

# BOUNDED_NAME_COPY: t = (x - 0x01010101) & ~x & 0x80808080 has its lowest set bit exactly at the
# first NUL of the dword x, and t has no bit where x has one. So x & (t - 1) keeps the bytes before
# the first NUL and clears the rest. Taking t - 1 over both dwords as one 64-bit number (sub, sbb)
# leaves the high t unchanged when the low dword holds a NUL, and x_hi & t_hi is then 0: the
# second dword is cleared with no test. With no NUL at all, t - 1 is all ones and all 8 bytes stay.
    .macro BOUNDED_NAME_COPY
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
    mov     dword ptr [_g_abyReferenceRecord + 6], ecx
    mov     dword ptr [_g_abyReferenceRecord + 10], edx
    .endm

# HookWithoutHistory: the plugin's hook as it was before it kept the history, written again here:
# the four steps in as few instructions as that design allows, the figure that the history's cost
# is measured against. Entered like the plugin's hook, from `mov eax, HookWithoutHistory; call eax`
# at the site.
#   in:      ESI = the running ScriptThread.
#   kept:    EBX, ESI, EDI, EBP; ESP balanced by a plain ret; no x87, MMX or SSE register.
#   changed: EAX, ECX, EDX, flags.
# Aligned to a cache line: placed across one, it measures about 0.1 ns slower.
    .globl  _HookWithoutHistory
    .p2align 6
_HookWithoutHistory:
    RECORD_COMMAND
    BOUNDED_NAME_COPY
    ret

# MinimalRingHook: the hook's steps with the history, in as few instructions as the design allows,
# the lower bound that the plugin is measured against. Same entry and registers as above. Its ring
# has 32 entries of 16 bytes (thread, instruction address, opcode word zero-extended, 0) and, after
# them, the byte offset of the next entry, kept by one add and one mask: no branch, no call.
    .globl  _MinimalRingHook
    .p2align 6
_MinimalRingHook:
    RECORD_COMMAND
    mov     ecx, dword ptr [_g_abyReferenceRing + 512]
    add     dword ptr [_g_abyReferenceRing + 512], 16
    and     ecx, 0x1F0
    mov     dword ptr [_g_abyReferenceRing + ecx], esi
    mov     dword ptr [_g_abyReferenceRing + ecx + 4], edx
    mov     dword ptr [_g_abyReferenceRing + ecx + 8], eax
    BOUNDED_NAME_COPY
    ret

# PlainCopyHook: a hook that is faster because it is wrong (the name's 8 bytes copied as they
# are, no NUL fill). The contract check must reject it; same entry and registers as above.
    .globl  _PlainCopyHook
    .p2align 4
_PlainCopyHook:
    RECORD_COMMAND
    mov     ecx, [esi + 0x08]
    mov     edx, [esi + 0x0C]
    mov     dword ptr [_g_abyReferenceRecord + 6], ecx
    mov     dword ptr [_g_abyReferenceRecord + 10], edx
    ret

# RunSiteLoop(const uint32_t* pdwThreads, uint32_t dwRounds), cdecl: dwRounds times, the site is
# called for each of the four threads in turn, as the host calls it (ESI = thread, near call).
# Keeps EBX, ESI, EDI, EBP for its C++ caller.
    .globl  _RunSiteLoop
    .p2align 4
_RunSiteLoop:
    push    ebx
    push    esi
    push    edi
    push    ebp
    mov     edi, [esp + 20]
    mov     ebx, [esp + 24]
    .p2align 4
1:
    mov     esi, [edi]
    call    0x00469FB0
    mov     esi, [edi + 4]
    call    0x00469FB0
    mov     esi, [edi + 8]
    call    0x00469FB0
    mov     esi, [edi + 12]
    call    0x00469FB0
    dec     ebx
    jnz     1b
    pop     ebp
    pop     edi
    pop     esi
    pop     ebx
    ret

# CallSiteChecked(), cdecl: one call of the site with ESI, EBX, EDI and EBP from g_siteCall and the
# x87/MMX/SSE state from g_abyFpuBefore; stores ESP before the call, the registers after it and
# the state after it. The caller's own registers and state come back whatever the site did.
    .globl  _CallSiteChecked
    .p2align 4
_CallSiteChecked:
    push    ebx
    push    esi
    push    edi
    push    ebp
    mov     dword ptr [_g_siteCall + 44], esp
    fxsave  [_g_abyFpuCaller]
    fxrstor [_g_abyFpuBefore]
    mov     esi, dword ptr [_g_siteCall]
    mov     ebx, dword ptr [_g_siteCall + 4]
    mov     edi, dword ptr [_g_siteCall + 8]
    mov     ebp, dword ptr [_g_siteCall + 12]
    mov     dword ptr [_g_siteCall + 16], esp
    call    0x00469FB0
    mov     dword ptr [_g_siteCall + 20], ebx
    mov     dword ptr [_g_siteCall + 24], esi
    mov     dword ptr [_g_siteCall + 28], edi
    mov     dword ptr [_g_siteCall + 32], ebp
    mov     dword ptr [_g_siteCall + 36], esp
    mov     dword ptr [_g_siteCall + 40], edx
    fxsave  [_g_abyFpuAfter]
    mov     esp, dword ptr [_g_siteCall + 44]
    fxrstor [_g_abyFpuCaller]
    pop     ebp
    pop     edi
    pop     esi
    pop     ebx
    ret

# CrashAtCameraSite(): faults at the camera crash site as the host does, with ESI = the camera
# object: the code there (written by the crash child) reads through EAX = 0. Never returns.
    .globl  _CrashAtCameraSite
    .p2align 4
_CrashAtCameraSite:
    mov     esi, 0x00B6F980
    xor     eax, eax
    call    0x00571B73
    ret

    .att_syntax prefix
)");
