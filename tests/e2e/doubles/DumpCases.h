// The host double's cases of the dump's type and its fallback, the number format's exact ties,
// module paths outside the user's code page, the bounds of the stack scan and the site patch's
// refusals: each a list of steps that the driver's row of the same name runs (driver/DumpRows.cpp).
#pragma once

#include <span>

#include "DoubleCases.h"

std::span<const DoubleCase> DumpCases();
