// Names of the functions that addresses lie in: the game's from the table of its functions
// (host/HostFunctionTable.h), a mod's from its export table as the crash-time code read it. A
// function's end is known in neither, so a name is claimed only near the function's start.
// Portable: a bounded binary search over constant data, nothing allocated.
#pragma once

#include <cstddef>
#include <cstdint>

#include "core/SectionText.h"

constexpr size_t FUNCTION_NAME_SIZE = 256;   // longer than any name of the table (91 characters)

// A 3-byte little-endian field of row iRow of a generated table: a start from the image base, a size.
uint32_t TableField(const uint8_t* pbFields, size_t iRow);

// The name of row iRow of a generated table, its names front-coded in blocks of nBlock rows.
void FrontCodedName(const uint8_t* pbNames, const uint32_t* pdwBlocks, size_t nBlock, size_t iRow, char* pszName,
                    size_t nSize);

// The rows of a generated table of sorted starts whose start lies at or below the address.
size_t RowsAtOrBelow(const uint8_t* pbStarts, size_t nRows, uint32_t dwAddress);

// The game's function with the greatest start at or below the address: its start and its name
// (cut to nSize). False below the first start and beyond the last start's near bound.
bool FindHostFunction(uint32_t dwAddress, uint32_t& dwStart, char* pszName, size_t nSize);

// "Name+0x3" near the start, else "in an unnamed function after Name+0x1E000": beyond
// dwNearBytes the name would likely be another function's.
void FunctionOffsetText(char* pszBuf, size_t nSize, const char* szName, uint32_t dwOffset, uint32_t dwNearBytes);

// The function's name of an address of the section, for the game's executable of the expected build
// (the site's bytes) and for the mods whose exports were read; "" when there is none.
void FunctionText(char* pszBuf, size_t nSize, const CrashSnapshot& snap, uint32_t dwAddress);

// ModuleOffsetText followed by the function's name when there is one:
// "gta_sa.exe+0x171B73 CEntity::RegisterReference+0x3".
void CodeAddressText(char* pszBuf, size_t nSize, const CrashSnapshot& snap, uint32_t dwAddress);
