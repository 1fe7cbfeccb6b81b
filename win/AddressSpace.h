// The process's address space at crash time: one bounded walk of its regions, which gives both the
// section's memory figures and the dump's list of regions.
#pragma once

#include <windows.h>

#include <cstddef>
#include <cstdint>

#include "core/Snapshot.h"

constexpr size_t MAX_REGIONS = 8192;   // regions walked; a heavily modded game has some thousands

// Calls pfnRegion with each region from the one that holds dwFrom up, and the address the walk
// stands at in it, until pfnRegion returns false or the walk passes the top of the address space:
// then true. False when MAX_REGIONS or a failed query cut the walk first. nRegions counts the
// regions visited.
bool WalkAddressSpace(uint32_t dwFrom, bool (*pfnRegion)(const MEMORY_BASIC_INFORMATION& mbi, uint32_t dwAt, void* pContext),
                      void* pContext, size_t& nRegions);

void TakeMemoryFacts(MemoryFacts& memory);
