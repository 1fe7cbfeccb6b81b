// The rows of memory that the report reads and that is unreadable at the crash or changes while the
// report is made (ChangingMemoryCases.cpp of the doubles): the box, the whole file with its section
// and the dump come every time, and the process ends with the exception's code.
#include "Cases.h"
#include "ReportTexts.h"

namespace {

// Another thread flips pages that the report reads; a fault in the report would lose the box or the
// section only now and then, so the case runs several times.
#define PAGES_FLIPPING_ROW(n)                                                                                    \
    { .szName = "changing.pages_flipping_" #n,                                                                   \
      .szOutput = LOADED_THEN_COMMAND("0001"),                                                                   \
      .szReport = UNKNOWN_CRASH_AT("0x00401234", "0x00E00000") "Last Opcode: 0001 in thread 'flipping' (0xA8B5F0)\r\n" }

const Case ROWS[] = {
    { .szName = "changing.module_headers_noaccess",
      .szOutput = "PASS crash DLL loaded at its base\n"
                  LOADED_THEN_COMMAND("0001")
                  "PASS the game's and the crash DLL's first pages are PAGE_NOACCESS\n",
      .szReport = UNKNOWN_CRASH_HEAD "Last Opcode: 0001 in thread 'headers' (0xA8B5F0)\r\n" },

    // The dump line says that the slots could not be read, in place of the values.
    { .szName = "changing.param_slots_noaccess",
      .szOutput = LOADED_THEN_COMMAND("009A")
                  "PASS the parameter slots' page is PAGE_NOACCESS\n",
      .szReport = UNKNOWN_CRASH_HEAD "Last Opcode: 009A in thread 'params' (0xA8B5F0)\r\n"
                  "Opcode Param Dump\r\n"
                  "(the parameter slots at 0x00A43C78 could not be read)" },

    // The thread block's bounds span nearly the whole address space: the dump is still done while
    // the box is up, and the process ends in time after OK.
    { .szName = "changing.stack_bounds_garbage",
      .szOutput = LOADED_THEN_COMMAND("0001"),
      .szReport = UNKNOWN_CRASH_HEAD "Last Opcode: 0001 in thread 'bounds' (0xA8B5F0)\r\n" },

    PAGES_FLIPPING_ROW(1),
    PAGES_FLIPPING_ROW(2),
    PAGES_FLIPPING_ROW(3),
    PAGES_FLIPPING_ROW(4),
    PAGES_FLIPPING_ROW(5),
    PAGES_FLIPPING_ROW(6),
    PAGES_FLIPPING_ROW(7),
    PAGES_FLIPPING_ROW(8),
};

} // namespace

std::span<const Case> ChangingMemoryRows()
{
    return ROWS;
}
