// The fixed facts of the one host build that scmcrash serves: absolute addresses, the script space,
// the script-thread record and the last-command record that the hook keeps. They hold for that
// build only; one word of the executable's image tells whether it is the one (below).
#pragma once

#include <cstddef>
#include <cstdint>

constexpr uint32_t SCRIPT_COMMAND_SITE  = 0x00469FB0; // the command counter's increment, inside SCRIPT_PROCESS's loop
constexpr uint32_t SCRIPT_PROCESS       = 0x00469F00; // the routine that runs one thread's commands in a loop
constexpr uint32_t SCRIPT_PROCESS_END   = 0x0046A000; // the next routine's start (the script engine's own loop), excluded
constexpr uint32_t SCRIPT_ONE_COMMAND   = 0x00469EB0; // runs one command, with an increment of the counter of its own: not the site's
constexpr uint32_t HANDLER_TABLE        = 0x008A6168; // the command handlers, one per block of 100 opcodes
constexpr uint32_t PROCESS_HANDLER_REF  = 0x00469FEE; // SCRIPT_PROCESS's reference to HANDLER_TABLE, after the site
constexpr uint32_t ONE_COMMAND_HANDLER_REF = 0x00469EF0; // SCRIPT_ONE_COMMAND's reference to HANDLER_TABLE
constexpr uint32_t COMMAND_COUNTER      = 0x00A447F4; // unsigned 16-bit count of script commands
constexpr uint32_t SCRIPT_PARAMS        = 0x00A43C78; // 32-bit parameter slots, slot n at +4n
constexpr uint32_t SCRIPT_THREADS_BEGIN = 0x00A8B430; // the thread array's first record (the diagnosis's test of ECX takes it strictly above)
constexpr uint32_t SCRIPT_THREADS_END   = 0x00A90830; // the first byte after the array's last record (excluded)
constexpr uint32_t ACTIVE_SCRIPTS       = 0x00A8B42C; // holds the host address of the first running thread, 0 for none
constexpr uint32_t SCRIPT_SPACE         = 0x00A49960; // the loaded scripts: the main script, then the mission block
constexpr uint32_t MISSION_BLOCK        = 0x00A7A6A0; // the one mission script loaded at a time
constexpr uint32_t MAIN_SCRIPT_LOADED   = 0x00A444C4; // uint32: bytes of main.scm's main part loaded at SCRIPT_SPACE
constexpr uint32_t MISSION_RUNNING      = 0x00A444B1; // bool: a mission script is running
constexpr uint32_t MISSION_LOCALS       = 0x00A48960; // the running mission's locals: 32-bit slots, 0@ at slot 0
constexpr uint32_t STREAMED_SCRIPTS     = 0x00A47B60; // the streamed scripts of script.img, STREAMED_SCRIPT_COUNT entries
constexpr uint32_t MISSION_TABLE        = 0x00A444C8; // int32 each: the main.scm file offset of each mission
constexpr uint32_t MISSION_COUNT        = 0x00A444BC; // uint16: entries of MISSION_TABLE in use
constexpr uint32_t EXCLUSIVE_MISSIONS   = 0x00A444B8; // int16: above 0, a mission's number n uses entry 0xFFFF - n
constexpr uint32_t MODEL_INFO_TABLE     = 0x00A9B0C8; // 32-bit model-information pointers by model ID
constexpr uint32_t CAMERA_OBJECT        = 0x00B6F980; // the camera's target entity (the camera at 0x00B6F028, + 0x958)

