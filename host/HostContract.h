// The fixed facts of the one host build that scmcrash serves: absolute addresses, the script-thread
// record and the last-command record that the hook keeps. Used with no test of the host's build.
#pragma once

#include <cstddef>
#include <cstdint>

constexpr uint32_t SCRIPT_COMMAND_SITE  = 0x00469FB0; // start of the routine that runs one script command
constexpr uint32_t COMMAND_COUNTER      = 0x00A447F4; // unsigned 16-bit count of script commands
constexpr uint32_t SCRIPT_PARAMS        = 0x00A43C78; // 32-bit parameter slots, slot n at +4n
constexpr uint32_t SCRIPT_THREADS_BEGIN = 0x00A8B430; // script-thread area, lower bound (excluded)
constexpr uint32_t SCRIPT_THREADS_END   = 0x00A90830; // script-thread area, upper bound (excluded)
constexpr uint32_t MODEL_INFO_TABLE     = 0x00A9B0C8; // 32-bit model-information pointers by model ID
constexpr uint32_t CAMERA_OBJECT        = 0x00B6F980; // the camera object

constexpr size_t SCRIPT_PARAM_SLOTS  = 5;  // slots the parameter dump reads
constexpr size_t THREAD_NAME_LENGTH  = 8;  // a name of 8 characters has no terminator
constexpr size_t SITE_BYTE_COUNT     = 7;  // the bytes at the site that the patch replaces

// The host's own bytes at the script-command site: `inc word [COMMAND_COUNTER]`.
constexpr uint8_t ORIGINAL_SITE_BYTES[SITE_BYTE_COUNT] = { 0x66, 0xFF, 0x05, 0xF4, 0x47, 0xA4, 0x00 };
static_assert((ORIGINAL_SITE_BYTES[3] | ORIGINAL_SITE_BYTES[4] << 8 | ORIGINAL_SITE_BYTES[5] << 16 |
               static_cast<uint32_t>(ORIGINAL_SITE_BYTES[6]) << 24) == COMMAND_COUNTER);

// The host's record of one running script thread; only these two fields are ever read.
struct ScriptThread {
    uint8_t  unknown00[8];
    char     szName[THREAD_NAME_LENGTH];  // NUL-padded when shorter than 8
    uint8_t  unknown10[4];
    uint32_t dwInstructionAddress;        // first 16-bit word there is the opcode about to run
};
static_assert(offsetof(ScriptThread, szName) == 0x08);
static_assert(offsetof(ScriptThread, dwInstructionAddress) == 0x14);

// What the script engine did last. Written only by the hook, field by field in this order;
// all zero at load: no thread, opcode 0, empty name.
struct LastCommandRecord {
    uint32_t pLastThread;                           // host address of the ScriptThread, never followed
    uint16_t wLastOpcode;                           // all 16 bits as found at the instruction address
    char     szLastThreadName[THREAD_NAME_LENGTH];  // no terminator when 8 characters long
};
static_assert(offsetof(LastCommandRecord, pLastThread) == 0);
static_assert(offsetof(LastCommandRecord, wLastOpcode) == 4);
static_assert(offsetof(LastCommandRecord, szLastThreadName) == 6);
