// The process block (PEB) and its parameters block, found through a thread's block: the loader's
// list, its lock, the image base, the current folder and the executable's path all hang from them.
#pragma once

#include <cstdint>

// The process block that the thread block at dwThreadBlock points to; false when it cannot be read.
bool ProcessBlockOf(uint32_t dwThreadBlock, uint32_t& dwPeb);

// The process's parameters block (RTL_USER_PROCESS_PARAMETERS), through the current thread's
// process block; false when either cannot be read.
bool CurrentProcessParameters(uint32_t& dwParameters);
