#include "core/ScriptLocation.h"

#include "core/TextFormat.h"
#include "host/HostContract.h"

ScriptLocation ScriptLocationOf(uint32_t dwAddress)
{
    // Unsigned differences: an address below a block's start wraps to a large offset.
    if (dwAddress - SCRIPT_SPACE < MAIN_SCRIPT_SIZE)
        return { ScriptArea::MAIN_SCRIPT, dwAddress - SCRIPT_SPACE };
    if (dwAddress - MISSION_BLOCK < MISSION_BLOCK_SIZE)
        return { ScriptArea::MISSION, dwAddress - MISSION_BLOCK };
    return { ScriptArea::OUTSIDE, 0 };
}

void ScriptLocationText(char* pszBuf, size_t nSize, uint32_t dwAddress)
{
    const ScriptLocation location = ScriptLocationOf(dwAddress);
    switch (location.area) {
    case ScriptArea::MAIN_SCRIPT:
        FormatText(pszBuf, nSize, "main.scm+0x%X", location.dwOffset);
        break;
    case ScriptArea::MISSION:
        FormatText(pszBuf, nSize, "mission+0x%X", location.dwOffset);
        break;
    case ScriptArea::OUTSIDE:
        FormatText(pszBuf, nSize, "outside the script space");
        break;
    }
}
