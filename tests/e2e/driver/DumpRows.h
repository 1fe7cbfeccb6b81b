// The driver's rows of the dump's type and its fallback, the number format's exact ties, module
// paths, the bounds of the stack scan and the site patch's refusal (the host double's DumpCases.cpp),
// and the lines that their sections must hold.
#pragma once

#include <span>
#include <vector>

#include "BinaryFiles.h"
#include "Cases.h"
#include "ExtendedChecks.h"

std::span<const Case> DumpRows();

// The section lines of those rows, with the facts of the host double's and the crash DLL's files.
std::vector<ExtendedChecks::Expectation> DumpRowExpectations(const PeFacts& host, const PeFacts& dll);
