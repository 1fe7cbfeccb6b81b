/*
 * Holds the expected results of the cases about the script engine, in two tables that are tied
 * together by the case name. ROWS gives what a run prints and the report it leaves; PARTS gives
 * runs of lines that the case's section must contain. ScriptRows and ScriptPartCases hand these
 * out, and ScriptPartFailures takes one case's section and searches it for each part of that name.
 * The tables are constant and the functions keep no state, so they can be called in any order. A
 * change to a case's threads or commands usually touches both tables, since they describe the same
 * run.
 */
#include "ScriptCases.h"

#include "Text.h"

namespace {

// The whole report of a crash whose address and registers are fixed, so that rows differ only in
// the last line. The argument must be a string literal, because it is joined to its neighbours at
// compile time. It writes the thread's address without leading zeros, 0xA8B5C0, where the
// section's lines have 0x00A8B5C0.
#define UNKNOWN_CRASH_REPORT(lastOpcode)                                                                         \
    "GTA:SA Crashed, Debug Info Follows:\r\n"                                                                    \
    "\r\n"                                                                                                       \
    "GTA Info:\r\n"                                                                                              \
    "\r\n"                                                                                                       \
    "Error: Unknown\r\n"                                                                                         \
    "\r\n"                                                                                                       \
    "Assembly Info:\r\n"                                                                                         \
    "\r\n"                                                                                                       \
    "Exception At Address: 0x00401234\r\n"                                                                       \
    "Exception Code: 0xc0000005 (EXCEPTION_ACCESS_VIOLATION)\r\n"                                                \
    "\r\n"                                                                                                       \
    "Registers:\r\n"                                                                                             \
    "EAX: 0x11111111\tEBX: 0x22222222\r\n"                                                                       \
    "ECX: 0x33333333\tEDX: 0x44444444\r\n"                                                                       \
    "ESI: 0x55555555\tEDI: 0x66666666\r\n"                                                                       \
    "EBP: 0x00EFFF00\tESP: 0x00EFFEF0\r\n"                                                                       \
    "\r\n"                                                                                                       \
    "Last Opcode: " lastOpcode "\r\n"

// The last opcode in each report must agree with the newest history line in PARTS. In
// script.engine, 42 commands over 3 threads make 14 each, numbered 0 to 41. The last is 41: 41
// modulo 3 is 2, which is 'intro', and its opcode is 0x0100 + 41 = 0x0129. Its offset is 0x200 +
// 0x10 * 41 = 0x490, the mission+0x490 of the last history line. In script.corrupt the third and
// last command is 0050 in 'deep'. Changing the number of commands therefore moves the opcode, the
// thread and the offset together.
const Case ROWS[] = {
    { .szName = "script.engine",
      .szOutput = "PASS plugin loaded\n"
                  "PASS 42 commands of 3 threads ran through the site\n",
      .szReport = UNKNOWN_CRASH_REPORT("0129 in thread 'intro' (0xA8B5C0)") },

    { .szName = "script.corrupt",
      .szOutput = "PASS plugin loaded\n"
                  "PASS 3 commands of 3 threads ran through the site\n",
      .szReport = UNKNOWN_CRASH_REPORT("0050 in thread 'deep' (0xA8B5C0)") },
};

// A run of whole lines that the case's section must hold one after the other.
struct ScriptPart {
    // Must equal the szName of a row exactly. A name that matches no row raises no failure here,
    // as ScriptPartFailures just passes over the part. Several parts may share a name:
    // script.corrupt has two, one that ends at the wake-up time and one that starts at the running
    // scripts, so whatever the section holds between them is not compared.
    const char* szCase;
    // Searched for as one piece, so an extra, missing or changed line anywhere inside it makes the
    // part fail. Each line, the last one too, ends in "\r\n", which stops a longer last line from
    // matching. The addresses and offsets must fit each other: main.scm starts at 0x00A49960 and
    // the mission at 0x00A7A6A0, so 0x00A4B968 is main.scm+0x2008 and 0x00A7AB30 is mission+0x490.
    // A variable's three columns show the same 32 bits: 0xBE800000 is -1098907648 as an integer
    // and -0.25 as a float.
    const char* szLines;
};

// Command k (0 to 41) ran in 'main', 'extra' and 'intro' in turn at 0x10 * k into each one's code
// (main.scm+0x1000, the extender's 0x06100400, mission+0x200), opcode 0x0100 + k; the history
// keeps commands 10 to 41.
const ScriptPart PARTS[] = {
    { "script.engine",
      "Script engine (offsets in hex and in decimal, as the script editor shows them; main.scm+: from the file's start; "
        "mission+: from the mission's start, jumps negated; script.img 'name'+: from its start)\r\n"
      "\r\n"
      "Script command history (the last 32 commands, oldest first; the newest is the report's Last Opcode)\r\n"
      "  Thread      Name          Instruction  Opcode  Location\r\n"
      "  0x06100000  'extra'       0x061004A0   010A    outside the script space\r\n"
      "  0x00A8B5C0  'intro'       0x00A7A950   010B    mission+0x2B0\r\n"
      "  0x00A8B430  'main'        0x00A4AA20   010C    main.scm+0x10C0\r\n"
      "  0x06100000  'extra'       0x061004D0   010D    outside the script space\r\n"
      "  0x00A8B5C0  'intro'       0x00A7A980   010E    mission+0x2E0\r\n"
      "  0x00A8B430  'main'        0x00A4AA50   010F    main.scm+0x10F0\r\n"
      "  0x06100000  'extra'       0x06100500   0110    outside the script space\r\n"
      "  0x00A8B5C0  'intro'       0x00A7A9B0   0111    mission+0x310\r\n"
      "  0x00A8B430  'main'        0x00A4AA80   0112    main.scm+0x1120\r\n"
      "  0x06100000  'extra'       0x06100530   0113    outside the script space\r\n"
      "  0x00A8B5C0  'intro'       0x00A7A9E0   0114    mission+0x340\r\n"
      "  0x00A8B430  'main'        0x00A4AAB0   0115    main.scm+0x1150\r\n"
      "  0x06100000  'extra'       0x06100560   0116    outside the script space\r\n"
      "  0x00A8B5C0  'intro'       0x00A7AA10   0117    mission+0x370\r\n"
      "  0x00A8B430  'main'        0x00A4AAE0   0118    main.scm+0x1180\r\n"
      "  0x06100000  'extra'       0x06100590   0119    outside the script space\r\n"
      "  0x00A8B5C0  'intro'       0x00A7AA40   011A    mission+0x3A0\r\n"
      "  0x00A8B430  'main'        0x00A4AB10   011B    main.scm+0x11B0\r\n"
      "  0x06100000  'extra'       0x061005C0   011C    outside the script space\r\n"
      "  0x00A8B5C0  'intro'       0x00A7AA70   011D    mission+0x3D0\r\n"
      "  0x00A8B430  'main'        0x00A4AB40   011E    main.scm+0x11E0\r\n"
      "  0x06100000  'extra'       0x061005F0   011F    outside the script space\r\n"
      "  0x00A8B5C0  'intro'       0x00A7AAA0   0120    mission+0x400\r\n"
      "  0x00A8B430  'main'        0x00A4AB70   0121    main.scm+0x1210\r\n"
      "  0x06100000  'extra'       0x06100620   0122    outside the script space\r\n"
      "  0x00A8B5C0  'intro'       0x00A7AAD0   0123    mission+0x430\r\n"
      "  0x00A8B430  'main'        0x00A4ABA0   0124    main.scm+0x1240\r\n"
      "  0x06100000  'extra'       0x06100650   0125    outside the script space\r\n"
      "  0x00A8B5C0  'intro'       0x00A7AB00   0126    mission+0x460\r\n"
      "  0x00A8B430  'main'        0x00A4ABD0   0127    main.scm+0x1270\r\n"
      "  0x06100000  'extra'       0x06100680   0128    outside the script space\r\n"
      "  0x00A8B5C0  'intro'       0x00A7AB30   0129    mission+0x490\r\n"
      "\r\n"
      "Thread of the last command: 'intro' (0x00A8B5C0)\r\n"
      "  Last command:   0129 at 0x00A7AB30, mission+0x490\r\n"
      "  Instruction:    0x00A7AB36, mission+0x496 (where the thread stood at the crash)\r\n"
      "  Script start:   0x00A7A6A0, mission+0x0\r\n"
      "  Gosub stack:    depth 2, newest first\r\n"
      "    2: returns to 0x00A7A720, mission+0x80\r\n"
      "    1: returns to 0x00A7A6E0, mission+0x40\r\n"
      "  Mission:        yes\r\n"
      "  Wake-up time:   61000 ms of game time\r\n"
      "  Variable  Bits              Int32  Float\r\n"
      "  0@        0x0000002A           42  5.88545e-44\r\n"
      "  1@        0xFFFFFFF9           -7  -nan\r\n"
      "  2@        0x451B8800   1159432192  2488.5\r\n"
      "  3@        0xBE800000  -1098907648  -0.25\r\n"
      "  4@        0x7FC00000   2143289344  nan\r\n"
      "  5@        0xFFFFFFFF           -1  -nan\r\n"
      "  6@        0x501502F9   1343554297  1e+10\r\n"
      "  7@        0x00000000            0  0\r\n"
      "  8@        0x00000000            0  0\r\n"
      "  9@        0x00000000            0  0\r\n"
      "  10@       0x00000000            0  0\r\n"
      "  11@       0x00000000            0  0\r\n"
      "  12@       0x00000000            0  0\r\n"
      "  13@       0x00000000            0  0\r\n"
      "  14@       0x00000000            0  0\r\n"
      "  15@       0x00000000            0  0\r\n"
      "  16@       0x00000000            0  0\r\n"
      "  17@       0x00000000            0  0\r\n"
      "  18@       0x00000000            0  0\r\n"
      "  19@       0x00000000            0  0\r\n"
      "  20@       0x00000000            0  0\r\n"
      "  21@       0x00000000            0  0\r\n"
      "  22@       0x00000000            0  0\r\n"
      "  23@       0x00000000            0  0\r\n"
      "  24@       0x00000000            0  0\r\n"
      "  25@       0x00000000            0  0\r\n"
      "  26@       0x00000000            0  0\r\n"
      "  27@       0x00000000            0  0\r\n"
      "  28@       0x00000000            0  0\r\n"
      "  29@       0x00000000            0  0\r\n"
      "  30@       0x00000000            0  0\r\n"
      "  31@       0x0000001F           31  4.34403e-44\r\n"
      "  TIMERA    0x000005DC         1500  2.10195e-42\r\n"
      "  TIMERB    0x0003D090       250000  3.50325e-40\r\n"
      "\r\n"
      "Running scripts (3, in the order of the list at 0x00A8B42C)\r\n"
      "  Record      Name          Instruction  Location                  Record in          Mission  Wake-up (ms)\r\n"
      "  0x00A8B5C0  'intro'       0x00A7AB36   mission+0x496             the thread area    yes      61000\r\n"
      "  0x06100000  'extra'       0x06100680   outside the script space  script extender    no       0\r\n"
      "  0x00A8B430  'main'        0x00A4ABD0   main.scm+0x1270           the thread area    no       60000\r\n" },

    // Records of 'gone' freed after its command; 'deep', the last, holds 9 gosub levels; the list
    // runs 'deep', 'main', 'loopy' and back to 'main'.
    { "script.corrupt",
      "Script command history (the last 3 commands, oldest first; the newest is the report's Last Opcode)\r\n"
      "  Thread      Name          Instruction  Opcode  Location\r\n"
      "  0x06200000  (unreadable)  0x06100410   0AB1    outside the script space\r\n"
      "  0x06100100  'loopy'       0x06100520   0A8E    outside the script space\r\n"
      "  0x00A8B5C0  'deep'        0x00A4B968   0050    main.scm+0x2008\r\n"
      "\r\n"
      "Thread of the last command: 'deep' (0x00A8B5C0)\r\n"
      "  Last command:   0050 at 0x00A4B968, main.scm+0x2008\r\n"
      "  Instruction:    0x00A4B968, main.scm+0x2008 (where the thread stood at the crash)\r\n"
      "  Script start:   0x00A4B960, main.scm+0x2000\r\n"
      "  Gosub stack:    depth 9: corrupt, a thread holds at most 8; its 8 slots, the last first:\r\n"
      "    8: returns to 0x00A7A6B0, mission+0x10\r\n"
      "    7: returns to 0x00A4C060, main.scm+0x2700\r\n"
      "    6: returns to 0x00A4BF60, main.scm+0x2600\r\n"
      "    5: returns to 0x00A4BE60, main.scm+0x2500\r\n"
      "    4: returns to 0x00A4BD60, main.scm+0x2400\r\n"
      "    3: returns to 0x00A4BC60, main.scm+0x2300\r\n"
      "    2: returns to 0x00A4BB60, main.scm+0x2200\r\n"
      "    1: returns to 0x00A4BA60, main.scm+0x2100\r\n"
      "  Mission:        no\r\n"
      "  Wake-up time:   123456 ms of game time\r\n" },
    { "script.corrupt",
      "Running scripts (3, in the order of the list at 0x00A8B42C)\r\n"
      "  Record      Name          Instruction  Location                  Record in          Mission  Wake-up (ms)\r\n"
      "  0x00A8B5C0  'deep'        0x00A4B968   main.scm+0x2008           the thread area    no       123456\r\n"
      "  0x00A8B430  'main'        0x00A49960   main.scm+0x0              the thread area    no       0\r\n"
      "  0x06100100  'loopy'       0x06100520   outside the script space  script extender    no       0\r\n"
      "  (the list loops: the last record links back to 0x00A8B430, listed above; walked no further)\r\n" },
};

} // namespace

