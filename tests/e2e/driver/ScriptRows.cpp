/*
 * Holds the expected results of the script cases as data, and compares a crash report's script
 * section with them. One table gives a case's program output and report; a second gives runs of
 * lines that its longer section must contain, tied to the first just by the case's name.
 * ScriptRows hands out the first table, while ScriptPartCases and ScriptPartFailures read the
 * second. Both tables are constants and the functions keep no state, so they can be called in any
 * order. The expected texts depend on one another: an address, opcode or offset changed in one
 * place usually has to change in several.
 */
#include "ScriptRows.h"

#include "ReportTexts.h"
#include "Text.h"

namespace {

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

// 'heist' of the mission loaded from the third entry of main.scm's mission table, in a game folder
// whose data\script\main.scm the double writes; then the same with one byte of the block changed.
#define MISSION_CASE(name)                                                                                     \
    { .szName = name,                                                                                          \
      .program = Program::HOST_IN_GAME,                                                                        \
      .szOutput = "PASS plugin loaded\n"                                                                       \
                  "PASS 2 commands of 'heist' ran through the site\n",                                         \
      .szReport = UNKNOWN_CRASH_REPORT("038B in thread 'heist' (0xA8B5F0)") }

// The designated initialisers must follow the order in which Case declares its fields, and a field
// left out, such as program in the first three rows, takes Case's default. Expected output ends
// its lines in LF, expected reports in CRLF. The Last Opcode of a row must agree with the newest
// history line of the same case in PARTS, where an address has eight digits: 0xA8B7B0 here is
// 0x00A8B7B0 there. That address is record 4 of the thread array: record 2 lies 0x1C0 past the
// array's start, which makes a record 0xE0 bytes, and 0x00A8B430 + 4 * 0xE0 = 0x00A8B7B0.
const Case ROWS[] = {
    { .szName = "script.engine",
      .szOutput = "PASS plugin loaded\n"
                  "PASS 42 commands of 3 threads ran through the site\n",
      .szReport = UNKNOWN_CRASH_REPORT("0129 in thread 'intro' (0xA8B5F0)") },

    { .szName = "script.corrupt",
      .szOutput = "PASS plugin loaded\n"
                  "PASS 3 commands of 3 threads ran through the site\n",
      .szReport = UNKNOWN_CRASH_REPORT("0050 in thread 'deep' (0xA8B620)") },

    { .szName = "script.streamed",
      .szOutput = "PASS plugin loaded\n"
                  "PASS 3 commands of 2 threads ran through the site\n",
      .szReport = UNKNOWN_CRASH_REPORT("04A3 in thread 'gangs' (0xA8B7B0)") },

    // The demo of scripts/demo.sh: 0159 has no parameter dump.
    { .szName = "script.demo",
      .program = Program::HOST_IN_GAME,
      .szOutput = "PASS plugin loaded\n"
                  "PASS 13 commands of 3 threads ran through the site\n",
      .szReport = CAMERA_CRASH_HEAD "Last Opcode: 0159 in thread 'intro' (0xA8B5F0)\r\n" },

    // 0173 of 'heist' on a ped deleted since, at the game's entity site; ESI is not the camera.
    { .szName = "script.handles",
      .szOutput = "PASS plugin loaded\n"
                  "PASS 1 command of 'heist' ran through the site\n",
      .szReport = ERROR_WITH("Error: Inexistant entity referenced.\r\n"
                             "Recommendation: Check all used entities exist.\r\n",
                             "0x00571B73", "0xc0000005 (EXCEPTION_ACCESS_VIOLATION)")
                  "EAX: 0x06653C04\tEBX: 0x06509B50\r\n"
                  "ECX: 0x00A8B62C\tEDX: 0x00A7A8A0\r\n"
                  "ESI: 0x00B7CD98\tEDI: 0x00B6F980\r\n"
                  "EBP: 0x00EFFDE4\tESP: 0x00EFFDB0\r\n"
                  "\r\n"
                  "Last Opcode: 0173 in thread 'heist' (0xA8B5F0)\r\n" },

    MISSION_CASE("script.mission_found"),
    MISSION_CASE("script.mission_changed"),
};

// A run of whole lines that the case's section must hold one after the other.
struct ScriptPart {
    // The szName of a row in ROWS, spelled exactly alike, since the two tables are joined by
    // comparing this text and the compiler can't catch a slip. Several parts may carry the same
    // name, and they need not be neighbours: script.engine has two parts at the top of the table
    // and a third further down. It must not be null, because it is both compared with a
    // std::string and turned into one.
    const char* szCase;
    // The exact bytes to find, with CRLF line ends and the column padding. Lines between two parts
    // of a case are not compared: script.demo stops after 3@ and resumes at 31@. The numbers
    // follow from the layout given above the table. In script.engine, k = 41 falls to 'intro' (41
    // mod 3 = 2) with opcode 0x0100 + 41 = 0x0129, at 0x200 + 0x290 = mission+0x490, which is 1168
    // in decimal; with the mission at 0x00A7A6A0 the address is 0x00A7AB30. In script.handles, a
    // handle is slot * 256 + generation: slot 700, generation 5 gives 0x2BC05, or 179205.
    const char* szLines;
};

// Command k (0 to 41) ran in 'main', 'extra' and 'intro' in turn at 0x10 * k into each one's code
// (main.scm+0x1000, the extender's 0x06100400, mission+0x200), opcode 0x0100 + k; the history
// keeps commands 10 to 41. Offsets in decimal too, and a mission's as its jumps write them.
const ScriptPart PARTS[] = {
    { "script.engine",
      "Likely culprit:   scmcrash_host_double.exe, the game's own code: it often fails on bad data from a script or mod\r\n"
      "Script command:   the crash came from elsewhere in the game, after the last one: 0129 of thread 'intro' at mission+0x490 (1168, jump -1168)\r\n"
      "Advice:           remove the mods and scripts added last, one at a time\r\n" },
    { "script.engine",
      "Script engine (offsets in hex and in decimal, as the script editor shows them; main.scm+: from the file's start; "
      "mission+: from the mission's start, jumps negated; script.img 'name'+: from its start)\r\n"
      "\r\n"
      "Script command history (the last 32 commands, oldest first; the newest is the report's Last Opcode)\r\n"
      "  Thread      Name          Instruction  Opcode  Location\r\n"
      "  0x06100000  'extra'       0x061004A0   010A    outside the script space\r\n"
      "  0x00A8B5F0  'intro'       0x00A7A950   010B    mission+0x2B0 (688, jump -688)\r\n"
      "  0x00A8B430  'main'        0x00A4AA20   010C    main.scm+0x10C0 (4288)\r\n"
      "  0x06100000  'extra'       0x061004D0   010D    outside the script space\r\n"
      "  0x00A8B5F0  'intro'       0x00A7A980   010E    mission+0x2E0 (736, jump -736)\r\n"
      "  0x00A8B430  'main'        0x00A4AA50   010F    main.scm+0x10F0 (4336)\r\n"
      "  0x06100000  'extra'       0x06100500   0110    outside the script space\r\n"
      "  0x00A8B5F0  'intro'       0x00A7A9B0   0111    mission+0x310 (784, jump -784)\r\n"
      "  0x00A8B430  'main'        0x00A4AA80   0112    main.scm+0x1120 (4384)\r\n"
      "  0x06100000  'extra'       0x06100530   0113    outside the script space\r\n"
      "  0x00A8B5F0  'intro'       0x00A7A9E0   0114    mission+0x340 (832, jump -832)\r\n"
      "  0x00A8B430  'main'        0x00A4AAB0   0115    main.scm+0x1150 (4432)\r\n"
      "  0x06100000  'extra'       0x06100560   0116    outside the script space\r\n"
      "  0x00A8B5F0  'intro'       0x00A7AA10   0117    mission+0x370 (880, jump -880)\r\n"
      "  0x00A8B430  'main'        0x00A4AAE0   0118    main.scm+0x1180 (4480)\r\n"
      "  0x06100000  'extra'       0x06100590   0119    outside the script space\r\n"
      "  0x00A8B5F0  'intro'       0x00A7AA40   011A    mission+0x3A0 (928, jump -928)\r\n"
      "  0x00A8B430  'main'        0x00A4AB10   011B    main.scm+0x11B0 (4528)\r\n"
      "  0x06100000  'extra'       0x061005C0   011C    outside the script space\r\n"
      "  0x00A8B5F0  'intro'       0x00A7AA70   011D    mission+0x3D0 (976, jump -976)\r\n"
      "  0x00A8B430  'main'        0x00A4AB40   011E    main.scm+0x11E0 (4576)\r\n"
      "  0x06100000  'extra'       0x061005F0   011F    outside the script space\r\n"
      "  0x00A8B5F0  'intro'       0x00A7AAA0   0120    mission+0x400 (1024, jump -1024)\r\n"
      "  0x00A8B430  'main'        0x00A4AB70   0121    main.scm+0x1210 (4624)\r\n"
      "  0x06100000  'extra'       0x06100620   0122    outside the script space\r\n"
      "  0x00A8B5F0  'intro'       0x00A7AAD0   0123    mission+0x430 (1072, jump -1072)\r\n"
      "  0x00A8B430  'main'        0x00A4ABA0   0124    main.scm+0x1240 (4672)\r\n"
      "  0x06100000  'extra'       0x06100650   0125    outside the script space\r\n"
      "  0x00A8B5F0  'intro'       0x00A7AB00   0126    mission+0x460 (1120, jump -1120)\r\n"
      "  0x00A8B430  'main'        0x00A4ABD0   0127    main.scm+0x1270 (4720)\r\n"
      "  0x06100000  'extra'       0x06100680   0128    outside the script space\r\n"
      "  0x00A8B5F0  'intro'       0x00A7AB30   0129    mission+0x490 (1168, jump -1168)\r\n"
      "\r\n"
      "Thread of the last command: 'intro' (0x00A8B5F0)\r\n"
      "  Kind:           mission: a thread of the loaded mission, whose offsets count from the mission's start\r\n"
      "  Record:         index 2 of the game's thread array (96 records)\r\n"
      "  Last command:   0129 at 0x00A7AB30, mission+0x490 (1168, jump -1168)\r\n"
      "  Instruction:    0x00A7AB36, mission+0x496 (1174, jump -1174), where the thread stood at the crash\r\n"
      "  Script start:   0x00A7A6A0, mission+0x0 (0, jump -0)\r\n"
      "  Gosub stack:    depth 2, newest first\r\n"
      "    2: returns to 0x00A7A720, mission+0x80 (128, jump -128)\r\n"
      "    1: returns to 0x00A7A6E0, mission+0x40 (64, jump -64)\r\n"
      "  Condition:      last result true; AND/OR state 2 (an AND in progress); NOT flag clear\r\n"
      "  External:       no (type -1)\r\n"
      "  Mission:        yes; mission clean-up yes; death/arrest check yes\r\n"
      "  Game:           a mission is running: yes\r\n"
      "  Wake-up time:   61000 ms of game time\r\n"
      "  Variables:      from the mission's array at 0x00A48960, where the game keeps a mission's (its record's copy is stale)\r\n"
      "  Entity pools:   ped (no pool yet: 0x00B74490 holds 0), vehicle (no pool yet: 0x00B74494 holds 0), "
      "object (no pool yet: 0x00B7449C holds 0); no value is read as a handle\r\n"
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
      "  Parameters:     the first 5 slots at 0x00A43C78, as the last command left them (it fills as many as it takes)\r\n"
      "  Slot      Bits              Int32  Float\r\n"
      "  0         0x00000000            0  0\r\n"
      "  1         0x00000000            0  0\r\n"
      "  2         0x00000000            0  0\r\n"
      "  3         0x00000000            0  0\r\n"
      "  4         0x00000000            0  0\r\n"
      "\r\n"
      "Running scripts (3, in the order of the list at 0x00A8B42C)\r\n"
      "  Record      Name          Instruction  Kind             Wake-up (ms)  Location\r\n"
      "  0x00A8B5F0  'intro'       0x00A7AB36   mission          61000         mission+0x496 (1174, jump -1174)\r\n"
      "  0x06100000  'extra'       0x06100680   script extender  0             outside the script space\r\n"
      "  0x00A8B430  'main'        0x00A4ABD0   main.scm         60000         main.scm+0x1270 (4720)\r\n" },

    // Records of 'gone' freed after its command; 'deep', the last, lies 0x30 bytes into record 2
    // and holds 9 gosub levels, four of them past main.scm's loaded 0x2400 bytes; the list runs
    // 'deep', 'main', 'loopy' and back to 'main'.
    { "script.corrupt",
      "Script command history (the last 3 commands, oldest first; the newest is the report's Last Opcode)\r\n"
      "  Thread      Name          Instruction  Opcode  Location\r\n"
      "  0x06200000  (unreadable)  0x06100410   0AB1    outside the script space\r\n"
      "  0x06100100  'loopy'       0x06100520   0A8E    outside the script space\r\n"
      "  0x00A8B620  'deep'        0x00A4B968   0050    main.scm+0x2008 (8200)\r\n"
      "\r\n"
      "Thread of the last command: 'deep' (0x00A8B620)\r\n"
      "  Kind:           corrupt: the record lies in the game's thread array, but not at a record's start\r\n"
      "  Record:         in the game's thread array, 0x30 bytes into record 2\r\n"
      "  Last command:   0050 at 0x00A4B968, main.scm+0x2008 (8200)\r\n"
      "  Instruction:    0x00A4B968, main.scm+0x2008 (8200), where the thread stood at the crash\r\n"
      "  Script start:   0x00000000: none, as for every thread of main.scm\r\n"
      "  Gosub stack:    depth 9: corrupt, a thread holds at most 8; its 8 slots, the last first:\r\n"
      "    8: returns to 0x00A7A6B0, mission+0x10 (16, jump -16)\r\n"
      "    7: returns to 0x00A4C060, in no loaded code (script space+0x2700, 9984)\r\n"
      "    6: returns to 0x00A4BF60, in no loaded code (script space+0x2600, 9728)\r\n"
      "    5: returns to 0x00A4BE60, in no loaded code (script space+0x2500, 9472)\r\n"
      "    4: returns to 0x00A4BD60, in no loaded code (script space+0x2400, 9216)\r\n"
      "    3: returns to 0x00A4BC60, main.scm+0x2300 (8960)\r\n"
      "    2: returns to 0x00A4BB60, main.scm+0x2200 (8704)\r\n"
      "    1: returns to 0x00A4BA60, main.scm+0x2100 (8448)\r\n"
      "  Condition:      last result false; AND/OR state 0 (none); NOT flag clear\r\n"
      "  External:       no (type -1)\r\n"
      "  Mission:        no; mission clean-up no; death/arrest check no\r\n"
      "  Game:           a mission is running: no\r\n"
      "  Wake-up time:   123456 ms of game time\r\n"
      "  Variables:      from its record\r\n"
      "  Entity pools:   ped (no pool yet: 0x00B74490 holds 0), vehicle (no pool yet: 0x00B74494 holds 0), "
      "object (no pool yet: 0x00B7449C holds 0); no value is read as a handle\r\n" },
    { "script.corrupt",
      "Running scripts (3, in the order of the list at 0x00A8B42C)\r\n"
      "  Record      Name          Instruction  Kind             Wake-up (ms)  Location\r\n"
      "  0x00A8B620  'deep'        0x00A4B968   corrupt          123456        main.scm+0x2008 (8200)\r\n"
      "  0x00A8B430  'main'        0x00A49960   main.scm         0             main.scm+0x0 (0)\r\n"
      "  0x06100100  'loopy'       0x06100520   script extender  0             outside the script space\r\n"
      "  (the list loops: the last record links back to 0x00A8B430, listed above; walked no further)\r\n" },

    // 'gangs', streamed from script.img into 0x06300000 (entry 3 of the table) and run by record 4,
    // crashes while its command 04A3 at its offset 0x124 runs: the stack holds the return address
    // of the handler's call in the game's command routine.
    { "script.streamed",
      "Likely culprit:   scmcrash_host_double.exe, the game's own code: it often fails on bad data from a script or mod\r\n"
      "Script command:   the crash came while the game ran the last one: 04A3 of thread 'gangs' at script.img 'gangs'+0x124 (292)\r\n"
      "                  (the return address 0x00469FF2 lies in the game's CRunningScript::Process+0xF2, the routine that runs a thread's commands)\r\n"
      "Advice:           check that command's parameters in the script first, then remove the mods and scripts added last, one at a time\r\n" },
    { "script.streamed",
      "  Thread      Name          Instruction  Opcode  Location\r\n"
      "  0x00A8B430  'main'        0x00A4B8A0   0001    main.scm+0x1F40 (8000)\r\n"
      "  0x00A8B7B0  'gangs'       0x06300120   00D6    script.img 'gangs'+0x120 (288)\r\n"
      "  0x00A8B7B0  'gangs'       0x06300124   04A3    script.img 'gangs'+0x124 (292)\r\n"
      "\r\n"
      "Thread of the last command: 'gangs' (0x00A8B7B0)\r\n"
      "  Kind:           script.img 'gangs': a streamed script, 2048 bytes at 0x06300000, whose offsets count from its start\r\n"
      "  Record:         index 4 of the game's thread array (96 records)\r\n"
      "  Last command:   04A3 at 0x06300124, script.img 'gangs'+0x124 (292)\r\n"
      "  Instruction:    0x06300124, script.img 'gangs'+0x124 (292), where the thread stood at the crash\r\n"
      "  Script start:   0x06300000, script.img 'gangs'+0x0 (0)\r\n"
      "  Gosub stack:    depth 1, newest first\r\n"
      "    1: returns to 0x06300040, script.img 'gangs'+0x40 (64)\r\n"
      "  Condition:      last result false; AND/OR state 0 (none); NOT flag clear\r\n"
      "  External:       yes (type -1)\r\n"
      "  Mission:        no; mission clean-up no; death/arrest check no\r\n"
      "  Game:           a mission is running: no\r\n"
      "  Wake-up time:   0 ms of game time\r\n"
      "  Variables:      from its record\r\n"
      "  Entity pools:   ped (no pool yet: 0x00B74490 holds 0), vehicle (no pool yet: 0x00B74494 holds 0), "
      "object (no pool yet: 0x00B7449C holds 0); no value is read as a handle\r\n" },
    { "script.streamed",
      "  Record      Name          Instruction  Kind             Wake-up (ms)  Location\r\n"
      "  0x00A8B7B0  'gangs'       0x06300124   script.img       0             script.img 'gangs'+0x124 (292)\r\n"
      "  0x00A8B430  'main'        0x00A4B8A0   main.scm         0             main.scm+0x1F40 (8000)\r\n" },

    // The demo: 'intro' made a ped into 0@ and a car into 1@, then pointed the camera at the ped of
    // 2@, never made (the fault at 0x00571B73 lies in CEntity::RegisterReference, 0x00571B70 in the
    // game's table of functions); the handler's call returns into the command routine, 0x00469F00
    // CRunningScript::Process in the table. The mission's TIMERA
    // counts since the mission began.
    { "script.demo",
      "Likely culprit:   scmcrash_host_double.exe, the game's own code: it often fails on bad data from a script or mod\r\n"
      "                  the fault is inside the game's CEntity::RegisterReference+0x3\r\n"
      "Script command:   the crash came while the game ran the last one: 0159 of thread 'intro' at mission+0x431 (1073, jump -1073)\r\n"
      "                  (the return address 0x00469FF2 lies in the game's CRunningScript::Process+0xF2, the routine that runs a thread's commands)\r\n"
      "Entity:           0159 got 2@ = 0 as its parameter 1: no entity (0)\r\n"
      "Advice:           check that command's parameters in the script first, then remove the mods and scripts added last, one at a time\r\n" },
    { "script.demo",
      "Script command history (the last 13 commands, oldest first; the newest is the report's Last Opcode)\r\n"
      "  Thread      Name          Instruction  Opcode  Location\r\n"
      "  0x00A8B430  'main'        0x00A4B8A0   00D6    main.scm+0x1F40 (8000)\r\n"
      "  0x00A8B430  'main'        0x00A4B8A4   0256    main.scm+0x1F44 (8004)\r\n"
      "  0x00A8B7B0  'gangs'       0x06300120   00D6    script.img 'gangs'+0x120 (288)\r\n"
      "  0x00A8B430  'main'        0x00A4B8A9   004D    main.scm+0x1F49 (8009)\r\n"
      "  0x00A8B7B0  'gangs'       0x06300124   0038    script.img 'gangs'+0x124 (292)\r\n"
      "  0x00A8B5F0  'intro'       0x00A7AA90   0247    mission+0x3F0 (1008, jump -1008)\r\n"
      "  0x00A8B5F0  'intro'       0x00A7AA95   038B    mission+0x3F5 (1013, jump -1013)\r\n"
      "  0x00A8B430  'main'        0x00A4B8B0   0001    main.scm+0x1F50 (8016)\r\n"
      "  0x00A8B7B0  'gangs'       0x0630012D   004D    script.img 'gangs'+0x12D (301)\r\n"
      "  0x00A8B5F0  'intro'       0x00A7AA97   009A    mission+0x3F7 (1015, jump -1015)\r\n"
      "  0x00A8B5F0  'intro'       0x00A7AAB0   0173    mission+0x410 (1040, jump -1040)\r\n"
      "  0x00A8B5F0  'intro'       0x00A7AABA   00A5    mission+0x41A (1050, jump -1050)\r\n"
      "  0x00A8B5F0  'intro'       0x00A7AAD1   0159    mission+0x431 (1073, jump -1073)\r\n"
      "\r\n"
      "Thread of the last command: 'intro' (0x00A8B5F0)\r\n"
      "  Kind:           mission: a thread of the loaded mission, whose offsets count from the mission's start\r\n"
      "  Record:         index 2 of the game's thread array (96 records)\r\n"
      "  Last command:   0159 at 0x00A7AAD1, mission+0x431 (1073, jump -1073)\r\n"
      "  Instruction:    0x00A7AADA, mission+0x43A (1082, jump -1082), where the thread stood at the crash\r\n"
      "  Script start:   0x00A7A6A0, mission+0x0 (0, jump -0)\r\n"
      "  Gosub stack:    depth 1, newest first\r\n"
      "    1: returns to 0x00A7A974, mission+0x2D4 (724, jump -724)\r\n"
      "  Condition:      last result false; AND/OR state 0 (none); NOT flag clear\r\n"
      "  External:       no (type -1)\r\n"
      "  Mission:        yes; mission clean-up yes; death/arrest check yes\r\n"
      "  Game:           a mission is running: yes\r\n"
      "  Wake-up time:   0 ms of game time\r\n"
      "  Variables:      from the mission's array at 0x00A48960, where the game keeps a mission's (its record's copy is stale)\r\n"
      "  Entity pools:   ped 140 slots, vehicle 110 slots, object 350 slots; each value below is read as a script handle against them\r\n"
      "  Variable  Bits              Int32  Float\r\n"
      "  0@        0x00000A07         2567  3.59713e-42   as a handle: a live ped (slot 10)\r\n"
      "  1@        0x00001D02         7426  1.0406e-41    as a handle: a live vehicle (slot 29)\r\n"
      "  2@        0x00000000            0  0             as a handle: no entity (0)\r\n"
      "  3@        0x42B40000   1119092736  90\r\n" },
    // 4@ to 31@ hold 0, as the engine case's zero slots show; 0159 took 2@, 15 and 2, and the slots
    // after them hold what the double put there.
    { "script.demo",
      "  31@       0x00000000            0  0             as a handle: no entity (0)\r\n"
      "  TIMERA    0x000010FE         4350  6.09565e-42\r\n"
      "  TIMERB    0x00002EE0        12000  1.68156e-41\r\n"
      "  Parameters:     the first 5 slots at 0x00A43C78, as the last command left them (it fills as many as it takes)\r\n"
      "  Slot      Bits              Int32  Float\r\n"
      "  0         0x00000000            0  0             as a handle: no entity (0)\r\n"
      "  1         0x0000000F           15  2.10195e-44\r\n"
      "  2         0x00000002            2  2.8026e-45\r\n"
      "  3         0xC4CF8000   -993034240  -1660\r\n"
      "  4         0x41580000   1096286208  13.5\r\n"
      "\r\n"
      "Running scripts (3, in the order of the list at 0x00A8B42C)\r\n"
      "  Record      Name          Instruction  Kind             Wake-up (ms)  Location\r\n"
      "  0x00A8B5F0  'intro'       0x00A7AADA   mission          0             mission+0x43A (1082, jump -1082)\r\n"
      "  0x00A8B7B0  'gangs'       0x06300134   script.img       61000         script.img 'gangs'+0x134 (308)\r\n"
      "  0x00A8B430  'main'        0x00A4B8B0   main.scm         61250         main.scm+0x1F50 (8016)\r\n" },
    // The camera crash's registers: the game's player infos, the camera's target field and the
    // record of 'intro'.
    { "script.demo",
      "Registers, annotated\r\n"
      "  EBX:            0x00B7CD98, CWorld::Players+0x0; scmcrash_host_double.exe+0x77CD98\r\n"
      "  ESI:            0x00B6F980, TheCamera+0x958; scmcrash_host_double.exe+0x76F980\r\n"
      "  EDI:            0x00A8B5F0, record 2, thread 'intro'; CTheScripts::ScriptsArray+0x1C0; scmcrash_host_double.exe+0x68B5F0\r\n" },

    // 'heist' with the ped pool raised to 1000 slots: 0@ the ped of slot 700 (generation 5), 1@ the
    // handle of slot 12's generation 7, which generation 8 replaced, 2@ the car of vehicle slot 5
    // (generation 1), 3@ the ped of slot 20 (generation 3), deleted, and 4@ 100000, whose low byte
    // 0xA0 no handle has. 0173 took 3@ and the float 90.0.
    // The third entry of the table, at main.scm offset 0x18000 (98304), holds the block's bytes:
    // every mission place of the section, the history's, the thread's and its gosub's, from there.
    { "script.mission_found",
      "\r\n"
      "Mission in main.scm (data\\script\\main.scm of the game's folder, read once the report was saved)\r\n"
      "  Running:        mission 2 (entry 2 of the table's 4), from main.scm @98304; its places, as the editor's labels:\r\n"
      "  mission+0x420 (1056, jump -1056)     mission 2, main.scm @99360\r\n"
      "  mission+0x431 (1073, jump -1073)     mission 2, main.scm @99377\r\n"
      "  mission+0x2D4 (724, jump -724)       mission 2, main.scm @99028\r\n" },
    { "script.mission_changed",
      "\r\n"
      "Mission in main.scm (data\\script\\main.scm of the game's folder, read once the report was saved)\r\n"
      "  Not found:      no entry of the mission table (4) holds the mission block's bytes in the file of 196608 bytes: "
      "a mission pack, or a main.scm changed since the game loaded it; the mission's places stay as above\r\n" },
    // No main.scm in the game's folder of the host double: said once.
    { "script.engine",
      "\r\n"
      "Mission in main.scm (data\\script\\main.scm of the game's folder, read once the report was saved)\r\n"
      "  Not found:      the file could not be read (error 3): the mission's places stay as above\r\n" },
    // The demo's mission: the third of its main.scm, from offset 98304.
    { "script.demo",
      "Mission in main.scm (data\\script\\main.scm of the game's folder, read once the report was saved)\r\n"
      "  Running:        mission 2 (entry 2 of the table's 4), from main.scm @98304; its places, as the editor's labels:\r\n"
      "  mission+0x3F0 (1008, jump -1008)     mission 2, main.scm @99312\r\n"
      "  mission+0x3F5 (1013, jump -1013)     mission 2, main.scm @99317\r\n"
      "  mission+0x3F7 (1015, jump -1015)     mission 2, main.scm @99319\r\n"
      "  mission+0x410 (1040, jump -1040)     mission 2, main.scm @99344\r\n"
      "  mission+0x41A (1050, jump -1050)     mission 2, main.scm @99354\r\n"
      "  mission+0x431 (1073, jump -1073)     mission 2, main.scm @99377\r\n"
      "  mission+0x43A (1082, jump -1082)     mission 2, main.scm @99386\r\n"
      "  mission+0x2D4 (724, jump -724)       mission 2, main.scm @99028\r\n" },
    { "script.handles",
      "Script command:   the crash came while the game ran the last one: 0173 of thread 'heist' at mission+0x100 (256, jump -256)\r\n"
      "                  (the return address 0x00469FF2 lies in the game's CRunningScript::Process+0xF2, the routine that runs a thread's commands)\r\n"
      "Entity:           0173 got 3@ = 5123 as its parameter 1: no live entity: ped slot 20 is free: that ped was deleted\r\n" },
    { "script.handles",
      "  Entity pools:   ped 1000 slots, vehicle 110 slots, object 350 slots; each value below is read as a script handle against them\r\n"
      "  Variable  Bits              Int32  Float\r\n"
      "  0@        0x0002BC05       179205  2.5112e-40    as a handle: a live ped (slot 700)\r\n"
      "  1@        0x00000C07         3079  4.3146e-42    as a handle: no live entity: ped slot 12 now holds a newer ped "
      "(generation 8, the handle's 7): deleted and its slot reused\r\n"
      "  2@        0x00000501         1281  1.79506e-42   as a handle: a live vehicle (slot 5)\r\n"
      "  3@        0x00001403         5123  7.17885e-42   as a handle: no live entity: ped slot 20 is free: that ped was deleted\r\n"
      "  4@        0x000186A0       100000  1.4013e-40\r\n" },
    { "script.handles",
      "  Slot      Bits              Int32  Float\r\n"
      "  0         0x00001403         5123  7.17885e-42   as a handle: no live entity: ped slot 20 is free: that ped was deleted\r\n"
      "  1         0x42B40000   1119092736  90\r\n" },
    // Objects of the ped pool at 0x06500000 (slots of 0x7C4 bytes): slot 700 at 0x06653BF0, slot 20
    // at 0x06509B50; record 2 of the thread array at 0x00A8B5F0 (the array's +0x1C0); the mission
    // block at the script space's +200000.
    { "script.handles",
      "Registers, annotated\r\n"
      "  EAX:            0x06653C04, ped pool slot 700+0x14, handle 0x2BC05, live\r\n"
      "  EBX:            0x06509B50, ped pool slot 20+0x0, slot free: a deleted ped\r\n"
      "  ECX:            0x00A8B62C, record 2+0x3C, thread 'heist'; CTheScripts::ScriptsArray+0x1FC; scmcrash_host_double.exe+0x68B62C\r\n"
      "  EDX:            0x00A7A8A0, mission+0x200 (512, jump -512); CTheScripts::ScriptSpace+0x30F40; scmcrash_host_double.exe+0x67A8A0\r\n"
      "  ESI:            0x00B7CD98, CWorld::Players+0x0; scmcrash_host_double.exe+0x77CD98\r\n"
      "  EDI:            0x00B6F980, TheCamera+0x958; scmcrash_host_double.exe+0x76F980\r\n" },
    // The deleted ped's object and the record of 'heist', 8 and 12 bytes above ESP.
    { "script.handles",
      "  0x00EFFEA0: 00000000 00000000 00000000 00000000\r\n"
      "  0x00EFFDB8  0x06509B50, ped pool slot 20+0x0, slot free: a deleted ped\r\n"
      "  0x00EFFDBC  0x00A8B5F0, record 2, thread 'heist'; CTheScripts::ScriptsArray+0x1C0\r\n"
      "\r\n" },
};

} // namespace

