// What a freeze report is made from, taken when the watch judged the game frozen: its kind, how
// long the game stood, the script loop with where its thread's scripts lie, or where the main
// thread hangs. Portable: plain data.
#pragma once

#include <cstddef>
#include <cstdint>

#include "core/FreezeJudge.h"
#include "core/ScriptLoop.h"
#include "core/ScriptLocation.h"
#include "host/HostContract.h"

constexpr size_t FREEZE_WHERE_SIZE = 512;
// The exit code of a game ended at a freeze, and the report's exception code: a customer code
// ("FRZ"), which the platform never raises.
constexpr uint32_t FREEZE_CODE = 0xE046525A;

struct FreezeFacts {
    FreezeKind   kind;
    uint32_t     dwStillMs;          // how long the game stood still when the box came
    ScriptLoop   loop;               // SCRIPT_LOOP: from the hook's history
    bool         bHaveLoopThread;    // the loop thread's record could be read
    ScriptThread loopThread;
    ScriptMemory memory;             // where the scripts lie, for the loop's locations
    uint32_t     dwMainThreadId;
    uint32_t     dwEip;              // the main thread's, at the freeze
    char         szWhere[FREEZE_WHERE_SIZE];   // EIP's module and function, as the section names them
};
