// The game's global variables of the one host build: where each lies, its size where it is known
// and the name the reverse-engineering community gives it, compiled from host/data/host-globals.csv
// at build time (see cmake/GenerateHostGlobals.py for the layout, that of the functions' table).
#pragma once

#include <cstddef>
#include <cstdint>

constexpr size_t HOST_GLOBAL_BLOCK = 16;         // names front-coded in blocks of this many rows
constexpr size_t HOST_GLOBAL_FIELD_BYTES = 3;    // an address from the image base, a size

extern const size_t HOST_GLOBAL_COUNT;
// Rows that a look-up steps back at most: a row may lie inside an earlier, wider one.
extern const size_t HOST_GLOBAL_BACK_ROWS;
extern const uint8_t HOST_GLOBAL_STARTS[];   // HOST_GLOBAL_FIELD_BYTES each, sorted
extern const uint8_t HOST_GLOBAL_SIZES[];    // HOST_GLOBAL_FIELD_BYTES each; 0: not known, its first byte only
extern const uint32_t HOST_GLOBAL_BLOCKS[];  // offset of each block in HOST_GLOBAL_NAMES
extern const uint8_t HOST_GLOBAL_NAMES[];
