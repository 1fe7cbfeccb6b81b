// The benchmark's machine-level routines: the callers of the site, written as the host calls it,
// and the hand-written hooks it compares the plugin with. Contracts beside their definitions.
#pragma once

#include <cstdint>

#include "bench/BenchHost.h"

extern "C" {

// One checked call of the site: what goes in, and what the registers held when it came back.
// The machine code uses these offsets.
struct SiteCall {
    uint32_t dwThread;        // 0: ESI for the call
    uint32_t dwEbx;           // 4: EBX, EDI and EBP for the call
    uint32_t dwEdi;           // 8
    uint32_t dwEbp;           // 12
    uint32_t dwEspBefore;     // 16: ESP just before the call
    uint32_t dwEbxAfter;      // 20
    uint32_t dwEsiAfter;      // 24
    uint32_t dwEdiAfter;      // 28
    uint32_t dwEbpAfter;      // 32
    uint32_t dwEspAfter;      // 36
    uint32_t dwEdxAfter;      // 40: the site tail's marker, when the call came back through it
    uint32_t dwCallerEsp;     // 44: the caller's own frame, restored whatever the site did
};

extern SiteCall g_siteCall;
// x87, MMX, SSE state (FXSAVE layout): loaded before the call, saved after it.
extern uint8_t g_abyFpuBefore[512];
extern uint8_t g_abyFpuAfter[512];

// The record that the hand-written hooks keep, in the plugin's layout (offsets 0, 4, 6).
extern uint8_t g_abyReferenceRecord[16];
// The ring of MinimalRingHook: RING_BYTES of entries, then the byte offset of the next one.
extern uint8_t g_abyReferenceRing[RING_BYTES + 16];

void CallSiteChecked();
void RunSiteLoop(const uint32_t* pdwThreads, uint32_t dwRounds);
void CrashAtCameraSite();

void HookWithoutHistory();
void MinimalRingHook();
void PlainCopyHook();

}
