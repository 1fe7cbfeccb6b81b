// Pieces of snapshots for the unit tests of the extended section's parts.
#pragma once

#include <cstdint>
#include <cstring>

#include "core/Snapshot.h"

inline ModuleEntry Module(uint32_t dwBase, uint32_t dwSize, const char* szName)
{
    ModuleEntry module = {};
    module.dwBase = dwBase;
    module.dwSize = dwSize;
    strncpy(module.szName, szName, MODULE_NAME_SIZE - 1);
    return module;
}