// The entity pools: each address holds a pointer to a pool header (PoolHeader). Script handles name
// the objects of the ped, vehicle and object pools; buildings have none.
constexpr uint32_t PED_POOL             = 0x00B74490;
constexpr uint32_t VEHICLE_POOL         = 0x00B74494;
constexpr uint32_t OBJECT_POOL          = 0x00B7449C;
constexpr uint32_t PED_STRIDE           = 0x7C4;      // bytes per slot: the widest ped class
constexpr uint32_t VEHICLE_STRIDE       = 0xA18;      // the widest vehicle class
constexpr uint32_t OBJECT_STRIDE        = 0x19C;      // the widest object class
constexpr uint8_t  POOL_SLOT_FREE       = 0x80;       // bit of a slot's state byte; bits 0..6 are its generation
constexpr uint8_t  POOL_GENERATION_MASK = 0x7F;       // one up at each new object in the slot
constexpr unsigned HANDLE_SLOT_SHIFT    = 8;          // a script handle is slot << 8 | the slot's state byte

constexpr uint32_t ENTITY_REFERENCE_SITE = 0x00571B73; // the known site in CEntity::RegisterReference: an entity that is gone

// A command's parameters in the script's bytes, after its 16-bit opcode: a type byte, then the value.
// The handler collects them in order into the parameter slots and moves the thread's IP past each.
constexpr uint8_t OPERAND_INT32      = 0x01;   // 4 bytes
constexpr uint8_t OPERAND_GLOBAL     = 0x02;   // 2 bytes: the variable's byte offset in the script space
constexpr uint8_t OPERAND_LOCAL      = 0x03;   // 2 bytes: the local's index, n@
constexpr uint8_t OPERAND_INT8       = 0x04;   // 1 byte
constexpr uint8_t OPERAND_INT16      = 0x05;   // 2 bytes
constexpr uint8_t OPERAND_FLOAT      = 0x06;   // 4 bytes

constexpr size_t SCRIPT_PARAM_SLOTS  = 5;  // slots the parameter dump reads
constexpr size_t THREAD_NAME_LENGTH  = 8;  // a name of 8 characters has no terminator
constexpr size_t SITE_BYTE_COUNT     = 7;  // the bytes at the site that the patch replaces

// The script space: room for main.scm's main part, of which the value at MAIN_SCRIPT_LOADED says how
// much was loaded (an offset there is the offset in that file), then the mission block (offsets from
// the block's start; a mission's jumps write them negated).
constexpr uint32_t SCRIPT_SPACE_SIZE    = 269000;
constexpr uint32_t MAIN_SCRIPT_SIZE     = 200000;
constexpr uint32_t MISSION_BLOCK_SIZE   = 69000;
static_assert(SCRIPT_SPACE + MAIN_SCRIPT_SIZE == MISSION_BLOCK);
static_assert(MAIN_SCRIPT_SIZE + MISSION_BLOCK_SIZE == SCRIPT_SPACE_SIZE);

constexpr size_t SCRIPT_THREAD_COUNT = 96; // records in the script-thread area
constexpr size_t GOSUB_SLOTS         = 8;  // return addresses a thread can hold
constexpr size_t LOCAL_VARIABLES     = 32; // 0@ to 31@
constexpr size_t SCRIPT_TIMERS       = 2;  // TIMERA and TIMERB, right after the locals (32@, 33@)
constexpr size_t MISSION_LOCAL_SLOTS = 1024; // slots of MISSION_LOCALS; TIMERA and TIMERB are slots 32 and 33
static_assert(LOCAL_VARIABLES + SCRIPT_TIMERS <= MISSION_LOCAL_SLOTS);
constexpr size_t STREAMED_SCRIPT_COUNT = 82;
constexpr size_t MISSION_TABLE_SIZE    = 200; // entries of MISSION_TABLE
constexpr uint32_t MISSION_NUMBER_FLIP = 0xFFFF; // with exclusive missions, number = 0xFFFF - entry
constexpr size_t STREAMED_NAME_LENGTH  = 20; // a name of 20 characters has no terminator

// The host's own bytes at the script-command site: `inc word [COMMAND_COUNTER]`.
constexpr uint8_t ORIGINAL_SITE_BYTES[SITE_BYTE_COUNT] = { 0x66, 0xFF, 0x05, 0xF4, 0x47, 0xA4, 0x00 };
static_assert((ORIGINAL_SITE_BYTES[3] | ORIGINAL_SITE_BYTES[4] << 8 | ORIGINAL_SITE_BYTES[5] << 16 |
               static_cast<uint32_t>(ORIGINAL_SITE_BYTES[6]) << 24) == COMMAND_COUNTER);

