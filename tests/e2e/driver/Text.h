// Text helpers of the driver: differences shown line by line, line ends, hex.
#pragma once

#include <windows.h>

#include <string>

// The first line where the two differ, both shown with CR and TAB made visible, then all of the actual.
std::string Diff(const std::string& sExpected, const std::string& sActual);

std::string WithoutCr(const std::string& s);

// errordump.txt: the report's bytes exactly, then one empty line (ending the report's last line
// first when it has no line end), then the extended section, which ExtendedChecks.cpp reads.
bool FileStartsWithReport(const std::string& sFile, const std::string& sReport);

std::string Hex32(DWORD dwValue);

// printf into a string of at most 255 characters.
std::string Format(const char* szFormat, ...) __attribute__((format(printf, 1, 2)));

// sPattern with each {HEX} replaced by the run of hex digits at its place in sActual, as far as the
// rest of the two agree: compared literally with sActual afterwards, it shows where they differ.
std::string ResolveHex(const std::string& sPattern, const std::string& sActual);
