// The checks of what the dump holds beyond the exception, threads and modules (ExtendedChecks.h):
// the note at the end of errordump.txt that names the dump type, the comment stream that holds the
// file's text before that note, and the memory information list. What the note says the writer
// left out is checked against the streams that the dump really has.
#pragma once

#include <string>
#include <vector>

#include "ExtendedChecks.h"

// The failures of the case sName: none when every check passed.
std::vector<std::string> CheckDumpContent(const std::string& sName, const CrashFiles& files);
