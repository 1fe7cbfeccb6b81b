/*
 * Finds, for code addresses in a crash snapshot, the nearest exported function below them, reading
 * the modules' export tables directly from memory. TakeExportNames hands the addresses to
 * NameAddress in a fixed order, EIP first, so the earlier ones get the places when the list fills
 * up. NameAddress filters them, NearestFunction picks a function and FunctionName looks for its
 * name. The tables pass through two static chunk buffers, so only one thread may run this at a
 * time.
 */
#include "win/ExportNames.h"

#include <windows.h>

#include <cstring>

#include "core/ModuleKinds.h"
#include "core/Modules.h"
#include "core/TextFormat.h"
#include "win/CheckedRead.h"

namespace {

constexpr uint32_t MAX_EXPORTS = 65536;   // functions and names looked at in one export table
constexpr size_t CHUNK_WORDS = 1024;

uint32_t g_adwChunk[CHUNK_WORDS];
uint16_t g_awChunk[CHUNK_WORDS];

struct ExportTable {
    uint32_t dwBase;                   // the module's
    IMAGE_DATA_DIRECTORY directory;    // where forwarders' texts lie
    IMAGE_EXPORT_DIRECTORY exports;
};

bool ReadExportTable(uint32_t dwBase, ExportTable& table)
{
    table.dwBase = dwBase;
    return ReadImageDirectory(dwBase, IMAGE_DIRECTORY_ENTRY_EXPORT, table.directory) &&
           ReadStruct(dwBase + table.directory.VirtualAddress, table.exports);
}

// The index in the table of functions of the greatest function at or below dwRva; forwarders (their
// address lies in the export directory) and empty slots are no functions.
bool NearestFunction(const ExportTable& table, uint32_t dwRva, uint32_t& dwIndex, uint32_t& dwFunction)
{
    const uint32_t nFunctions = table.exports.NumberOfFunctions < MAX_EXPORTS ? table.exports.NumberOfFunctions : MAX_EXPORTS;
    bool bFound = false;
    for (uint32_t dwAt = 0; dwAt < nFunctions; dwAt += CHUNK_WORDS) {
        const size_t nWanted = (nFunctions - dwAt < CHUNK_WORDS ? nFunctions - dwAt : CHUNK_WORDS) * sizeof(uint32_t);
        const size_t nRead = CopyReadable(table.dwBase + table.exports.AddressOfFunctions + dwAt * 4, g_adwChunk, nWanted) / 4;
        for (size_t i = 0; i < nRead; ++i) {
            const uint32_t dw = g_adwChunk[i];
            // The subtraction is unsigned, so one comparison tests both ends of the directory:
            // with it at 0x5000 and 0x200 long, 0x5100 gives 0x100 and is skipped, while 0x4000
            // wraps to a huge number and is kept. For dwRva 0x1250, functions at 0x1000, 0x1200
            // and 0x1300 leave 0x1200. Of two slots with the same address the first one stays.
            if (dw == 0 || dw > dwRva || dw - table.directory.VirtualAddress < table.directory.Size ||
                (bFound && dw <= dwFunction))
                continue;
            bFound = true;
            dwIndex = dwAt + static_cast<uint32_t>(i);
            dwFunction = dw;
        }
        // A short read means that the table cannot be read further; what was found up to there
        // still counts.
        if (nRead * 4 < nWanted)
            break;
    }
    return bFound;
}

// The function's name, or "#" and its ordinal when no name leads to it.
void FunctionName(const ExportTable& table, uint32_t dwIndex, char* pszName)
{
    const uint32_t nNames = table.exports.NumberOfNames < MAX_EXPORTS ? table.exports.NumberOfNames : MAX_EXPORTS;
    for (uint32_t dwAt = 0; dwAt < nNames; dwAt += CHUNK_WORDS) {
        const size_t nWanted = (nNames - dwAt < CHUNK_WORDS ? nNames - dwAt : CHUNK_WORDS) * sizeof(uint16_t);
        const size_t nRead = CopyReadable(table.dwBase + table.exports.AddressOfNameOrdinals + dwAt * 2, g_awChunk, nWanted) / 2;
        for (size_t i = 0; i < nRead; ++i) {
            uint32_t dwName;
            // The ordinals run parallel to the names: entry i holds the function index that name i
            // leads to, without the ordinal base.
            if (g_awChunk[i] != dwIndex ||
                !ReadStruct(table.dwBase + table.exports.AddressOfNames + (dwAt + static_cast<uint32_t>(i)) * 4, dwName))
                continue;
            const size_t nChars = CopyReadable(table.dwBase + dwName, pszName, EXPORT_NAME_SIZE - 1);
            pszName[nChars] = '\0';
            // Only the name's own characters: a name without its zero in reach stays cut.
            for (char* pch = pszName; *pch != '\0'; ++pch)
                if (static_cast<unsigned char>(*pch) < 0x20 || static_cast<unsigned char>(*pch) > 0x7E)
                    *pch = '?';
            // An empty or unreadable name does not end the search, as another name may lead to the
            // same function.
            if (pszName[0] != '\0')
                return;
        }
        if (nRead * 2 < nWanted)
            break;
    }
    // Adds the base back to get the public ordinal: base 1 and index 4 give #5.
    FormatText(pszName, EXPORT_NAME_SIZE, "#%u", static_cast<unsigned>(table.exports.Base + dwIndex));
}

bool IsCode(uint32_t dwAddress)
{
    MEMORY_BASIC_INFORMATION mbi;
    return VirtualQuery(AddressPointer(dwAddress), &mbi, sizeof mbi) != 0 && IsReadable(mbi) && IsExecutable(mbi);
}

void NameAddress(CrashSnapshot& snap, uint32_t dwAddress)
{
    ExportNames& names = snap.exports;
    for (size_t i = 0; i < names.nNames; ++i)
        if (names.aNames[i].dwAddress == dwAddress)
            return;
    const ModuleEntry* pModule = FindModule(snap.aModules, snap.nModules, dwAddress);
    // The cheaper tests come first, and the memory is queried only for an address in a candidate
    // module while a place is free.
    if (names.nNames == MAX_EXPORT_NAMES || pModule == nullptr || !IsCandidate(KindOf(*pModule, snap)) ||
        !IsCode(dwAddress))
        return;
    ExportTable table;
    uint32_t dwIndex = 0, dwFunction = 0;
    if (!ReadExportTable(pModule->dwBase, table) || !NearestFunction(table, dwAddress - pModule->dwBase, dwIndex, dwFunction))
        return;
    // A place is taken only once a function was found, so failed addresses use up none. Base
    // 0x10000000 and function 0x1200 give a dwStart of 0x10001200.
    ExportName& name = names.aNames[names.nNames++];
    name.dwAddress = dwAddress;
    name.dwStart = pModule->dwBase + dwFunction;
    FunctionName(table, dwIndex, name.szName);
}

} // namespace

void TakeExportNames(CrashSnapshot& snap)
{
    NameAddress(snap, snap.registers.general.dwEip);
    for (size_t i = 0; i < snap.nFrames; ++i)
        NameAddress(snap, snap.aFrames[i].dwValue);
    // EIP comes round again here, but NameAddress adds no second entry for an address it already
    // holds.
    for (const GeneralRegister& reg : GENERAL_REGISTERS)
        NameAddress(snap, snap.registers.general.*reg.pdwValue);
    const PatchedCode& patched = snap.patched;
    for (size_t i = 0; i < patched.nChecks; ++i)
        if (patched.aChecks[i].jump.bHaveTarget)
            NameAddress(snap, patched.aChecks[i].jump.dwTarget);
}
