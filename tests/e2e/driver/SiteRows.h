// The driver's rows of the script site shared with another mod (the host double's SiteCases.cpp),
// and the lines that their sections must hold.
#pragma once

#include <span>
#include <vector>

#include "Cases.h"
#include "ExtendedChecks.h"

std::span<const Case> SiteRows();

std::vector<ExtendedChecks::Expectation> SiteRowExpectations();
