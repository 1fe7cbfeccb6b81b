/*
 * Subtracts the process's creation time from the system clock, both as 64-bit counts of 100 ns,
 * and scales the difference to milliseconds.
 */
#include "win/Uptime.h"

#include <windows.h>

#include "core/WideDivision.h"

namespace {

constexpr uint16_t FILE_TIME_UNITS_PER_MS = 10000;   // file times count 100 ns

uint64_t WideFileTime(const FILETIME& ft)
{
    return (uint64_t{ ft.dwHighDateTime } << 32) | ft.dwLowDateTime;
}

} // namespace

bool ProcessUptimeMs(uint64_t& qwMs)
{
    qwMs = 0;
    FILETIME ftCreation, ftExit, ftKernel, ftUser, ftNow;
    if (!GetProcessTimes(GetCurrentProcess(), &ftCreation, &ftExit, &ftKernel, &ftUser))
        return false;
    GetSystemTimeAsFileTime(&ftNow);
    const uint64_t qwCreation = WideFileTime(ftCreation);
    const uint64_t qwNow = WideFileTime(ftNow);
    if (qwNow < qwCreation)
        return false;
    uint16_t wRest;
    // The remainder is dropped, so a part of a millisecond rounds down: 25000 units give 2 ms and
    // a rest of 5000.
    qwMs = DivideWide(qwNow - qwCreation, FILE_TIME_UNITS_PER_MS, wRest);
    return true;
}