// Gives a view of the table and no copy. ROWS has static storage, so the span stays valid after
// the return and the caller has nothing to free; the elements are const, so a caller can't alter
// the expectations of a later case. The rows come in the order in which the table lists them.
std::span<const Case> ScriptRows()
{
    // The array converts to a span that takes its length from the array's type, so a row added to
    // or removed from ROWS needs no count changed here. This relies on ROWS being a real array at
    // namespace scope: made a local variable of this function, it would be gone by the time the
    // caller read the span.
    return ROWS;
}

// Returns one name for each part, not one for each case, so names repeat: the list begins with
// script.engine twice, then script.corrupt twice, and script.engine comes once more later. A
// caller that wants distinct names has to remove the duplicates itself, and comparing neighbours
// alone would not do it. The list matters because ScriptPartFailures gives no failure for a name
// without parts; setting these names against those of ScriptRows shows a part whose name matches
// no row.
std::vector<std::string> ScriptPartCases()
{
    // Holds std::string copies of the names, so the caller owns the result outright and can sort
    // or change it without touching the table.
    std::vector<std::string> names;
    // Goes through the table by reference and in its own order, with no filter, so the result has
    // exactly as many entries as PARTS and entry i is the name of part i. A part added to the
    // table shows up here without further work.
    for (const ScriptPart& part : PARTS)
        names.push_back(part.szCase);
    // A local returned by name is moved or built in place, so handing back the whole list doesn't
    // copy its strings a second time.
    return names;
}

