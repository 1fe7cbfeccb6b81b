// Takes the snapshot of a crash, in two phases: what the report needs, which goes to disk first,
// then, once the report is in the file, everything else that the extended section shows. Every
// read of process memory is checked first, nothing comes from the heap, and each part has a bound.
// The parts of the second phase: the module list (TakeModules), the script engine
// (TakeScriptSnapshot), the stack scan (StackScan), the host code against its file (HostCodeFile),
// the address space (AddressSpace), the thrown C++ type (ThrowType) and the mods' exports
// (ExportNames).
#pragma once

#include <windows.h>

#include "core/CommandHistory.h"
#include "core/Snapshot.h"
#include "core/WatchRecord.h"
#include "host/HostContract.h"

// What the plugin keeps while the game runs, read at the crash: the hook's record of the last
// command and its ring of commands, what the plugin did at the script-command site, and the record
// it shares with its watcher.
struct HookRecords {
    const LastCommandRecord* pLastCommand;
    const CommandHistory* pHistory;
    const SiteWatch* pSiteWatch;
    WatchRecord* pWatch;   // shared with the watcher: the crash path's states go there
    uint32_t dwCodeStart;  // the hook's machine code, from its first entry up to its end: a thread
    uint32_t dwCodeEnd;    // stopped there may have written a slot of the ring only in part
};

// The words of the executable that tell the game's builds apart, each read checked.
BuildWords ReadBuildWords();

// The first bytes of the routines that run commands and their references to the handler table,
// each read checked; a jump through a pointer with the pointer's value.
void ReadCommandRoutes(CommandRoutes& routes);

// First: the registers from the crash's context, the time and the uptime, the hook's history and
// the host's parameter slots. Cheap, and safe before the box is shown.
void TakeReportFacts(CrashSnapshot& snap, const EXCEPTION_POINTERS& exceptionInfo, const HookRecords& hook);

// Then the rest, for the faulting thread's information block at dwThreadBlock: the modules first,
// which every part names addresses by, then the section's parts in their order.
void TakeSectionFacts(CrashSnapshot& snap, const EXCEPTION_POINTERS& exceptionInfo, uint32_t dwThreadBlock,
                      const HookRecords& hook);
