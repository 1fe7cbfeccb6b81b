// The report that the watcher writes when the game has ended without a report of its own: the
// report's layout, with how the game ended in place of the crash, and a section of what the shared
// record holds. Portable: it reads only the record and the facts it is handed.
#pragma once

#include <cstddef>
#include <cstdint>

#include "core/Snapshot.h"
#include "core/WatchRecord.h"

// What the watcher learnt from the system about the game's end.
struct EndFacts {
    uint32_t  dwExitCode;
    bool      bHaveTimes;
    uint64_t  qwUptimeMs;   // from the process's start to its end
    LocalTime endTime;      // bHaveOffset false: the watcher gives local time only
};

// Fills szReport (ERROR_STRING_SIZE bytes) with the report: the error line of how the game ended,
// the exit code, the registers as unknown and the last command from the record.
void ComposeEndReport(char* szReport, const WatchRecord& record, GameEnd end, const EndFacts& facts);

// The section after it (into pszBuf, nSize bytes, at least MIN_EXTENDED_SECTION_SIZE): how it ended,
// the record's build, site and history with its script locations, and what could not be known.
void ComposeEndSection(char* pszBuf, size_t nSize, const WatchRecord& record, GameEnd end, const EndFacts& facts);
