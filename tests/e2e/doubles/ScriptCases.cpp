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

void AllocateAt(uint32_t dwAddress, uint32_t dwSize = 0x1000)
{
    if (VirtualAlloc(&At<uint8_t>(dwAddress), dwSize, MEM_RESERVE | MEM_COMMIT, PAGE_READWRITE) != &At<uint8_t>(dwAddress))
        SetupFailed("allocate memory outside the game's image");
}

// The entity pools, as the game makes them on its heap: the globals that point at each pool's
// header (objects, a state byte per slot, the number of slots), and in one block of memory the
// headers, the state bytes and the objects. Every slot starts free, of generation 0.
constexpr uint32_t PED_POOL = 0x00B74490, VEHICLE_POOL = 0x00B74494, OBJECT_POOL = 0x00B7449C;
constexpr uint32_t POOL_BLOCK = 0x06400000, POOL_BLOCK_SIZE = 0x00400000;
struct PoolPlace {
    uint32_t dwGlobal;
    uint32_t dwStride;    // the widest class of the pool
    uint32_t dwHeader;
    uint32_t dwStates;
    uint32_t dwObjects;
};
constexpr PoolPlace PEDS     = { PED_POOL, 0x7C4, POOL_BLOCK, POOL_BLOCK + 0x1000, POOL_BLOCK + 0x100000 };
constexpr PoolPlace VEHICLES = { VEHICLE_POOL, 0xA18, POOL_BLOCK + 0x20, POOL_BLOCK + 0x2000, POOL_BLOCK + 0x2F0000 };
constexpr PoolPlace OBJECTS  = { OBJECT_POOL, 0x19C, POOL_BLOCK + 0x40, POOL_BLOCK + 0x3000, POOL_BLOCK + 0x340000 };
constexpr uint8_t SLOT_FREE = 0x80;

void PutPool(const PoolPlace& pool, uint32_t dwSlots)
{
    DWORD dwOld;
    if (!VirtualProtect(&At<uint8_t>(pool.dwGlobal), 4, PAGE_READWRITE, &dwOld))
        SetupFailed("make the pools' globals writable");
    At<uint32_t>(pool.dwGlobal) = pool.dwHeader;
    At<uint32_t>(pool.dwHeader + 0x00) = pool.dwObjects;
    At<uint32_t>(pool.dwHeader + 0x04) = pool.dwStates;
    At<int32_t>(pool.dwHeader + 0x08) = static_cast<int32_t>(dwSlots);
    At<int32_t>(pool.dwHeader + 0x0C) = 0;
    memset(&At<uint8_t>(pool.dwStates), SLOT_FREE, dwSlots);
}

// The pools with the game's own slot counts, or the ped pool raised as a limit adjuster does.
void PutPools(uint32_t dwPedSlots = 140)
{
    AllocateAt(POOL_BLOCK, POOL_BLOCK_SIZE);
    PutPool(PEDS, dwPedSlots);
    PutPool(VEHICLES, 110);
    PutPool(OBJECTS, 350);
}

// A new object in the slot takes the next generation; a deleted one frees the slot and keeps it.
// The script's handle of the object: slot << 8 | its state byte.
uint32_t CreateIn(const PoolPlace& pool, uint32_t dwSlot, uint8_t bGeneration)
{
    At<uint8_t>(pool.dwStates + dwSlot) = bGeneration;
    return dwSlot << 8 | bGeneration;
}

void DeleteIn(const PoolPlace& pool, uint32_t dwSlot)
{
    At<uint8_t>(pool.dwStates + dwSlot) |= SLOT_FREE;
}

