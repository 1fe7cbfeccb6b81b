// Where an instruction address of the script engine lies, in the terms a script author reads:
// an offset in main.scm, an offset in the loaded mission, or neither.
#pragma once

#include <cstddef>
#include <cstdint>

enum class ScriptArea : uint8_t {
    MAIN_SCRIPT,   // the offset is the offset in main.scm
    MISSION,       // the offset is from the mission block's start
    OUTSIDE,       // not in the script space: a script of a script extender, or a corrupt pointer
};

struct ScriptLocation {
    ScriptArea area;
    uint32_t   dwOffset;   // 0 when OUTSIDE
};

ScriptLocation ScriptLocationOf(uint32_t dwAddress);

// "main.scm+0x1A2B", "mission+0x1A2B" or "outside the script space".
void ScriptLocationText(char* pszBuf, size_t nSize, uint32_t dwAddress);
