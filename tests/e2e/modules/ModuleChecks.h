// The checks of the programs that test one module of win/ each under Wine: every check prints one
// line, PASS or FAIL with the module's name, the case and what was checked; the program exits 1
// when a check failed and 2 when its own set-up did.
#pragma once

#include <cstdint>
#include <string>

// Names the module that the checks that follow are about.
void BeginChecks(const char* szModule);

// dwGot is printed on failure, in decimal and hexadecimal.
void Check(bool bOk, const char* szCase, const char* szWhat, uint32_t dwGot = 0);

// Ends the program with exit code 2 when the test's own set-up failed.
void Require(bool bOk, const char* szWhat);

// The exit code: 0 when every check passed.
int EndChecks();

// A fresh folder of the test under the temp folder, removed with all that is below it by
// RemoveScratchFolder; its path ends without a backslash.
std::wstring MakeScratchFolder();
void RemoveScratchFolder(const std::wstring& sFolder);
