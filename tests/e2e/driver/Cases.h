// The driver's cases: for each, which double runs it, what its folder holds first, and what the
// user must see: the double's output, the crash box's owner and text, errordump.txt, the exit code.
#pragma once

#include <windows.h>

#include <span>

#include "ExtendedChecks.h"

// The doubles of HostDouble.cpp and NoHostDouble.cpp; HOST_IN_GAME is the host double's copy in a
// game folder of its own, which its cases fill with the game's files.
enum class Program { HOST, NO_HOST, PRIVATE_SITE, HOST_IN_GAME };
enum class Before { NOTHING, OLD_LONGER_FILE, DIRECTORY, HELD_OPEN };   // what the case folder holds at the start
enum class Owner { ANY, NONE, HOST_WINDOW };                            // the owner the box must have
// Where errordump.txt must be: in the game's folder (the case's), or in the temp folder with a line
// that says so at the end of the box's text, or nowhere, with a line that says that.
enum class Saved { GAME_FOLDER, TEMP_FOLDER, NOWHERE };
// The question at a freeze: none must come; it comes and the driver answers Yes; it closes by
// itself when the game moves again; the game is ended from outside while it is up; or No, and Yes
// to the box of the next freeze.
enum class FreezeBox { NONE, YES, CLOSES_BY_ITSELF, ENDED_FROM_OUTSIDE, NO_THEN_YES };

// How long the process may take to end by itself: from OK, or, where no box comes, from the crash.
constexpr DWORD END_AFTER_OK_MS = 3000;          // the dump is done by OK: ExitProcess only
constexpr DWORD END_AFTER_DEADLINE_MS = 8000 + 1500;   // the crash path's own deadline of 8 s, and a margin
constexpr DWORD END_AFTER_REPORT_MS = 1000;   // a fault in the report's work: the report, then the end

// A row of the case table. The defaults are what most cases expect, and a row names only what
// differs from them; a row without a report expects neither a box nor errordump.txt. A report that
// holds {EIP} and {REGISTERS} takes them from the registers that the double saw raised
// (raised-context.txt), written as the report writes them.
struct Case {
    const char* szName;
    Program program = Program::HOST;
    Before before = Before::NOTHING;
    Owner owner = Owner::ANY;
    bool bSecondCrash = false;                       // a second thread crashes while the box is open
    const char* szOutput = "PASS plugin loaded\n";   // the double's PASS and FAIL lines
    const char* szReport = nullptr;                  // box text, start of errordump.txt; nullptr: no box, no file
    DWORD dwExitCode = 0xC0000005;
    Saved saved = Saved::GAME_FOLDER;
    bool bNoTempFolder = false;              // the temp folder that the case's process is given is missing
    bool bNoBox = false;                     // a lock that the box needs is held: the file without the box
    const char* szOtherReport = nullptr;     // the report that may come instead, when two crashes race
    const char* szOtherFilterMark = nullptr; // what another module's filter leaves in other-filter.txt
    Dump dump = Dump::WITH_REPORT;
    DWORD dwEndMs = END_AFTER_OK_MS;
    const char* szMovedTo = nullptr;   // the folder, in the case's, that the game made current after load:
                                       // errordump.txt and errordump.dmp must be there
    bool bOkAtOnce = false;            // OK as soon as the box is read, not once the dump is done
    DWORD dwOkAfterMs = 0;             // OK only this long after the box was read: the process must live
                                       // until then
    bool bNoSection = false;           // the report's work faults after the report: errordump.txt holds
                                       // the report alone
    FreezeBox freezeBox = FreezeBox::NONE;
    const char* szFreezeText = nullptr;  // the freeze box's text; {HEX} stands for hex digits that
                                         // vary (here and in szReport): where the thread stood
    const char* szFileHas = nullptr;     // lines that errordump.txt must hold: the freeze's part
    const char* szWatcherReport = nullptr;   // the watcher's box and errordump.txt after the game's end, which
                                             // made no report of its own; nullptr: the watcher ends silently
};

// The rows of the crash path's cases (CrashPathRows.cpp), part of AllCases.
std::span<const Case> CrashPathRows();

// The rows of memory that is unreadable or changes at the crash (ChangingMemoryRows.cpp), part of
// AllCases.
std::span<const Case> ChangingMemoryRows();

// The rows of a game that freezes (FreezeRows.cpp), part of AllCases.
std::span<const Case> FreezeRows();

// Every case of the driver, in the order they run.
std::span<const Case> AllCases();
