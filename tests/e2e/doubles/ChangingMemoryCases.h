// The host double's cases of memory that the report reads and that is unreadable at the crash or
// changes while the report is made: a module's header page, the parameter slots' page, pages that
// another thread flips between readable and not, and a thread block with implausible stack bounds;
// the table of ChangingMemoryCases.cpp names them.
#pragma once

#include <span>

#include "DoubleCases.h"

std::span<const DoubleCase> ChangingMemoryCases();
