// The host double's cases of the script part: a script space with main.scm and a mission, the
// game's thread array with threads of main.scm, of the mission and of a streamed script, records of
// a script extender outside it, the mission's locals, the streamed-scripts table and the list of
// running threads, and commands of several threads through the real site. The driver's rows of
// the same names (driver/ScriptCases.cpp) hold the section text that these steps must give.
#include "HostCases.h"

#include <cstdio>
#include <initializer_list>

#include "HostSteps.h"

namespace {

// The game's script engine, written out here as the game has it.
constexpr uint32_t SCRIPT_SPACE     = 0x00A49960;   // main.scm's main part as loaded
constexpr uint32_t MISSION_BLOCK    = 0x00A7A6A0;   // the loaded mission
constexpr uint32_t ACTIVE_SCRIPTS   = 0x00A8B42C;   // the first running thread
constexpr uint32_t MAIN_LOADED      = 0x00A444C4;   // uint32: bytes of main.scm's main part loaded
constexpr uint32_t MISSION_RUNNING  = 0x00A444B1;   // bool
constexpr uint32_t MISSION_LOCALS   = 0x00A48960;   // the mission's 0@, 1@, ...; TIMERA, TIMERB in slots 32, 33
constexpr uint32_t STREAMED_SCRIPTS = 0x00A47B60;   // 82 entries of 32 bytes
constexpr uint32_t THREAD_ARRAY     = 0x00A8B430;   // 96 records of 0xE0 bytes
constexpr uint32_t RECORD_SIZE      = 0xE0;
constexpr uint32_t THREAD_MAIN      = THREAD_ARRAY;                     // record 0
constexpr uint32_t THREAD_GANG      = THREAD_ARRAY + 4 * RECORD_SIZE;   // record 4: 0x00A8B7B0
// In the routine that runs a thread's commands (0x00469F00 to 0x0046A000), the call of a command's
// handler through the handler table: call [0x008A6168 + eax*4], whose return address is 0x00469FF2.
constexpr uint32_t HANDLER_CALL     = 0x00469FEB;
constexpr uint32_t HANDLER_RETURN   = 0x00469FF2;

// A thread record's fields, by offset.
constexpr uint32_t NEXT = 0x00, PREVIOUS = 0x04, NAME = 0x08, BASE = 0x10, INSTRUCTION = 0x14, GOSUB = 0x18,
                   GOSUB_DEPTH = 0x38, LOCALS = 0x3C, TIMERS = 0xBC, ACTIVE = 0xC4, CONDITION = 0xC5, CLEANUP = 0xC6,
                   EXTERNAL = 0xC7, EXTERNAL_TYPE = 0xC9, WAKE_UP = 0xCC, AND_OR = 0xD0, NOT_FLAG = 0xD2,
                   DEATH_ARREST = 0xD3, MISSION = 0xDC;

// Records of a script extender, in memory of its own outside the game's image; a streamed script's
// code, in memory the game took for it.
constexpr uint32_t EXTENDER_BLOCK  = 0x06100000;
constexpr uint32_t THREAD_EXTENDER = EXTENDER_BLOCK;
constexpr uint32_t EXTENDER_CODE   = EXTENDER_BLOCK + 0x400;
constexpr uint32_t THREAD_LOOPY    = EXTENDER_BLOCK + 0x100;
constexpr uint32_t GONE_BLOCK      = 0x06200000;   // a record freed before the crash
constexpr uint32_t GANG_CODE       = 0x06300000;   // the streamed script 'gangs', 0x800 bytes

void AllocateAt(uint32_t dwAddress)
{
    if (VirtualAlloc(&At<uint8_t>(dwAddress), 0x1000, MEM_RESERVE | MEM_COMMIT, PAGE_READWRITE) != &At<uint8_t>(dwAddress))
        SetupFailed("allocate memory outside the game's image");
}

// A whole record as the game starts a thread: name (the literal holds exactly 8 bytes), script
// start (0 for main.scm), where it stands and when it wakes up; no external type; the rest zero.
template <size_t N>
void PutThread(uint32_t dwThread, const char (&name)[N], uint32_t dwBase, uint32_t dwInstruction, uint32_t dwWakeUp)
{
    static_assert(N == 9, "a name field has exactly 8 bytes");
    memset(&At<uint8_t>(dwThread), 0, RECORD_SIZE);
    memcpy(&At<char>(dwThread + NAME), name, 8);
    At<uint32_t>(dwThread + BASE) = dwBase;
    At<uint32_t>(dwThread + INSTRUCTION) = dwInstruction;
    At<uint8_t>(dwThread + ACTIVE) = 1;
    At<int8_t>(dwThread + EXTERNAL_TYPE) = -1;
    At<uint32_t>(dwThread + WAKE_UP) = dwWakeUp;
}

// A thread of the loaded mission, as the game starts a mission: its locals in the mission's array.
template <size_t N>
void PutMissionThread(uint32_t dwThread, const char (&name)[N], uint32_t dwInstruction, uint32_t dwWakeUp)
{
    PutThread(dwThread, name, MISSION_BLOCK, dwInstruction, dwWakeUp);
    At<uint8_t>(dwThread + MISSION) = 1;
    At<uint8_t>(MISSION_RUNNING) = 1;
}

// The streamed script 'gangs' of script.img: its entry 3 of the table and its thread in record 4.
void PutStreamedGangs(uint32_t dwInstruction, uint32_t dwWakeUp)
{
    AllocateAt(GANG_CODE);
    const uint32_t dwEntry = STREAMED_SCRIPTS + 3 * 32;
    At<uint32_t>(dwEntry) = GANG_CODE;
    At<uint8_t>(dwEntry + 0x04) = 1;       // users
    At<int16_t>(dwEntry + 0x06) = 7;       // main.scm's index of it
    memcpy(&At<char>(dwEntry + 0x08), "gangs", 6);
    At<int32_t>(dwEntry + 0x1C) = 0x800;   // size
    PutThread(THREAD_GANG, "gangs\0\0\0", GANG_CODE, dwInstruction, dwWakeUp);
    At<uint8_t>(THREAD_GANG + EXTERNAL) = 1;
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

// A command of a case's script: its thread, its offset in its script and its opcode.
struct Command {
    uint32_t dwThread;
    uint32_t dwInstruction;
    uint16_t wOpcode;
};

bool RunCommands(std::initializer_list<Command> commands)
{
    bool bOk = true;
    for (const Command& command : commands)
        bOk = QuietCommand(command.dwThread, command.dwInstruction, command.wOpcode) && bOk;
    return bOk;
}

// The return address of a command's handler call in the crash stack's slot dwSlot, as the game
// leaves it while a command runs, and the call before it in the game's code.
void PutHandlerReturn(uint32_t dwSlot)
{
    static const uint8_t CALL_HANDLER[] = { 0xFF, 0x14, 0x85, 0x68, 0x61, 0x8A, 0x00 };
    WriteCode(HANDLER_CALL, CALL_HANDLER, sizeof CALL_HANDLER);
    At<uint32_t>(dwSlot) = HANDLER_RETURN;
}

} // namespace

// A mission's thread 'intro', two gosubs deep, crashes after 42 commands of it, of main.scm's
// 'main' and of a script extender's 'extra'. The mission's array holds other values than the
// record of 'intro', whose own slots the game does not use for a mission.
void ScriptEngine()
{
    LoadPlugin();
    AllocateAt(EXTENDER_BLOCK);
    At<uint32_t>(MAIN_LOADED) = 0x2BF20;
    PutThread(THREAD_MAIN, "main\0\0\0\0", 0, SCRIPT_SPACE + 0x1000, 60000);
    PutThread(THREAD_EXTENDER, "extra\0\0\0", EXTENDER_CODE, EXTENDER_CODE, 0);
    PutMissionThread(THREAD_INTRO, "intro\0\0\0", MISSION_BLOCK, 61000);
    At<uint8_t>(THREAD_INTRO + CLEANUP) = 1;
    At<uint8_t>(THREAD_INTRO + DEATH_ARREST) = 1;
    At<uint8_t>(THREAD_INTRO + CONDITION) = 1;
    At<uint16_t>(THREAD_INTRO + AND_OR) = 2;
    LinkActive({ THREAD_INTRO, THREAD_EXTENDER, THREAD_MAIN }, 0);
    SetGosubs(THREAD_INTRO, { MISSION_BLOCK + 0x40, MISSION_BLOCK + 0x80, 0xDEADBEEF }, 2);
    for (uint32_t i = 0; i < 34; ++i)
        At<uint32_t>(THREAD_INTRO + LOCALS + 4 * i) = 0x0BAD0000 + i;
    const uint32_t adwLocals[] = { 42, static_cast<uint32_t>(-7), Bits(2488.5f), Bits(-0.25f), 0x7FC00000, 0xFFFFFFFF,
                                   Bits(1e10f) };
    memcpy(&At<uint32_t>(MISSION_LOCALS), adwLocals, sizeof adwLocals);
    At<uint32_t>(MISSION_LOCALS + 31 * 4) = 31;
    At<uint32_t>(MISSION_LOCALS + 32 * 4) = 1500;
    At<uint32_t>(MISSION_LOCALS + 33 * 4) = 250000;

    RunEngineCommands();
    // The command read its parameters: the thread stands 6 bytes further on.
    At<uint32_t>(THREAD_INTRO + INSTRUCTION) += 6;
    CrashUnknown();
}

// A gosub depth of 9 in a record that lies off the thread array's record boundaries, returns past
// main.scm's loaded part, a thread whose record was freed after its command, and a list of running
// threads whose last record links back to the second.
void ScriptCorrupt()
{
    constexpr uint32_t THREAD_DEEP = THREAD_ARRAY + 2 * RECORD_SIZE + 0x30;   // 0x00A8B620
    LoadPlugin();
    AllocateAt(EXTENDER_BLOCK);
    AllocateAt(GONE_BLOCK);
    At<uint32_t>(MAIN_LOADED) = 0x2400;
    PutThread(GONE_BLOCK, "gone\0\0\0\0", EXTENDER_CODE, EXTENDER_CODE, 0);
    PutThread(THREAD_LOOPY, "loopy\0\0\0", EXTENDER_CODE + 0x100, EXTENDER_CODE + 0x100, 0);
    PutThread(THREAD_MAIN, "main\0\0\0\0", 0, SCRIPT_SPACE, 0);
    PutThread(THREAD_DEEP, "deep\0\0\0\0", 0, SCRIPT_SPACE + 0x2000, 123456);
    LinkActive({ THREAD_DEEP, THREAD_MAIN, THREAD_LOOPY }, THREAD_MAIN);
    SetGosubs(THREAD_DEEP,
              { SCRIPT_SPACE + 0x2100, SCRIPT_SPACE + 0x2200, SCRIPT_SPACE + 0x2300, SCRIPT_SPACE + 0x2400,
                SCRIPT_SPACE + 0x2500, SCRIPT_SPACE + 0x2600, SCRIPT_SPACE + 0x2700, MISSION_BLOCK + 0x10 },
              9);

    bool bOk = QuietCommand(GONE_BLOCK, EXTENDER_CODE + 0x10, 0x0AB1);
    bOk = QuietCommand(THREAD_LOOPY, EXTENDER_CODE + 0x120, 0x0A8E) && bOk;
    bOk = QuietCommand(THREAD_DEEP, SCRIPT_SPACE + 0x2008, 0x0050) && bOk;
    Check(bOk, "3 commands of 3 threads ran through the site");
    if (!VirtualFree(&At<uint8_t>(GONE_BLOCK), 0, MEM_RELEASE))
        SetupFailed("free a thread's record");
    CrashUnknown();
}

// The streamed script 'gangs' crashes the game while its command 04A3 runs: the stack holds the
// return address of the handler's call; 'main' of main.scm ran before it.
void ScriptStreamed()
{
    LoadPlugin();
    At<uint32_t>(MAIN_LOADED) = 0x2BF20;
    PutThread(THREAD_MAIN, "main\0\0\0\0", 0, SCRIPT_SPACE + 0x1F40, 0);
    PutStreamedGangs(GANG_CODE + 0x120, 0);
    LinkActive({ THREAD_GANG, THREAD_MAIN }, 0);
    SetGosubs(THREAD_GANG, { GANG_CODE + 0x40 }, 1);
    Check(RunCommands({ { THREAD_MAIN, SCRIPT_SPACE + 0x1F40, 0x0001 },
                        { THREAD_GANG, GANG_CODE + 0x120, 0x00D6 },
                        { THREAD_GANG, GANG_CODE + 0x124, 0x04A3 } }),
          "3 commands of 2 threads ran through the site");
    PutHandlerReturn(0x00EFFEFC);   // 12 bytes above the crash's ESP
    CrashUnknown();
}

// A crash as a script author meets it: the mission 'intro' made a ped (009A, handle in 0@) and a
// car (00A5, handle in 1@), then points the camera at the ped of 2@, which it never made (0159);
// main.scm's 'main' and the streamed script 'gangs' ran between its commands. The game faults in
// the camera's reference to the entity, below the command's handler.
void ScriptDemo()
{
    LoadPlugin();
    At<uint32_t>(MAIN_LOADED) = 0x2BF20;
    PutThread(THREAD_MAIN, "main\0\0\0\0", 0, SCRIPT_SPACE + 0x1F40, 61250);
    PutStreamedGangs(GANG_CODE + 0x120, 61000);
    PutMissionThread(THREAD_INTRO, "intro\0\0\0", MISSION_BLOCK + 0x3F0, 0);
    At<uint8_t>(THREAD_INTRO + CLEANUP) = 1;
    At<uint8_t>(THREAD_INTRO + DEATH_ARREST) = 1;
    LinkActive({ THREAD_INTRO, THREAD_GANG, THREAD_MAIN }, 0);
    SetGosubs(THREAD_INTRO, { MISSION_BLOCK + 0x2D4 }, 1);
    const uint32_t adwLocals[] = { 2567, 7426, 0, Bits(90.0f) };
    memcpy(&At<uint32_t>(MISSION_LOCALS), adwLocals, sizeof adwLocals);
    At<uint32_t>(MISSION_LOCALS + 32 * 4) = 4350;    // TIMERA, counting since the mission began
    At<uint32_t>(MISSION_LOCALS + 33 * 4) = 12000;   // TIMERB
    Check(RunCommands({ { THREAD_MAIN, SCRIPT_SPACE + 0x1F40, 0x00D6 },    // if
                        { THREAD_MAIN, SCRIPT_SPACE + 0x1F44, 0x0256 },    // is_player_playing
                        { THREAD_GANG, GANG_CODE + 0x120, 0x00D6 },        // if
                        { THREAD_MAIN, SCRIPT_SPACE + 0x1F49, 0x004D },    // jump_if_false
                        { THREAD_GANG, GANG_CODE + 0x124, 0x0038 },        // a variable equal to a number
                        { THREAD_INTRO, MISSION_BLOCK + 0x3F0, 0x0247 },   // request_model
                        { THREAD_INTRO, MISSION_BLOCK + 0x3F5, 0x038B },   // load_requested_models
                        { THREAD_MAIN, SCRIPT_SPACE + 0x1F50, 0x0001 },    // wait
                        { THREAD_GANG, GANG_CODE + 0x12D, 0x004D },        // jump_if_false
                        { THREAD_INTRO, MISSION_BLOCK + 0x3F7, 0x009A },   // create_char, into 0@
                        { THREAD_INTRO, MISSION_BLOCK + 0x410, 0x0173 },   // set_char_heading
                        { THREAD_INTRO, MISSION_BLOCK + 0x41A, 0x00A5 },   // create_car, into 1@
                        { THREAD_INTRO, MISSION_BLOCK + 0x431, 0x0159 } }), // camera_on_ped 2@ 15 2
          "13 commands of 3 threads ran through the site");
    At<uint32_t>(THREAD_GANG + INSTRUCTION) = GANG_CODE + 0x134;   // its jump taken, it waits there
    At<uint32_t>(THREAD_INTRO + INSTRUCTION) = MISSION_BLOCK + 0x43A;   // past 0159's 9 bytes
    SetSlots(0, 15, 2, Bits(-1660.0f), Bits(13.5f));
    PutHandlerReturn(0x00EFFDDC);   // 0x2C bytes above the crash's ESP
    CrashAtCamera();
}
