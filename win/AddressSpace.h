// The process's address space at crash time: a bounded walk of its regions.
#pragma once

#include "core/CrashDetail.h"

void TakeMemoryFacts(MemoryFacts& memory);
