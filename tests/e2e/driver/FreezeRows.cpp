// The rows of a game that freezes (doubles/FreezeCases.cpp): what the freeze box says, the report
// after Yes, and the cases where no box may come. The registers and the last opcode of a thread
// that loops stand wherever the watch found the main thread: {HEX} there.
#include <string>

#include "Cases.h"

namespace {

constexpr DWORD FREEZE_CODE = 0xE046525A;
constexpr DWORD NEVER_END_MS = 40000;   // the double's 30 s, its start and end

const std::string QUESTION =
    "\r\n\r\nThe game has drawn no frame and taken no window message for at least 5 seconds.\r\n\r\n"
    "End the game and save the report (errordump.txt and errordump.dmp)?\r\n\r\n"
    "Yes: end the game now and save the report.\r\n"
    "No: keep waiting. This box closes by itself when the game moves again.";

const std::string MISSION_LOOP = "The game froze: thread 'intro' (mission) loops without a wait, 3 commands from "
                                 "mission+0x431 (1073, jump -1073) to mission+0x45C (1116, jump -1116).";
const std::string MAIN_LOOP = "The game froze: thread 'main' (main.scm) loops without a wait, 2 commands from "
                              "main.scm+0x1A2B (6699) to main.scm+0x1A2F (6703).";
const std::string STREAMED_LOOP = "The game froze: thread 'gangs' (script.img) loops without a wait, 1 command from "
                                  "script.img 'gangs'+0x10 (16) to script.img 'gangs'+0x10 (16).";
const std::string HUNG_IN_GAME = "The game froze: its main thread hangs at 0x0040EA10, scmcrash_host_double.exe+0xEA10 "
                                 "CStreaming::LoadAllRequestedModels+0x0, and runs no script command.";
const std::string HUNG_IN_MOD = "The game froze: its main thread hangs at 0x30001000, scmcrash_crash_dll.dll+0x1000 "
                                "scmcrash_crash_dll.dll!CrashInDll+0x0, and runs no script command.";

// The report of a freeze: its error line, the main thread's registers, the last command.
std::string Report(const std::string& sError, const std::string& sEip, const std::string& sLastOpcode)
{
    return "GTA:SA Crashed, Debug Info Follows:\r\n\r\nGTA Info:\r\n\r\nError: " + sError +
           "\r\n\r\nAssembly Info:\r\n\r\nException At Address: " + sEip +
           "\r\nException Code: 0xe046525a (SCMCRASH_GAME_FROZE)\r\n\r\nRegisters:\r\n"
           "EAX: 0x{HEX}\tEBX: 0x{HEX}\r\nECX: 0x{HEX}\tEDX: 0x{HEX}\r\nESI: 0x{HEX}\tEDI: 0x{HEX}\r\n"
           "EBP: 0x{HEX}\tESP: 0x{HEX}\r\n\r\nLast Opcode: " + sLastOpcode + "\r\n";
}

const std::string BOX_MISSION = MISSION_LOOP + QUESTION;
const std::string BOX_MAIN = MAIN_LOOP + QUESTION;
const std::string BOX_STREAMED = STREAMED_LOOP + QUESTION;
const std::string BOX_GAME = HUNG_IN_GAME + QUESTION;
const std::string BOX_MOD = HUNG_IN_MOD + QUESTION;
const std::string REPORT_MISSION = Report(MISSION_LOOP, "0x{HEX}", "{HEX} in thread 'intro' (0xA8B5F0)");
const std::string REPORT_MAIN = Report(MAIN_LOOP, "0x{HEX}", "{HEX} in thread 'main' (0xA8B430)");
// Its one command is a jump, whose parameter slot the double leaves 0.
const std::string REPORT_STREAMED =
    Report(STREAMED_LOOP, "0x{HEX}", "0002 in thread 'gangs' (0xA8B7B0)") + "Opcode Param Dump\r\n0";
const std::string REPORT_GAME = Report(HUNG_IN_GAME, "0x0040EA10", "0001 in thread 'main' (0xA8B430)");
const std::string REPORT_MOD = Report(HUNG_IN_MOD, "0x30001000", "0001 in thread 'main' (0xA8B430)");

// The section's freeze part: one pass of the loop, in the editor's terms.
const char* const PART_MISSION =
    "\r\n                  thread 'intro' (mission) loops without a wait, one pass:\r\n"
    "                    00D6 at 0x00A7AAD1 mission+0x431 (1073, jump -1073)\r\n"
    "                    0038 at 0x00A7AAD5 mission+0x435 (1077, jump -1077)\r\n"
    "                    004D at 0x00A7AAFC mission+0x45C (1116, jump -1116)\r\n";

const Case ROWS[] = {
    { .szName = "frozen.mission_loop", .szReport = REPORT_MISSION.c_str(), .dwExitCode = FREEZE_CODE,
      .freezeBox = FreezeBox::YES, .szFreezeText = BOX_MISSION.c_str(), .szFileHas = PART_MISSION },
    { .szName = "frozen.main_loop", .szReport = REPORT_MAIN.c_str(), .dwExitCode = FREEZE_CODE,
      .freezeBox = FreezeBox::YES, .szFreezeText = BOX_MAIN.c_str() },
    { .szName = "frozen.streamed_loop", .szReport = REPORT_STREAMED.c_str(), .dwExitCode = FREEZE_CODE,
      .freezeBox = FreezeBox::YES, .szFreezeText = BOX_STREAMED.c_str() },
    { .szName = "frozen.hung_in_game", .szReport = REPORT_GAME.c_str(), .dwExitCode = FREEZE_CODE,
      .freezeBox = FreezeBox::YES, .szFreezeText = BOX_GAME.c_str() },
    // ... and kept as errordump-older.txt where the player ends the game.
    { .szName = "frozen.older_report_aside", .before = Before::OLD_LONGER_FILE, .szReport = REPORT_GAME.c_str(),
      .dwExitCode = FREEZE_CODE, .freezeBox = FreezeBox::YES, .szFreezeText = BOX_GAME.c_str() },
    { .szName = "frozen.hung_in_mod", .szOutput = "PASS plugin loaded\nPASS crash DLL loaded at its base\n",
      .szReport = REPORT_MOD.c_str(), .dwExitCode = FREEZE_CODE, .freezeBox = FreezeBox::YES,
      .szFreezeText = BOX_MOD.c_str() },
    { .szName = "waited.ends_by_itself", .dwExitCode = 0, .dump = Dump::NONE, .freezeBox = FreezeBox::CLOSES_BY_ITSELF,
      .szFreezeText = BOX_GAME.c_str() },
    // An older report in the folder: set aside while the player is asked, its name given back after.
    { .szName = "waited.older_report_back", .before = Before::OLD_LONGER_FILE, .dwExitCode = 0, .dump = Dump::NONE,
      .freezeBox = FreezeBox::CLOSES_BY_ITSELF, .szFreezeText = BOX_GAME.c_str() },
    { .szName = "waited.ended_from_outside", .szReport = REPORT_GAME.c_str(), .dwExitCode = 1, .dump = Dump::NONE,
      .freezeBox = FreezeBox::ENDED_FROM_OUTSIDE, .szFreezeText = BOX_GAME.c_str() },
    { .szName = "waited.no_then_again", .szReport = REPORT_GAME.c_str(), .dwExitCode = FREEZE_CODE,
      .freezeBox = FreezeBox::NO_THEN_YES, .szFreezeText = BOX_GAME.c_str() },
    { .szName = "waited.short_hang", .szOutput = "PASS plugin loaded\nPASS only the game's thread holds windows\n",
      .dwExitCode = 0, .dump = Dump::NONE },
    { .szName = "waited.debugger", .dwExitCode = 0, .dump = Dump::NONE },
    { .szName = "unfrozen.background", .dwExitCode = 0, .dump = Dump::NONE, .dwEndMs = NEVER_END_MS },
    { .szName = "unfrozen.menu", .dwExitCode = 0, .dump = Dump::NONE, .dwEndMs = NEVER_END_MS },
    { .szName = "unfrozen.loading", .dwExitCode = 0, .dump = Dump::NONE, .dwEndMs = NEVER_END_MS },
};

} // namespace

std::span<const Case> FreezeRows()
{
    return ROWS;
}