uint32_t ObjectOf(const PoolPlace& pool, uint32_t dwSlot)
{
    return pool.dwObjects + dwSlot * pool.dwStride;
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


// main.scm of the game's folder, as the game reads it: four missions whose bytes differ, at the
// file offsets of the mission table; the game copies up to 69000 bytes from a mission's offset
// into the mission block.
constexpr uint32_t MAIN_SCM_SIZE = 0x30000;
constexpr uint32_t MISSION_TABLE = 0x00A444C8, MISSION_COUNT = 0x00A444BC, EXCLUSIVE_MISSIONS = 0x00A444B8;
constexpr uint32_t MISSION_COPY = 69000;
constexpr int32_t MISSION_OFFSETS[] = { 0x10000, 0x14000, 0x18000, 0x1C000 };

uint8_t MainScmByte(uint32_t dwOffset)
{
    return static_cast<uint8_t>(dwOffset * 13 + (dwOffset >> 8) * 7 + (dwOffset >> 16));
}

// Writes data\script\main.scm beside this program, with the mission block's bytes as the third
// mission, and the game's mission table; the mission block then holds what the game copied from
// the file. bChanged: one byte of the block differs, as after a main.scm changed since the game
// loaded it.
void WriteMainScm(bool bChanged)
{
    char szPath[MAX_PATH];
    const DWORD dwLength = GetModuleFileNameA(nullptr, szPath, sizeof szPath);
    char* pszName = dwLength != 0 && dwLength < sizeof szPath ? strrchr(szPath, '\\') : nullptr;
    if (pszName == nullptr)
        SetupFailed("find this program's folder");
    strcpy(pszName + 1, "data");
    CreateDirectoryA(szPath, nullptr);
    strcat(szPath, "\\script");
    CreateDirectoryA(szPath, nullptr);
    strcat(szPath, "\\main.scm");
    // Memory of its own, so that the double's image and heap stay as the other cases have them.
    auto* pbFile = static_cast<uint8_t*>(VirtualAlloc(nullptr, MAIN_SCM_SIZE, MEM_RESERVE | MEM_COMMIT, PAGE_READWRITE));
    if (pbFile == nullptr)
        SetupFailed("take memory for main.scm");
    for (uint32_t i = 0; i < MAIN_SCM_SIZE; ++i)
        pbFile[i] = MainScmByte(i);
    memcpy(pbFile + MISSION_OFFSETS[2], &At<uint8_t>(MISSION_BLOCK), MISSION_COPY);
    FILE* pFile = fopen(szPath, "wb");
    if (pFile == nullptr || fwrite(pbFile, 1, MAIN_SCM_SIZE, pFile) != MAIN_SCM_SIZE || fclose(pFile) != 0)
        SetupFailed("write data\\script\\main.scm");
    memcpy(&At<int32_t>(MISSION_TABLE), MISSION_OFFSETS, sizeof MISSION_OFFSETS);
    At<uint16_t>(MISSION_COUNT) = 4;
    At<int16_t>(EXCLUSIVE_MISSIONS) = 0;
    if (bChanged)
        At<uint8_t>(MISSION_BLOCK + 0x8000) ^= 0xFF;
}

// The mission's thread 'heist' runs two commands, one a gosub deep, and crashes.
void RunMissionAndCrash(bool bChanged)
{
    LoadPlugin();
    At<uint32_t>(MAIN_LOADED) = 0x2BF20;
    for (uint32_t i = 0; i < MISSION_COPY; ++i)
        At<uint8_t>(MISSION_BLOCK + i) = MainScmByte(0x5A5A + i);
    PutMissionThread(THREAD_INTRO, "heist\0\0\0", MISSION_BLOCK + 0x431, 0);
    LinkActive({ THREAD_INTRO }, 0);
    SetGosubs(THREAD_INTRO, { MISSION_BLOCK + 0x2D4 }, 1);
    Check(RunCommands({ { THREAD_INTRO, MISSION_BLOCK + 0x420, 0x0247 }, { THREAD_INTRO, MISSION_BLOCK + 0x431, 0x038B } }),
          "2 commands of 'heist' ran through the site");
    WriteMainScm(bChanged);
    CrashUnknown();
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
    // The ped in slot 10 is the seventh in it, the car in slot 29 the second: handles 2567 and 7426.
    PutPools();
    const uint32_t adwLocals[] = { CreateIn(PEDS, 10, 7), CreateIn(VEHICLES, 29, 2), 0, Bits(90.0f) };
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
    // 0159's parameters after its opcode: local 2@, then the numbers 15 and 2 as 8-bit values.
    static const uint8_t CAMERA_PARAMETERS[] = { 0x03, 0x02, 0x00, 0x04, 0x0F, 0x04, 0x02 };
    memcpy(&At<uint8_t>(MISSION_BLOCK + 0x431 + 2), CAMERA_PARAMETERS, sizeof CAMERA_PARAMETERS);
    At<uint32_t>(THREAD_INTRO + INSTRUCTION) = MISSION_BLOCK + 0x43A;   // past 0159's 9 bytes
    SetSlots(0, 15, 2, Bits(-1660.0f), Bits(13.5f));
    PutHandlerReturn(0x00EFFDDC);   // 0x2C bytes above the crash's ESP
    WriteMainScm(false);   // the mission came from the third entry of main.scm's mission table
    CrashAtCamera();
}

// A mission's thread 'heist' with a ped pool that a limit adjuster raised to 1000 slots: 0@ holds
// a live ped of slot 700, 1@ a ped's handle whose slot a newer ped took, 2@ a live car, 3@ a ped
// deleted since, 4@ a plain number. Its last command, 0173 on 3@, crashes in the game's reference
// to that entity, with registers into the ped pool (a live and a free slot), the thread array, the
// script space and two of the game's globals.
void ScriptHandles()
{
    LoadPlugin();
    At<uint32_t>(MAIN_LOADED) = 0x2BF20;
    PutPools(1000);
    const uint32_t dwLive = CreateIn(PEDS, 700, 5);
    const uint32_t dwReused = CreateIn(PEDS, 12, 7);
    DeleteIn(PEDS, 12);
    CreateIn(PEDS, 12, 8);
    const uint32_t dwCar = CreateIn(VEHICLES, 5, 1);
    const uint32_t dwDeleted = CreateIn(PEDS, 20, 3);
    DeleteIn(PEDS, 20);
    PutMissionThread(THREAD_INTRO, "heist\0\0\0", MISSION_BLOCK + 0x100, 0);
    LinkActive({ THREAD_INTRO }, 0);
    const uint32_t adwLocals[] = { dwLive, dwReused, dwCar, dwDeleted, 100000 };
    memcpy(&At<uint32_t>(MISSION_LOCALS), adwLocals, sizeof adwLocals);
    Check(RunCommands({ { THREAD_INTRO, MISSION_BLOCK + 0x100, 0x0173 } }), "1 command of 'heist' ran through the site");
    // 0173's parameters: local 3@, then the float 90.0.
    static const uint8_t HEADING_PARAMETERS[] = { 0x03, 0x03, 0x00, 0x06, 0x00, 0x00, 0xB4, 0x42 };
    memcpy(&At<uint8_t>(MISSION_BLOCK + 0x102), HEADING_PARAMETERS, sizeof HEADING_PARAMETERS);
    At<uint32_t>(THREAD_INTRO + INSTRUCTION) = MISSION_BLOCK + 0x10A;
    SetSlots(dwDeleted, Bits(90.0f), 0, 0, 0);
    // The game's code keeps the entity and the thread on the stack below the handler's frame.
    At<uint32_t>(0x00EFFDB8) = ObjectOf(PEDS, 20);
    At<uint32_t>(0x00EFFDBC) = THREAD_INTRO;
    PutHandlerReturn(0x00EFFDDC);
    Crash(Fault::WRITE_TO_NULL, { 0x00571B73, ObjectOf(PEDS, 700) + 0x14, ObjectOf(PEDS, 20), THREAD_INTRO + 0x3C,
                                  MISSION_BLOCK + 0x200, 0x00B7CD98, 0x00B6F980, 0x00EFFDE4, 0x00EFFDB0, EFLAGS_PLAIN });
}


// The mission block holds the third mission of main.scm: its number and file offsets follow.
void ScriptMissionFound()
{
    RunMissionAndCrash(false);
}

// The mission block differs from every mission of main.scm: said once, the places as they are.
void ScriptMissionChanged()
{
    RunMissionAndCrash(true);
}
