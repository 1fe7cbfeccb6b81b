// The driver's rows of the script part's cases (doubles/ScriptCases.cpp), and the runs of lines
// that their sections must hold, written out as the section shows them.
#pragma once

#include <span>
#include <string>
#include <vector>

#include "Cases.h"

std::span<const Case> ScriptRows();

// The cases whose sections must hold a script part of their own.
std::vector<std::string> ScriptPartCases();

// What is wrong with the script part of the case sName's section: nothing for a case without one.
std::vector<std::string> ScriptPartFailures(const std::string& sName, const std::string& sSection);
