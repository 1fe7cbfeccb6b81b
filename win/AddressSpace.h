// The process's address space at crash time: a bounded walk of its regions, and whether the
// executable may use more than 2 GiB.
#pragma once

#include <cstdint>

#include "core/CrashDetail.h"

void TakeMemoryFacts(MemoryFacts& memory, uint32_t dwImageBase);
