// The host double's cases of the script part: a script space with the main script and a mission,
// thread records in the thread area and outside it, the list of running threads from ACTIVE_SCRIPTS,
// and commands of several threads through the real site. The driver's rows of the same names
// (driver/ScriptCases.cpp) hold the section text that these steps must give.
#include "HostCases.h"

#include <cstdio>
#include <initializer_list>

#include "HostSteps.h"

namespace {

// The game's script engine, written out here as the game has it.
constexpr uint32_t SCRIPT_SPACE   = 0x00A49960;   // main.scm as loaded
constexpr uint32_t MISSION_BLOCK  = 0x00A7A6A0;   // the loaded mission
constexpr uint32_t ACTIVE_SCRIPTS = 0x00A8B42C;   // the first running thread
constexpr uint32_t THREAD_MAIN    = 0x00A8B430;   // the thread area's first record

// A thread record's fields, by offset.
constexpr uint32_t NEXT = 0x00, PREVIOUS = 0x04, NAME = 0x08, BASE = 0x10, INSTRUCTION = 0x14, GOSUB = 0x18,
                   GOSUB_DEPTH = 0x38, LOCALS = 0x3C, TIMERS = 0xBC, ACTIVE = 0xC4, WAKE_UP = 0xCC, MISSION = 0xDC;
constexpr uint32_t RECORD_SIZE = 0xE0;

// Records of a script extender, in memory of its own outside the game's image.
constexpr uint32_t EXTENDER_BLOCK  = 0x06100000;
constexpr uint32_t THREAD_EXTENDER = EXTENDER_BLOCK;
constexpr uint32_t EXTENDER_CODE   = EXTENDER_BLOCK + 0x400;
constexpr uint32_t THREAD_LOOPY    = EXTENDER_BLOCK + 0x100;
constexpr uint32_t GONE_BLOCK      = 0x06200000;   // a record freed before the crash

void AllocateAt(uint32_t dwAddress)
{
    if (VirtualAlloc(&At<uint8_t>(dwAddress), 0x1000, MEM_RESERVE | MEM_COMMIT, PAGE_READWRITE) != &At<uint8_t>(dwAddress))
        SetupFailed("allocate a script extender's memory");
}

// A whole record: name (the literal holds exactly 8 bytes), the script's start, where it stands,
// whether it is a mission's thread and when it wakes up; the rest zero.
template <size_t N>
void PutThread(uint32_t dwThread, const char (&name)[N], uint32_t dwBase, bool bMission, uint32_t dwWakeUp)
{
    static_assert(N == 9, "a name field has exactly 8 bytes");
    memset(&At<uint8_t>(dwThread), 0, RECORD_SIZE);
    memcpy(&At<char>(dwThread + NAME), name, 8);
    At<uint32_t>(dwThread + BASE) = dwBase;
    At<uint32_t>(dwThread + INSTRUCTION) = dwBase;
    At<uint8_t>(dwThread + ACTIVE) = 1;
    At<uint32_t>(dwThread + WAKE_UP) = dwWakeUp;
    At<uint8_t>(dwThread + MISSION) = bMission ? 1 : 0;
}

// The running threads in this order, linked both ways from ACTIVE_SCRIPTS; dwLastNext ends the list.
void LinkActive(std::initializer_list<uint32_t> threads, uint32_t dwLastNext)
{
    At<uint32_t>(ACTIVE_SCRIPTS) = *threads.begin();
    uint32_t dwPrevious = 0;
    for (const uint32_t* p = threads.begin(); p != threads.end(); ++p) {
        At<uint32_t>(*p + PREVIOUS) = dwPrevious;
        At<uint32_t>(*p + NEXT) = p + 1 != threads.end() ? p[1] : dwLastNext;
        dwPrevious = *p;
    }
}

void SetGosubs(uint32_t dwThread, std::initializer_list<uint32_t> returns, uint16_t wDepth)
{
    uint32_t dwSlot = dwThread + GOSUB;
    for (uint32_t dwReturn : returns) {
        At<uint32_t>(dwSlot) = dwReturn;
        dwSlot += 4;
    }
    At<uint16_t>(dwThread + GOSUB_DEPTH) = wDepth;
}

// One command at dwInstruction: the thread stands there, the opcode word lies there, and the site
// is called with ESI = thread, as the game calls it. Quiet: the hook cases check each call.
bool QuietCommand(uint32_t dwThread, uint32_t dwInstruction, uint16_t wOpcode)
{
    At<uint32_t>(dwThread + INSTRUCTION) = dwInstruction;
    At<uint16_t>(dwInstruction) = wOpcode;
    RunAtSite(SCRIPT_COMMAND_SITE, dwThread);
    return g_probe.dwEsiOut == dwThread;
}

// Where command k of the engine case runs: threads 'main', 'extra' and 'intro' in turn, each
// 0x10 bytes further into its script, with opcode 0x0100 + k.
struct Turn {
    uint32_t dwThread;
    uint32_t dwCode;
};
const Turn ENGINE_TURNS[3] = {
    { THREAD_MAIN, SCRIPT_SPACE + 0x1000 },
    { THREAD_EXTENDER, EXTENDER_CODE },
    { THREAD_INTRO, MISSION_BLOCK + 0x200 },
};
constexpr uint32_t ENGINE_COMMANDS = 42;   // more than the 32 that the history keeps

void RunEngineCommands()
{
    const uint16_t wCounter = At<uint16_t>(COMMAND_COUNTER);
    bool bOk = true;
    for (uint32_t k = 0; k < ENGINE_COMMANDS; ++k) {
        const Turn& turn = ENGINE_TURNS[k % 3];
        bOk = QuietCommand(turn.dwThread, turn.dwCode + 0x10 * k, static_cast<uint16_t>(0x0100 + k)) && bOk;
    }
    bOk = bOk && At<uint16_t>(COMMAND_COUNTER) == static_cast<uint16_t>(wCounter + ENGINE_COMMANDS);
    Check(bOk, "42 commands of 3 threads ran through the site");
}

} // namespace

