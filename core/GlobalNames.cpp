/*
 * Names the game's global variable that an address lies in, using the table search and name
 * decoding of FunctionNames; GlobalText allows this only for the expected build at its own base.
 */
#include "core/GlobalNames.h"

#include "core/FunctionNames.h"
#include "core/TextFormat.h"
#include "host/HostFunctionTable.h"
#include "host/HostGlobalTable.h"

bool FindHostGlobal(uint32_t dwAddress, char* pszName, size_t nSize, uint32_t& dwOffset)
{
    const size_t nBelow = RowsAtOrBelow(HOST_GLOBAL_STARTS, HOST_GLOBAL_COUNT, dwAddress);
    const size_t nBack = nBelow < HOST_GLOBAL_BACK_ROWS ? nBelow : HOST_GLOBAL_BACK_ROWS;
    // Walks back from the nearest start, because a small global may lie inside a larger one: with
    // A at 0x100, size 0x40, and B at 0x110, size 4, address 0x120 misses B and gives A+0x20. iRow
    // is one above its row, so it cannot wrap below 0.
    for (size_t iRow = nBelow; iRow > nBelow - nBack; --iRow) {
        const uint32_t dwStart = HOST_IMAGE_BASE + TableField(HOST_GLOBAL_STARTS, iRow - 1);
        const uint32_t dwSize = TableField(HOST_GLOBAL_SIZES, iRow - 1);
        // A size of 0 counts as one byte, so only the exact start matches.
        if (dwAddress - dwStart < (dwSize != 0 ? dwSize : 1)) {
            dwOffset = dwAddress - dwStart;
            FrontCodedName(HOST_GLOBAL_NAMES, HOST_GLOBAL_BLOCKS, HOST_GLOBAL_BLOCK, iRow - 1, pszName, nSize);
            return true;
        }
    }
    return false;
}

void GlobalText(char* pszBuf, size_t nSize, const CrashSnapshot& snap, uint32_t dwAddress)
{
    pszBuf[0] = '\0';
    char szName[FUNCTION_NAME_SIZE];
    uint32_t dwOffset;
    if (snap.host.build == GameBuild::V10_US && snap.dwImageBase == HOST_IMAGE_BASE &&
        FindHostGlobal(dwAddress, szName, sizeof szName, dwOffset))
        FormatText(pszBuf, nSize, "%s+0x%X", szName, dwOffset);
}
