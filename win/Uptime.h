// How long the process has run: the section's uptime and the times of the script site's changes.
#pragma once

#include <cstdint>

// Milliseconds since the process started, from its creation time; false (and 0) when the system
// does not give that time or the clock now reads earlier.
bool ProcessUptimeMs(uint64_t& qwMs);
