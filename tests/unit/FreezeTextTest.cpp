// The freeze's text: the report's error line, the question box and the section's part, from facts
// set up here as the watch would take them.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "core/FaultDiagnosis.h"
#include "core/FreezeText.h"

namespace {

// Sets up two kinds of freeze by hand, a script loop and a hang outside the scripts, and compares
// the text composed from them with the expected wording. MissionLoop and HungInGame return a new
// value on each call, so a test can change its copy without affecting another. ErrorText and Part
// hide the buffers and hand back strings. The box must open with the same error line that
// ErrorText gives, so a change to that line shows up in several tests.
constexpr uint32_t INTRO = SCRIPT_THREADS_BEGIN + 2 * sizeof(ScriptThread);   // record 2 of the array

// Thread 'intro', a mission thread, looping over three commands at mission+0x431, +0x438, +0x45C.
FreezeFacts MissionLoop()
{
    FreezeFacts facts = {};
    facts.kind = FreezeKind::SCRIPT_LOOP;
    // Not a whole number of seconds, so that the cut shows: 5250 ms reads 5.2 s in the part and 5
    // seconds in the box.
    facts.dwStillMs = 5250;
    facts.loop.bFound = true;
    facts.loop.dwThread = INTRO;
    facts.loop.nCommands = 3;
    facts.loop.aCommands[0] = { INTRO, MISSION_BLOCK + 0x431, 0x0001, 0 };
    facts.loop.aCommands[1] = { INTRO, MISSION_BLOCK + 0x438, 0x00D6, 0 };
    facts.loop.aCommands[2] = { INTRO, MISSION_BLOCK + 0x45C, 0x0002, 0 };
    // The error line takes its two ends from dwFirst and dwLast, while the part lists aCommands,
    // so both must describe the same loop.
    facts.loop.dwFirst = MISSION_BLOCK + 0x431;
    facts.loop.dwLast = MISSION_BLOCK + 0x45C;
    facts.bHaveLoopThread = true;
    // Copies no terminator: the zeroed facts supply it.
    memcpy(facts.loopThread.szName, "intro", 5);
    facts.loopThread.dwBaseInstructionAddress = MISSION_BLOCK;
    facts.loopThread.bMission = 1;
    return facts;
}

FreezeFacts HungInGame()
{
    FreezeFacts facts = {};
    facts.kind = FreezeKind::HUNG_ELSEWHERE;
    facts.dwStillMs = 5000;
    // The part prints this in decimal: 0x20 becomes (32).
    facts.dwMainThreadId = 0x20;
    facts.dwEip = 0x0053E981;
    strcpy(facts.szWhere, "gta_sa.exe+0x13E981 CGame::Process+0x1");
    return facts;
}

std::string ErrorText(const FreezeFacts& facts)
{
    char sz[ERROR_DESC_SIZE];
    FreezeErrorText(sz, sizeof sz, facts);
    return sz;
}

std::string Part(const FreezeFacts& facts)
{
    char sz[4096];
    TextSink sink = EmptySink(sz, sizeof sz);
    ComposeFreezePart(sink, facts);
    return sz;
}

TEST(FreezeText, TheLoopsThreadAndItsFirstAndLastCommandInTheEditorsTerms)
{
    EXPECT_EQ(ErrorText(MissionLoop()),
              "The game froze: thread 'intro' (mission) loops without a wait, 3 commands from "
              "mission+0x431 (1073, jump -1073) to mission+0x45C (1116, jump -1116).");
}

TEST(FreezeText, ALoopOfMainScmAndOneTooLongToFind)
{
    FreezeFacts facts = MissionLoop();
    facts.loopThread.bMission = 0;
    facts.loopThread.dwBaseInstructionAddress = 0;
    // All eight bytes are written because the name still holds "intro": copying four letters alone
    // would leave "maino".
    memcpy(facts.loopThread.szName, "main\0\0\0\0", 8);
    facts.memory.bHaveMainSize = true;
    // Both offsets used below, 0x1A2B and 0x1B00, lie under this size. Places in main.scm are
    // written without the jump value that mission places carry.
    facts.memory.dwMainSize = 0x2000;
    facts.loop.nCommands = 1;
    facts.loop.dwFirst = facts.loop.dwLast = SCRIPT_SPACE + 0x1A2B;
    EXPECT_EQ(ErrorText(facts),
              "The game froze: thread 'main' (main.scm) loops without a wait, 1 command from main.scm+0x1A2B (6699) to "
              "main.scm+0x1A2B (6699).");
    // Without a found loop the text gives the range between dwFirst, kept from above, and dwLast.
    // The nCommands of 1 is still set but must not appear.
    facts.loop.bFound = false;
    facts.loop.dwLast = SCRIPT_SPACE + 0x1B00;
    EXPECT_EQ(ErrorText(facts),
              "The game froze: thread 'main' (main.scm) runs commands without a wait, a loop longer than 16 commands "
              "between main.scm+0x1A2B (6699) and main.scm+0x1B00 (6912).");
}

TEST(FreezeText, AThreadWhoseRecordCouldNotBeReadIsNamedByItsAddress)
{
    FreezeFacts facts = MissionLoop();
    // The name "intro" stays in the record, so this also proves that the flag decides whether it
    // is used.
    facts.bHaveLoopThread = false;
    // The first 43 characters end inside "without", enough to cover the address in place of the
    // name.
    EXPECT_EQ(ErrorText(facts).substr(0, 43), "The game froze: thread at 0xA8B5F0 loops wi");
}

TEST(FreezeText, TheMainThreadsPlaceWhenItHangsElsewhere)
{
    EXPECT_EQ(ErrorText(HungInGame()), "The game froze: its main thread hangs at 0x0053E981, "
                                       "gta_sa.exe+0x13E981 CGame::Process+0x1, and runs no script command.");
}

TEST(FreezeText, TheBoxAsksWithWhereTheGameStandsAndHowLong)
{
    char sz[FREEZE_BOX_SIZE];
    ComposeFreezeBox(sz, sizeof sz, MissionLoop());
    EXPECT_EQ(std::string(sz), ErrorText(MissionLoop()) +
                                   "\r\n\r\nThe game has drawn no frame and taken no window message for at least 5 seconds.\r\n\r\n"
                                   "End the game and save the report (errordump.txt and errordump.dmp)?\r\n\r\n"
                                   "Yes: end the game now and save the report.\r\n"
                                   "No: keep waiting. This box closes by itself when the game moves again.");
}

TEST(FreezeText, ThePartListsOnePassOfTheLoop)
{
    EXPECT_EQ(Part(MissionLoop()),
              "\r\nFreeze:           no frame and no window message for 5.2 s, script commands all the while\r\n"
              "                  thread 'intro' (mission) loops without a wait, one pass:\r\n"
              "                    0001 at 0x00A7AAD1 mission+0x431 (1073, jump -1073)\r\n"
              "                    00D6 at 0x00A7AAD8 mission+0x438 (1080, jump -1080)\r\n"
              "                    0002 at 0x00A7AAFC mission+0x45C (1116, jump -1116)\r\n");
    EXPECT_EQ(Part(HungInGame()),
              "\r\nFreeze:           no frame, no window message and no script command for 5.0 s\r\n"
              "                  the main thread (32) hangs at 0x0053E981, gta_sa.exe+0x13E981 CGame::Process+0x1\r\n");
}

} // namespace
