// The cases of a test double: each has a name, chosen on the command line, and a list of steps that
// ends in a crash. A double also lists its cases' names, for the driver's check of its rows.
#pragma once

#include <cstdio>
#include <cstring>
#include <span>

constexpr int EXIT_NO_SUCH_CASE = 2;   // the same code as a failed set-up: the driver reports both
constexpr const char* LIST_CASES = "--list-cases";

struct DoubleCase {
    const char* szName;
    void (*pSteps)();
};

// Runs the steps of the case named szName; returns only when they do not crash, or when no case
// has that name.
inline int RunNamedCase(std::span<const DoubleCase> cases, const char* szName)
{
    for (const DoubleCase& doubleCase : cases) {
        if (strcmp(doubleCase.szName, szName) == 0) {
            doubleCase.pSteps();
            return 0;
        }
    }
    printf("FAIL no case named %s\n", szName);
    return EXIT_NO_SUCH_CASE;
}

// Prints the names of the cases, one a line, in the table's order.
inline int ListCases(std::span<const DoubleCase> cases)
{
    for (const DoubleCase& doubleCase : cases)
        printf("%s\n", doubleCase.szName);
    return 0;
}
