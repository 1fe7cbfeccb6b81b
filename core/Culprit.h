// The module to look at first, and why: the section's first lines, for a player who asks which mod
// crashed the game. Portable: chosen from the snapshot alone.
#pragma once

#include <cstdint>

#include "core/SectionText.h"

enum class CulpritReason : uint8_t {
    FAULTING_MODULE,   // the fault is in its code, and it is neither the game's nor the system's
    UNLOADED_MODULE,   // the fault is in no module, where a DLL lay that was unloaded before the crash
    PATCHED_FAULT,     // it patched the game's code where the fault is
    CALL_STACK,        // the first frame from the top that is neither the game's nor the system's
    HOST,              // none of those: the game's own code
};

struct Culprit {
    CulpritReason         reason;
    const ModuleEntry*    pModule;     // for HOST the executable's entry, nullptr when it is not listed;
                                       // nullptr for UNLOADED_MODULE
    uint32_t              dwFrame;     // for CALL_STACK the frame's return address
    const UnloadedModule* pUnloaded;   // for UNLOADED_MODULE
};

Culprit ChooseCulprit(const CrashSnapshot& snap);

// Whether the game was running the last script command at the crash: the fault address, or a likely
// return address on the stack, lies in the game's routine that runs a thread's commands.
struct CommandAtCrash {
    bool     bInCommand;
    bool     bAtFault;    // the fault address itself lies there, not only a return address
    uint32_t dwAddress;   // the address that lies there
};

CommandAtCrash FindCommandAtCrash(const CrashSnapshot& snap);

void ComposeCulprit(TextSink& sink, const CrashSnapshot& snap);
