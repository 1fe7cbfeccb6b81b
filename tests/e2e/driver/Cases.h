// The driver's cases: for each, which double runs it, what its folder holds first, and what the
// user must see: the double's output, the crash box's owner and text, errordump.txt, the exit code.
#pragma once

#include <windows.h>

#include <span>

enum class Program { HOST, NO_HOST, PRIVATE_SITE };   // the doubles of HostDouble.cpp and NoHostDouble.cpp
enum class Before { NOTHING, OLD_LONGER_FILE, DIRECTORY };   // what the case folder holds at the start
enum class Owner { ANY, NONE, HOST_WINDOW };                 // the owner the box must have

// A row of the case table. The defaults are what most cases expect, and a row names only what
// differs from them; a row without a report expects neither a box nor errordump.txt.
struct Case {
    const char* szName;
    Program program = Program::HOST;
    Before before = Before::NOTHING;
    Owner owner = Owner::ANY;
    bool bSecondCrash = false;                       // a second thread crashes while the box is open
    const char* szOutput = "PASS plugin loaded\n";   // the double's PASS and FAIL lines
    const char* szReport = nullptr;                  // box text, start of errordump.txt; nullptr: no box, no file
    DWORD dwExitCode = 0xC0000005;
};

// Every case of the driver, in the order they run.
std::span<const Case> AllCases();
