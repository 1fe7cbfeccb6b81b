// Names of the game's global variables that data addresses lie in, from the table of its globals
// (host/HostGlobalTable.h). Portable: a bounded binary search over constant data, nothing allocated.
#pragma once

#include <cstddef>
#include <cstdint>

#include "core/SectionText.h"

// The global that holds the address, the innermost where one lies inside another: its name (cut to
// nSize) and the address's offset in it. A global of unknown size holds its first byte only.
bool FindHostGlobal(uint32_t dwAddress, char* pszName, size_t nSize, uint32_t& dwOffset);

// "TheCamera+0x958" for the game's executable of the expected build at its own base; "" otherwise.
void GlobalText(char* pszBuf, size_t nSize, const CrashSnapshot& snap, uint32_t dwAddress);
