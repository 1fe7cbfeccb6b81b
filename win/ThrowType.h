// The type that a C++ exception of MSVC-built code threw, read from its throw information.
#pragma once

#include "core/Snapshot.h"

// Follows ExceptionInformation[2] to the ThrowInfo, its catchable type array, the first catchable
// type and its type descriptor, with a checked read at each step, and keeps the decorated name.
void TakeThrowType(ExceptionFacts& exception);
