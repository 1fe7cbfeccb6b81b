/*
 * Turns a raw instruction address into the area it lies in and an offset there, and that into
 * text. The areas are tried in a fixed order, from the main script through the mission block to
 * the table of streamed scripts, and the first that holds the address wins. All of it works on the
 * caller's copy of the game's data and reads no game memory itself.
 */
#include "core/ScriptLocation.h"

#include "core/TextFormat.h"

namespace {

// A sound record never holds more than the room before the mission block.
uint32_t MainPartSize(const ScriptMemory& memory)
{
    // With the size unread or too large the whole room counts as main script, so NO_CODE cannot
    // come out.
    if (!memory.bHaveMainSize || memory.dwMainSize > MAIN_SCRIPT_SIZE)
        return MAIN_SCRIPT_SIZE;
    return memory.dwMainSize;
}

} // namespace

ScriptLocation ScriptLocationOf(uint32_t dwAddress, const ScriptMemory& memory)
{
    // Unsigned differences: an address below a block's start wraps to a large offset.
    const uint32_t dwInSpace = dwAddress - SCRIPT_SPACE;
    if (dwInSpace < MainPartSize(memory))
        return { ScriptArea::MAIN_SCRIPT, dwInSpace, 0 };
    // Reached only past the main part, which this wider range also covers, so the two tests must
    // keep their order.
    if (dwInSpace < MAIN_SCRIPT_SIZE)
        return { ScriptArea::NO_CODE, dwInSpace, 0 };
    if (dwAddress - MISSION_BLOCK < MISSION_BLOCK_SIZE)
        return { ScriptArea::MISSION, dwAddress - MISSION_BLOCK, 0 };
    if (memory.bHaveStreamed) {
        for (size_t i = 0; i < STREAMED_SCRIPT_COUNT; ++i) {
            const StreamedScript& script = memory.aStreamed[i];
            // The size is signed: a negative one has to be ruled out before the cast, which would
            // make it a huge range. The offset wraps as above: 0x10 below the start gives
            // 0xFFFFFFF0, which no positive size exceeds.
            if (script.pMemory != 0 && script.nSize > 0 && dwAddress - script.pMemory < static_cast<uint32_t>(script.nSize))
                return { ScriptArea::STREAMED, dwAddress - script.pMemory, i };
        }
    }
    return { ScriptArea::OUTSIDE, 0, 0 };
}

size_t StreamedScriptAt(uint32_t dwBase, const ScriptMemory& memory)
{
    // Only an exact start matches, not an address inside the script. A base of 0 is refused, or it
    // would match an entry whose pMemory is 0.
    if (memory.bHaveStreamed)
        for (size_t i = 0; i < STREAMED_SCRIPT_COUNT; ++i)
            if (dwBase != 0 && memory.aStreamed[i].pMemory == dwBase)
                return i;
    return STREAMED_SCRIPT_COUNT;
}

void ScriptLocationText(char* pszBuf, size_t nSize, uint32_t dwAddress, const ScriptMemory& memory)
{
    const ScriptLocation location = ScriptLocationOf(dwAddress, memory);
    const uint32_t dwOffset = location.dwOffset;
    switch (location.area) {
    case ScriptArea::MAIN_SCRIPT:
        FormatText(pszBuf, nSize, "main.scm+0x%X (%u)", dwOffset, dwOffset);
        break;
    case ScriptArea::MISSION:
        FormatText(pszBuf, nSize, "mission+0x%X (%u, jump -%u)", dwOffset, dwOffset, dwOffset);
        break;
    case ScriptArea::STREAMED: {
        // Room for the longest name, two quotes and the terminator.
        char szName[STREAMED_NAME_LENGTH + 3];
        QuotedName(szName, sizeof szName, memory.aStreamed[location.nStreamed].szName, STREAMED_NAME_LENGTH);
        FormatText(pszBuf, nSize, "script.img %s+0x%X (%u)", szName, dwOffset, dwOffset);
        break;
    }
    case ScriptArea::NO_CODE:
        FormatText(pszBuf, nSize, "in no loaded code (script space+0x%X, %u)", dwOffset, dwOffset);
        break;
    case ScriptArea::OUTSIDE:
        FormatText(pszBuf, nSize, "outside the script space");
        break;
    }
}

void QuotedName(char* pszBuf, size_t nSize, const char* szName, size_t nMax)
{
    static_assert(THREAD_NAME_LENGTH <= STREAMED_NAME_LENGTH);
    char szClean[STREAMED_NAME_LENGTH + 1];
    size_t n = 0;
    // Stops at the terminator or at the limit, so a name that fills its field needs no terminator.
    // Bytes from 0x80 up become '?' whether char is signed or not, as one of the two comparisons
    // fails.
    for (; n < nMax && n < STREAMED_NAME_LENGTH && szName[n] != '\0'; ++n)
        szClean[n] = szName[n] >= 0x20 && szName[n] < 0x7F ? szName[n] : '?';
    szClean[n] = '\0';
    FormatText(pszBuf, nSize, "'%s'", szClean);
}