// The span points into the static table, so it stays valid for the whole run and nobody has to
// free it.
std::span<const Case> ScriptRows()
{
    return ROWS;
}

std::vector<std::string> ScriptPartCases()
{
    std::vector<std::string> names;
    for (const ScriptPart& part : PARTS)
        names.push_back(part.szCase);
    return names;
}

// Returns one message for each part that is not found, followed by a second with the differences
// when the part's first line is there. An empty result means that all the parts of this case were
// found, or that the case has none. Each search begins at the section's start, so the order of the
// parts among themselves is not checked.
std::vector<std::string> ScriptPartFailures(const std::string& sName, const std::string& sSection)
{
    std::vector<std::string> failures;
    for (const ScriptPart& part : PARTS) {
        // Parts of other cases and parts found complete are both done with here; what follows
        // deals only with a mismatch.
        if (sName != part.szCase || sSection.find(part.szLines) != std::string::npos)
            continue;
        const std::string sLines = part.szLines;
        // The first line serves as the part's title in the message and as the anchor for the
        // comparison below.
        const std::string sFirst = sLines.substr(0, sLines.find("\r\n"));
        failures.push_back("the section has no run of lines from \"" + sFirst + "\"");
        // Finds where the run should have begun, so that the differences start at the first line
        // and not at the top of the section. The piece compared is as long as the expected text,
        // or shorter where the section ends before that. When the first line itself is wrong there
        // is nothing to line up, and the message above stands alone.
        const size_t nStart = sSection.find(sFirst + "\r\n");
        if (nStart != std::string::npos)
            failures.push_back("its lines from there:\n" + Diff(sLines, sSection.substr(nStart, sLines.size())));
    }
    return failures;
}