// Which build of the game runs: one 32-bit word of the executable's image tells, the first match
// of this order winning (the same test as the public tools that must tell the builds apart use).
// The site's seven bytes cannot tell: other mods hook them too.
constexpr uint32_t BUILD_WORD_V101_EU  = 0x008A6168; // v1.01 EU holds 0x008523A0 here (v1.0 US: the handler table's first entry)
constexpr uint32_t BUILD_VALUE_V101_EU = 0x008523A0;
constexpr uint32_t BUILD_WORD_V10      = 0x008A4004; // the first C runtime initializer of v1.0
constexpr uint32_t BUILD_VALUE_V10_US  = 0x008339CA; // v1.0 US: the build whose addresses this file holds
constexpr uint32_t BUILD_VALUE_V10_EU  = 0x00833A0A; // v1.0 EU: the same script-engine addresses
constexpr uint32_t BUILD_WORD_STEAM    = 0x00913000;
constexpr uint32_t BUILD_VALUE_STEAM   = 0x008A5B0C;

// The host's record of one running script thread, as the thread area holds SCRIPT_THREAD_COUNT of
// them; a script extender may keep more of them elsewhere. Addresses in it are host addresses.
struct ScriptThread {
    uint32_t pNext;                         // next running thread, 0 at the list's end
    uint32_t pPrevious;
    char     szName[THREAD_NAME_LENGTH];    // NUL-padded when shorter than 8
    uint32_t dwBaseInstructionAddress;      // the mission block, a streamed script's memory, or 0 for main.scm
    uint32_t dwInstructionAddress;          // first 16-bit word there is the opcode about to run
    uint32_t adwGosubReturns[GOSUB_SLOTS];  // slot n holds the return of gosub level n + 1
    uint16_t wGosubDepth;                   // levels in use, at most GOSUB_SLOTS in a sound record
    uint8_t  unknown3A[2];
    uint32_t adwLocals[LOCAL_VARIABLES];    // each an int32 or a float; stale for a mission's thread
    uint32_t adwTimers[SCRIPT_TIMERS];      // game milliseconds, counting up; stale for a mission's thread
    uint8_t  bActive;
    uint8_t  bConditionResult;              // the result of the last condition
    uint8_t  bMissionCleanup;               // the thread's entities go with the mission's clean-up
    uint8_t  bExternal;                     // not 0: a streamed script of script.img
    uint8_t  bTextBlockOverride;
    int8_t   nExternalType;                 // -1: none
    uint8_t  unknownCA[2];
    uint32_t dwWakeUpTime;                  // game milliseconds at which a waiting thread runs again
    uint16_t wAndOrState;                   // 0 none, 1..8 an AND in progress, 21..28 an OR in progress
    uint8_t  bNotFlag;                      // the next condition's result is negated
    uint8_t  bDeathArrestCheck;             // the thread watches for the player's death or arrest
    uint8_t  bDeathArrestDone;
    uint8_t  unknownD5[3];
    int32_t  nSceneSkipAddress;             // where a skipped cut-scene goes on
    uint8_t  bMission;                      // not 0: its locals are the mission's, at MISSION_LOCALS
    uint8_t  unknownDD[3];
};
static_assert(offsetof(ScriptThread, pNext) == 0x00);
static_assert(offsetof(ScriptThread, pPrevious) == 0x04);
static_assert(offsetof(ScriptThread, szName) == 0x08);
static_assert(offsetof(ScriptThread, dwBaseInstructionAddress) == 0x10);
static_assert(offsetof(ScriptThread, dwInstructionAddress) == 0x14);
static_assert(offsetof(ScriptThread, adwGosubReturns) == 0x18);
static_assert(offsetof(ScriptThread, wGosubDepth) == 0x38);
static_assert(offsetof(ScriptThread, adwLocals) == 0x3C);
static_assert(offsetof(ScriptThread, adwTimers) == 0xBC);
static_assert(offsetof(ScriptThread, bActive) == 0xC4);
static_assert(offsetof(ScriptThread, bConditionResult) == 0xC5);
static_assert(offsetof(ScriptThread, bMissionCleanup) == 0xC6);
static_assert(offsetof(ScriptThread, bExternal) == 0xC7);
static_assert(offsetof(ScriptThread, nExternalType) == 0xC9);
static_assert(offsetof(ScriptThread, dwWakeUpTime) == 0xCC);
static_assert(offsetof(ScriptThread, wAndOrState) == 0xD0);
static_assert(offsetof(ScriptThread, bNotFlag) == 0xD2);
static_assert(offsetof(ScriptThread, bDeathArrestCheck) == 0xD3);
static_assert(offsetof(ScriptThread, bDeathArrestDone) == 0xD4);
static_assert(offsetof(ScriptThread, nSceneSkipAddress) == 0xD8);
static_assert(offsetof(ScriptThread, bMission) == 0xDC);
static_assert(sizeof(ScriptThread) == 0xE0);
static_assert(SCRIPT_THREADS_END - SCRIPT_THREADS_BEGIN == SCRIPT_THREAD_COUNT * sizeof(ScriptThread));

