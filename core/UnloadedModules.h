// The DLLs that the loader unloaded before the crash, as its unload trace keeps them: a thread or a
// hook that still runs in one faults at an address that no module holds any more. Portable: the
// facts alone.
#pragma once

#include <cstddef>
#include <cstdint>

constexpr size_t MAX_UNLOADED_MODULES = 64;    // the loader's trace keeps the last 64
constexpr size_t UNLOADED_NAME_SIZE = 32 * 3 + 1;   // the trace's 32 wide characters in UTF-8

struct UnloadedModule {
    uint32_t dwBase;
    uint32_t dwSize;
    uint32_t dwSequence;   // the loader's count of unloads: the higher, the later
    char     szName[UNLOADED_NAME_SIZE];   // the file name alone
};

struct UnloadedModules {
    size_t         nModules;
    UnloadedModule aModules[MAX_UNLOADED_MODULES];
};