// A mission's thread 'intro', two gosubs deep, crashes after 42 commands of it, of the main
// script's 'main' and of a script extender's 'extra'.
void ScriptEngine()
{
    LoadPlugin();
    AllocateAt(EXTENDER_BLOCK);
    PutThread(THREAD_MAIN, "main\0\0\0\0", SCRIPT_SPACE, false, 60000);
    PutThread(THREAD_EXTENDER, "extra\0\0\0", EXTENDER_CODE, false, 0);
    PutThread(THREAD_INTRO, "intro\0\0\0", MISSION_BLOCK, true, 61000);
    LinkActive({ THREAD_INTRO, THREAD_EXTENDER, THREAD_MAIN }, 0);
    SetGosubs(THREAD_INTRO, { MISSION_BLOCK + 0x40, MISSION_BLOCK + 0x80, 0xDEADBEEF }, 2);
    const uint32_t adwLocals[] = { 42, static_cast<uint32_t>(-7), Bits(2488.5f), Bits(-0.25f), 0x7FC00000, 0xFFFFFFFF,
                                   Bits(1e10f) };
    memcpy(&At<uint32_t>(THREAD_INTRO + LOCALS), adwLocals, sizeof adwLocals);
    At<uint32_t>(THREAD_INTRO + LOCALS + 31 * 4) = 31;
    At<uint32_t>(THREAD_INTRO + TIMERS) = 1500;
    At<uint32_t>(THREAD_INTRO + TIMERS + 4) = 250000;

    RunEngineCommands();
    // The command read its parameters: the thread stands 6 bytes further on.
    At<uint32_t>(THREAD_INTRO + INSTRUCTION) += 6;
    CrashUnknown();
}

// A gosub depth of 9, a thread whose record was freed after its command, and a list of running
// threads whose last record links back to the second.
void ScriptCorrupt()
{
    LoadPlugin();
    AllocateAt(EXTENDER_BLOCK);
    AllocateAt(GONE_BLOCK);
    PutThread(GONE_BLOCK, "gone\0\0\0\0", EXTENDER_CODE, false, 0);
    PutThread(THREAD_LOOPY, "loopy\0\0\0", EXTENDER_CODE + 0x100, false, 0);
    PutThread(THREAD_MAIN, "main\0\0\0\0", SCRIPT_SPACE, false, 0);
    PutThread(THREAD_INTRO, "deep\0\0\0\0", SCRIPT_SPACE + 0x2000, false, 123456);
    LinkActive({ THREAD_INTRO, THREAD_MAIN, THREAD_LOOPY }, THREAD_MAIN);
    SetGosubs(THREAD_INTRO,
              { SCRIPT_SPACE + 0x2100, SCRIPT_SPACE + 0x2200, SCRIPT_SPACE + 0x2300, SCRIPT_SPACE + 0x2400,
                SCRIPT_SPACE + 0x2500, SCRIPT_SPACE + 0x2600, SCRIPT_SPACE + 0x2700, MISSION_BLOCK + 0x10 },
              9);

    bool bOk = QuietCommand(GONE_BLOCK, EXTENDER_CODE + 0x10, 0x0AB1);
    bOk = QuietCommand(THREAD_LOOPY, EXTENDER_CODE + 0x120, 0x0A8E) && bOk;
    bOk = QuietCommand(THREAD_INTRO, SCRIPT_SPACE + 0x2008, 0x0050) && bOk;
    Check(bOk, "3 commands of 3 threads ran through the site");
    if (!VirtualFree(&At<uint8_t>(GONE_BLOCK), 0, MEM_RELEASE))
        SetupFailed("free a thread's record");
    CrashUnknown();
}
