// The driver's rows of the script site shared with another mod (the host double's SiteCases.cpp),
// and the lines that their sections must hold.
#pragma once

#include <span>
#include <string>
#include <vector>

#include "Cases.h"
#include "ExtendedChecks.h"

std::span<const Case> SiteRows();

std::vector<ExtendedChecks::Expectation> SiteRowExpectations();

// What is wrong with the time since which the section says the hook has not run, for the case whose
// double noted when it changed the site: nothing for the other cases.
std::vector<std::string> SiteTimeFailures(const std::string& sName, const std::string& sSection, const CrashFiles& files);