// One streamed script of script.img, as the game keeps it while it is loaded.
struct StreamedScript {
    uint32_t pMemory;                        // the script's code, 0 when not loaded
    uint8_t  nUsers;
    uint8_t  unknown05;
    int16_t  nMainIndex;                     // the index by which main.scm names it
    char     szName[STREAMED_NAME_LENGTH];   // its file name in script.img, NUL-padded
    int32_t  nSize;                          // bytes of its code
};
static_assert(offsetof(StreamedScript, nMainIndex) == 0x06);
static_assert(offsetof(StreamedScript, szName) == 0x08);
static_assert(offsetof(StreamedScript, nSize) == 0x1C);
static_assert(sizeof(StreamedScript) == 0x20);

// What the script engine did last. Written only by the hook, field by field in this order;
// all zero at load: no thread, opcode 0, empty name.
struct LastCommandRecord {
    uint32_t pLastThread;                           // host address of the ScriptThread, followed only by checked reads
    uint16_t wLastOpcode;                           // all 16 bits as found at the instruction address
    char     szLastThreadName[THREAD_NAME_LENGTH];  // no terminator when 8 characters long
};
static_assert(offsetof(LastCommandRecord, pLastThread) == 0);
static_assert(offsetof(LastCommandRecord, wLastOpcode) == 4);
static_assert(offsetof(LastCommandRecord, szLastThreadName) == 6);

// The game's loop and its window: the freeze watch reads these, four times a second at most.
constexpr uint32_t FRAME_COUNTER      = 0x00B7CB4C; // one up at every pass of the game's loop, the menu's too
constexpr uint32_t GAME_STATE         = 0x00C8D4C0; // int32: 0..8 logos, title, menu and loading
constexpr int32_t  GAME_STATE_IN_GAME = 9;
constexpr uint32_t GAME_FOREGROUND    = 0x008D621C; // bool: out of the foreground the loop only sleeps
constexpr uint32_t GAME_WINDOW        = 0x00C97C1C; // HWND: its messages are taken once per pass

// The head of an entity pool (its 0x14 bytes; only the first 0x10 are known and read). Its slot
// count is read, never assumed: limit adjusters raise it.
struct PoolHeader {
    uint32_t pObjects;       // slot n's object at pObjects + n * the pool's stride
    uint32_t pStates;        // one state byte per slot
    int32_t  nSlots;
    int32_t  nFirstFree;
};
static_assert(offsetof(PoolHeader, pStates) == 0x04);
static_assert(offsetof(PoolHeader, nSlots) == 0x08);
static_assert(sizeof(PoolHeader) == 0x10);
