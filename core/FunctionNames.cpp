/*
 * Turns a code address into text such as a name with an offset. For the game's own module,
 * RowsAtOrBelow finds the row in the sorted starts and FrontCodedName decodes its name; for
 * another module, the name comes from the exports in the snapshot. FunctionText chooses between
 * the two, and CodeAddressText puts the module and offset in front. Both tables of the game hold
 * starts relative to HOST_IMAGE_BASE.
 */
#include "core/FunctionNames.h"

#include <cstring>

#include "core/Modules.h"
#include "core/TextFormat.h"
#include "host/HostFunctionTable.h"

namespace {

uint32_t HostFunctionStart(size_t iRow)
{
    return HOST_IMAGE_BASE + TableField(HOST_FUNCTION_STARTS, iRow);
}

const ExportName* FindExportName(const ExportNames& exports, uint32_t dwAddress)
{
    // An exact match, not a nearest one: an entry answers for one particular address and carries
    // the start of the function found for it.
    for (size_t i = 0; i < exports.nNames; ++i)
        if (exports.aNames[i].dwAddress == dwAddress)
            return &exports.aNames[i];
    return nullptr;
}

} // namespace

uint32_t TableField(const uint8_t* pbFields, size_t iRow)
{
    // The bytes 73 1B 17 give 0x171B73; three bytes reach up to 0xFFFFFF.
    const uint8_t* pb = pbFields + iRow * HOST_FUNCTION_START_BYTES;
    return pb[0] | pb[1] << 8 | static_cast<uint32_t>(pb[2]) << 16;
}

// Decodes the names of the row's block up to the row: each keeps the start it shares with the one
// before it and adds its own rest.
void FrontCodedName(const uint8_t* pbNames, const uint32_t* pdwBlocks, size_t nBlock, size_t iRow, char* pszName,
                    size_t nSize)
{
    char szName[FUNCTION_NAME_SIZE];
    const uint8_t* pb = pbNames + pdwBlocks[iRow / nBlock];
    // Decoding must start at the block's first row: with blocks of 16, row 35 needs rows 32 to 35.
    // That first row has to share 0 characters, as szName holds nothing yet.
    for (size_t i = iRow - iRow % nBlock; i <= iRow; ++i) {
        // A record is a count of shared characters, then the zero-terminated rest: after
        // "CPed::Load", 6 and "Save" give "CPed::Save". The count is at most 255, so the
        // terminator stays inside szName.
        size_t nLength = *pb++;
        while (*pb != 0 && nLength < sizeof szName - 1)
            szName[nLength++] = static_cast<char>(*pb++);
        szName[nLength] = '\0';
        // Skips whatever did not fit as well, so that pb stands on the next record.
        pb += strlen(reinterpret_cast<const char*>(pb)) + 1;
    }
    FormatText(pszName, nSize, "%s", szName);
}

size_t RowsAtOrBelow(const uint8_t* pbStarts, size_t nRows, uint32_t dwAddress)
{
    // Rows before nLow start at or below the address, rows from nHigh on start above it. The
    // result is a count, so the row wanted is one less: offsets 10, 20, 20, 30 and address 25 give
    // 3, the second 20.
    size_t nLow = 0;
    size_t nHigh = nRows;
    while (nLow < nHigh) {
        const size_t nMid = nLow + (nHigh - nLow) / 2;
        if (HOST_IMAGE_BASE + TableField(pbStarts, nMid) <= dwAddress)
            nLow = nMid + 1;
        else
            nHigh = nMid;
    }
    return nLow;
}

bool FindHostFunction(uint32_t dwAddress, uint32_t& dwStart, char* pszName, size_t nSize)
{
    const size_t nLow = RowsAtOrBelow(HOST_FUNCTION_STARTS, HOST_FUNCTION_COUNT, dwAddress);
    if (nLow == 0)
        return false;
    dwStart = HostFunctionStart(nLow - 1);
    // Only the last row needs this bound; an earlier one ends at the next start at the latest.
    if (nLow == HOST_FUNCTION_COUNT && dwAddress - dwStart > HOST_FUNCTION_NEAR_BYTES)
        return false;   // past the table's end: code that it does not cover, or no code at all
    FrontCodedName(HOST_FUNCTION_NAMES, HOST_FUNCTION_BLOCKS, HOST_FUNCTION_BLOCK, nLow - 1, pszName, nSize);
    return true;
}

void FunctionOffsetText(char* pszBuf, size_t nSize, const char* szName, uint32_t dwOffset, uint32_t dwNearBytes)
{
    FormatText(pszBuf, nSize, "%s%s+0x%X", dwOffset > dwNearBytes ? "in an unnamed function after " : "", szName,
               dwOffset);
}

void FunctionText(char* pszBuf, size_t nSize, const CrashSnapshot& snap, uint32_t dwAddress)
{
    // Emptied first, so that each early return leaves "".
    pszBuf[0] = '\0';
    const ModuleEntry* pModule = FindModule(snap.aModules, snap.nModules, dwAddress);
    if (pModule == nullptr)
        return;
    char szName[FUNCTION_NAME_SIZE];
    uint32_t dwStart;
    // The table's addresses are those of the expected build at its own base.
    if (pModule->dwBase == snap.dwImageBase) {
        if (snap.host.build == GameBuild::V10_US && pModule->dwBase == HOST_IMAGE_BASE &&
            FindHostFunction(dwAddress, dwStart, szName, sizeof szName))
            FunctionOffsetText(pszBuf, nSize, szName, dwAddress - dwStart, HOST_FUNCTION_NEAR_BYTES);
        // An address in the game's module never goes on to the exports.
        return;
    }
    // A mod's code is compiled code as the game's is: the same bound of a function's size.
    if (const ExportName* pExport = FindExportName(snap.exports, dwAddress)) {
        FormatText(szName, sizeof szName, "%s!%s", FileNameOf(pModule->szName), pExport->szName);
        FunctionOffsetText(pszBuf, nSize, szName, dwAddress - pExport->dwStart, HOST_FUNCTION_NEAR_BYTES);
    }
}

void CodeAddressText(char* pszBuf, size_t nSize, const CrashSnapshot& snap, uint32_t dwAddress)
{
    // The 48 extra characters cover the longest wording: 29 for the phrase, 3 for "+0x" and 8 hex
    // digits.
    char szFunction[FUNCTION_NAME_SIZE + 48];
    FunctionText(szFunction, sizeof szFunction, snap, dwAddress);
    ModuleOffsetText(pszBuf, nSize, snap, dwAddress);
    // The name is appended at the terminator, within the room that is left.
    const size_t nLength = strlen(pszBuf);
    if (szFunction[0] != '\0')
        FormatText(pszBuf + nLength, nSize - nLength, " %s", szFunction);
}
