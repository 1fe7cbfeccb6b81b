// The loader's trace of the DLLs unloaded before the crash, taken at crash time with checked reads.
#pragma once

#include "core/UnloadedModules.h"

void TakeUnloadedModules(UnloadedModules& unloaded);