// Compares the section with the parts of one case and returns messages for those it lacks. An
// empty result means that no part of that name was missing, which is also the answer for a name
// that has no parts at all, such as a misspelt one; ScriptPartCases is the way to tell the two
// apart. An empty section fails each part of the case, as no part is empty. Neither argument is
// changed or kept.
std::vector<std::string> ScriptPartFailures(const std::string& sName, const std::string& sSection)
{
    // Messages are gathered and the loop goes on after a failure, so one run shows all the missing
    // parts of a case. A part adds one message or two: script.corrupt, with its two parts, can
    // give four at most.
    std::vector<std::string> failures;
    // Each part is searched for on its own, from the start of the section. The order of a case's
    // parts in the table is therefore not tested against their order in the section, and two parts
    // may match overlapping text. What must stand in sequence, such as a heading and the rows
    // below it, has to be in the same part. The parts of a case may lie anywhere in the table, so
    // the loop can't stop once it has passed a few of them.
    for (const ScriptPart& part : PARTS) {
        // A part is passed over for either of two reasons: it belongs to another case, or the
        // section holds it. The name goes first, so the section isn't searched for other cases'
        // parts. The match is byte for byte and takes the part as a whole: one changed digit, one
        // space fewer in a column or a line slipped in between makes find return npos, and the
        // whole part counts as missing. For script.streamed the parts of script.engine end at the
        // name, and its own three go on to the search.
        if (sName != part.szCase || sSection.find(part.szLines) != std::string::npos)
            continue;
        // Reached for a missing part alone, so the copy costs nothing when the section is as
        // expected. As a std::string the text offers find, substr and size, which the steps below
        // need, and which the table's plain pointer lacks.
        const std::string sLines = part.szLines;
        // Cuts the text off before its first CRLF, so the message stays on one line even when the
        // part runs to dozens. For the first part of script.corrupt that is the heading "Script
        // command history (the last 3 commands, oldest first; the newest is the report's Last
        // Opcode)". Were there no CRLF in a part, find would give npos and substr would take the
        // whole text, so a part without a line end raises no error here.
        const std::string sFirst = sLines.substr(0, sLines.find("\r\n"));
        // Added before anything is known about where the part went wrong, so a missing part leaves
        // at least this message, even if nothing in the section resembles it. The quotes make
        // leading spaces visible, which count in the match: "  Thread      Name" is not the same
        // as "Thread      Name". The case's name is not in the text; the caller has it as sName.
        failures.push_back("the section has no run of lines from \"" + sFirst + "\"");
        // Looks for the place where the part ought to begin, to show what stands there instead.
        // The CRLF is put back so that a line which merely starts with the same words doesn't
        // match; the start of the line isn't tied down in the same way, and the first hit counts
        // if there are several. When nothing is found, the opening line itself is what differs,
        // and there is nothing to line up: the test for npos then leaves out the second message,
        // and is needed because substr throws when its start lies past the end. The excerpt has as
        // many bytes as the part, or fewer if the section ends sooner. If an actual line is one
        // character longer than expected, the excerpt loses one character at its end, so a
        // difference in the last line can be a mere result of one higher up. The expected text
        // goes to Diff first, the actual second.
        const size_t nStart = sSection.find(sFirst + "\r\n");
        if (nStart != std::string::npos)
            failures.push_back("its lines from there:\n" + Diff(sLines, sSection.substr(nStart, sLines.size())));
    }
    // The messages stand in the order of the parts in the table, and the lines of a part follow
    // straight after the message that names it. Sorting them or dropping some would break these
    // pairs, as "its lines from there" refers to the message before it.
    return failures;
}
