// The cases of a test double: each has a name, chosen on the command line, and a list of steps that
// ends in a crash.
#pragma once

#include <cstddef>
#include <cstdio>
#include <cstring>

constexpr int EXIT_NO_SUCH_CASE = 2;   // the same code as a failed set-up: the driver reports both

struct DoubleCase {
    const char* szName;
    void (*pSteps)();
};

// Runs the steps of the case named szName; returns only when they do not crash, or when no case
// has that name.
template <size_t N>
int RunNamedCase(const DoubleCase (&cases)[N], const char* szName)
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
