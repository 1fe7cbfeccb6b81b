// The two places where the test doubles work below C++: calling the host's script-command site
// with chosen registers, and faulting with a chosen register set. Both routines are in
// MachineCode.cpp, the only assembly of the tests.
#pragma once

#include <cstdint>

// One call of the site: the callee-saved registers handed over, and what came back.
struct CommandProbe {
    uint32_t dwEbxIn;
    uint32_t dwEdiIn;
    uint32_t dwEbpIn;
    uint32_t dwEspBefore;    // ESP right before the call
    uint32_t dwEbxOut;
    uint32_t dwEsiOut;
    uint32_t dwEdiOut;
    uint32_t dwEbpOut;
    uint32_t dwEspOut;
};

// The register set of a crash: the routine jumps to dwEip with all of these loaded.
struct CrashRegisters {
    uint32_t dwEip;
    uint32_t dwEax;
    uint32_t dwEbx;
    uint32_t dwEcx;
    uint32_t dwEdx;
    uint32_t dwEsi;
    uint32_t dwEdi;
    uint32_t dwEbp;
    uint32_t dwEsp;          // must lie in the crash stack
    uint32_t dwEflags;
};

extern "C" {

extern CommandProbe g_probe;

// Calls dwSite with ESI = dwThread and EBX, EDI, EBP from g_probe; fills the rest of g_probe.
void RunAtSite(uint32_t dwSite, uint32_t dwThread);

// Calls dwSite with ESI = dwThread and nothing else set or checked: for threads that run commands
// beside the one that checks them. Relies on the site's contract for EBX, EDI and EBP.
void RunAtSiteQuietly(uint32_t dwSite, uint32_t dwThread);

// Game code with bytes of its own in the executable's file, for the cases that patch it: the first
// bytes of each are what a mod overwrites. HostPatchedFault, right after HostPatchedCode's six
// bytes, faults as it stands in the file (mov byte ptr [0], 0).
void HostHookedCode();
void HostPatchedCode();
void HostPatchedFault();

}

// A stack of the double's own at a fixed address inside its image, so that the ESP of a crash, and
// with it the report, is the same on every run.
struct CrashStack {
    uint32_t dwBottom;
    uint32_t dwTop;
};

// The thread's stack bounds widened to hold the crash stack too: the platform's exception dispatch
// checks the exception frames, which stay on the thread's own stack, and the crash stack against them.
void WidenStackBounds(const CrashStack& stack);

// Moves the thread onto the crash stack and jumps to regs.dwEip with every register set.
[[noreturn]] void CrashWith(const CrashRegisters& regs, const CrashStack& stack);
