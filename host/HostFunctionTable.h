// The game's functions of the one host build: where each starts and the name the reverse-engineering
// community gives it, compiled from host/data/host-functions.csv at build time (see its README and
// cmake/GenerateHostFunctions.py for the layout). A function's end is not known: the next start
// only bounds it.
#pragma once

#include <cstddef>
#include <cstdint>

constexpr uint32_t HOST_IMAGE_BASE = 0x00400000;  // the executable's base, which the starts count from
constexpr size_t HOST_FUNCTION_BLOCK = 16;        // names front-coded in blocks of this many rows
constexpr size_t HOST_FUNCTION_START_BYTES = 3;

extern const size_t HOST_FUNCTION_COUNT;
// An address further than this from the start below it is taken to lie in a function nobody named.
extern const uint32_t HOST_FUNCTION_NEAR_BYTES;
extern const uint8_t HOST_FUNCTION_STARTS[];   // HOST_FUNCTION_START_BYTES each, sorted
extern const uint32_t HOST_FUNCTION_BLOCKS[];  // offset of each block in HOST_FUNCTION_NAMES
extern const uint8_t HOST_FUNCTION_NAMES[];
