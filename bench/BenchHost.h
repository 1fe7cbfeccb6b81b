// The benchmark's stand-in for the host game: the host's fixed addresses, laid out in this
// program's own image (linked so that 0x00401000..0x01000000 is committed image memory), and the
// seven bytes at the script-command site that the variants swap.
#pragma once

#include <cstdint>

// The host's facts, stated here on their own so that the benchmark does not take them from the
// plugin it measures.
constexpr uint32_t SCRIPT_COMMAND_SITE  = 0x00469FB0; // routine run once per script command
constexpr uint32_t COMMAND_COUNTER      = 0x00A447F4; // unsigned 16-bit count of script commands
constexpr uint32_t SCRIPT_THREADS_BEGIN = 0x00A8B430; // area of the ScriptThread records
constexpr uint32_t CAMERA_CRASH_SITE    = 0x00571B73; // a known crash site: the camera's entity
constexpr uint32_t CAMERA_OBJECT        = 0x00B6F980;
constexpr uint32_t BUILD_WORD           = 0x008A4004; // the word of the image that tells the build
constexpr uint32_t BUILD_VALUE_V10_US   = 0x008339CA; // ... as v1.0 US holds it

// The game's loop and window.
constexpr uint32_t FRAME_COUNTER        = 0x00B7CB4C; // one up at every pass of the game's loop
constexpr uint32_t GAME_STATE           = 0x00C8D4C0; // 9: in game
constexpr uint32_t GAME_FOREGROUND      = 0x008D621C; // the game's window is in the foreground
constexpr uint32_t GAME_WINDOW          = 0x00C97C1C; // the game's window
constexpr int32_t  IN_GAME              = 9;
constexpr uint32_t GAME_PASS_MS         = 16;         // a pass of the loop at 60 frames a second

constexpr uint32_t THREAD_NAME_OFFSET  = 0x08;  // 8 name bytes, NUL-padded, no terminator at 8
constexpr uint32_t THREAD_IP_OFFSET    = 0x14;  // instruction address; its first word: the opcode
constexpr uint32_t SCRIPT_THREAD_SIZE  = 0xE0;  // stride of the records in the area
constexpr uint32_t SCRIPT_CODE         = 0x00A49960; // the double's script code: the opcode words
constexpr uint32_t SCRIPT_CODE_SIZE    = 0x1000;

constexpr int SITE_PATCH_SIZE = 7;
// inc word ptr [COMMAND_COUNTER]: what the host runs at the site without the plugin.
constexpr uint8_t ORIGINAL_SITE_BYTES[SITE_PATCH_SIZE] = { 0x66, 0xFF, 0x05, 0xF4, 0x47, 0xA4,
                                                          0x00 };

// The history a hook keeps beside the record: the last RING_ENTRIES commands, a slot each, the
// oldest overwritten: thread, instruction address, opcode word zero-extended, then 0.
constexpr uint32_t RING_ENTRIES    = 32;
constexpr uint32_t RING_ENTRY_SIZE = 16;
constexpr uint32_t RING_BYTES      = RING_ENTRIES * RING_ENTRY_SIZE;

struct RingEntry {
    uint32_t dwThread;
    uint32_t dwInstruction;
    uint32_t dwOpcode;
    uint32_t dwZero;
};
static_assert(sizeof(RingEntry) == RING_ENTRY_SIZE);

// What a hook leaves for the crash report: thread, opcode word and name at offsets 0, 4 and 6.
struct CommandRecord {
    uint32_t dwThread;
    uint16_t wOpcode;
    uint8_t  abyName[8];
};

void* HostAddress(uint32_t dwAddress);

// Makes the host's data writable and puts the original bytes and a ret at the site. False, with the
// reason printed, when this process does not have the host's layout.
bool PrepareBenchHost();

// Opens the game's window on this thread, as the game does before its loop starts, and sets the
// loop's globals as they stand in game, in the foreground. False when the window cannot be made.
bool OpenGameWindow();

// One pass of the game's loop without its script: the window's messages taken, the frame counted.
void RunGamePass();

// Swaps the seven bytes at the site, under the protection that a host's code page has.
void WriteSite(const uint8_t* pbySite);

// What follows the seven bytes: a plain ret, or `mov edx, dwMarker; ret` so that a check sees that
// the call came back through the site's next instruction.
void WriteSiteTail();
void WriteSiteTailMarker(uint32_t dwMarker);

// Puts `mov eax, [eax]; ret` at the camera crash site: a call there with EAX = 0 faults in it.
void WriteCameraCrashSite();

// Puts a script thread at dwThread: its 8 name bytes, the byte after them, and an instruction
// address at which the opcode word is stored.
void SetScriptThread(uint32_t dwThread, const uint8_t* pbyName, uint8_t byAfterName,
                     uint32_t dwInstruction, uint16_t wOpcode);

uint16_t& CommandCounter();
uint16_t CounterNeighbour(int nSide); // the words just below (-1) and above (+1) the counter
void SetCounterNeighbours(uint16_t wBelow, uint16_t wAbove);

// The record as a hook is expected to leave it after a command of this thread.
CommandRecord ExpectedRecord(uint32_t dwThread);
CommandRecord ReadRecord(const void* pRecord);
// The ring entry as a hook is expected to write it for a command of this thread.
RingEntry ExpectedRingEntry(uint32_t dwThread);
bool SameRecord(const CommandRecord& a, const CommandRecord& b);
