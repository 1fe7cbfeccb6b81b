/*
 * Keeps the module list in base order, finds the loaded or unloaded module behind an address, and
 * cuts paths down for display. SortModules has to run before FindModule, whose binary search
 * depends on that order; FindUnloaded scans its whole list and needs none. The path functions
 * return pointers into the string they are given, except FitPath, which writes a copy.
 */
#include "core/Modules.h"

#include <cstring>

void SortModules(ModuleEntry* pModules, size_t nModules)
{
    // Few modules and a crash at hand: an insertion sort, in place, with no allocation.
    for (size_t i = 1; i < nModules; ++i) {
        // An entry already in place costs one comparison, and equal bases keep their order.
        if (pModules[i - 1].dwBase <= pModules[i].dwBase)
            continue;
        // The entry is copied out first because the shift below overwrites its slot.
        const ModuleEntry moving = pModules[i];
        size_t j = i;
        for (; j > 0 && pModules[j - 1].dwBase > moving.dwBase; --j)
            pModules[j] = pModules[j - 1];
        pModules[j] = moving;
    }
}

const ModuleEntry* FindModule(const ModuleEntry* pModules, size_t nModules, uint32_t dwAddress)
{
    // The last module whose base is at or below the address is the only one that can hold it.
    size_t nLow = 0;
    // Entries before nLow have bases at or below the address, those from nHigh on have bases above
    // it. With bases 0x400000 and 0x10000000, address 0x10000010 ends with nLow at 2, so entry 1
    // is the candidate.
    size_t nHigh = nModules;
    while (nLow < nHigh) {
        const size_t nMid = nLow + (nHigh - nLow) / 2;
        if (pModules[nMid].dwBase <= dwAddress)
            nLow = nMid + 1;
        else
            nHigh = nMid;
    }
    if (nLow == 0)
        return nullptr;
    const ModuleEntry* pModule = &pModules[nLow - 1];
    return dwAddress - pModule->dwBase < pModule->dwSize ? pModule : nullptr;
}

const UnloadedModule* FindUnloaded(const UnloadedModules& unloaded, uint32_t dwAddress)
{
    const UnloadedModule* pLast = nullptr;
    const size_t nModules = unloaded.nModules < MAX_UNLOADED_MODULES ? unloaded.nModules : MAX_UNLOADED_MODULES;
    for (size_t i = 0; i < nModules; ++i) {
        const UnloadedModule& module = unloaded.aModules[i];
        // Address ranges can be reused after an unload, so the highest sequence number decides
        // among the modules that match.
        if (dwAddress - module.dwBase < module.dwSize && (pLast == nullptr || module.dwSequence > pLast->dwSequence))
            pLast = &module;
    }
    return pLast;
}

const char* PathBelowFolder(const char* szPath, const char* szFolder)
{
    // Separators at the folder's end are dropped, so "C:\Game\" and "C:\Game" compare alike.
    size_t nFolder = strlen(szFolder);
    while (nFolder > 0 && (szFolder[nFolder - 1] == '\\' || szFolder[nFolder - 1] == '/'))
        --nFolder;
    if (nFolder == 0)
        return szPath;
    for (size_t i = 0; i < nFolder; ++i) {
        char chPath = szPath[i];
        char chFolder = szFolder[i];
        if (chPath == '/')
            chPath = '\\';
        if (chFolder == '/')
            chFolder = '\\';
        if (chPath >= 'A' && chPath <= 'Z')
            chPath = static_cast<char>(chPath - 'A' + 'a');
        if (chFolder >= 'A' && chFolder <= 'Z')
            chFolder = static_cast<char>(chFolder - 'A' + 'a');
        if (chPath != chFolder)
            return szPath;   // also at the path's terminator, which no folder character equals
    }
    // The match must end at a separator with something after it: "C:\GameX\a.asi" is not below
    // "C:\Game". Getting the same pointer back is how callers recognise a path that is not below
    // the folder.
    if ((szPath[nFolder] != '\\' && szPath[nFolder] != '/') || szPath[nFolder + 1] == '\0')
        return szPath;
    return szPath + nFolder + 1;
}

const char* FileNameOf(const char* szPath)
{
    // A path that ends in a separator yields an empty name.
    const char* szName = szPath;
    for (const char* pch = szPath; *pch != '\0'; ++pch)
        if (*pch == '\\' || *pch == '/')
            szName = pch + 1;
    return szName;
}

namespace {

bool IsContinuationByte(char ch)
{
    return (static_cast<unsigned char>(ch) & 0xC0) == 0x80;
}

} // namespace

void FitPath(char* pszBuf, size_t nSize, const char* pPath, size_t nLength)
{
    if (nLength < nSize) {
        memcpy(pszBuf, pPath, nLength);
        pszBuf[nLength] = '\0';
        return;
    }
    const size_t nMark = sizeof PATH_CUT_MARK - 1;
    // nSize must be larger than the mark's length, or this unsigned subtraction wraps.
    const size_t nRoom = nSize - 1 - nMark;
    size_t nName = 0;   // the file name with the separator before it
    while (nName < nLength && pPath[nLength - 1 - nName] != '\\' && pPath[nLength - 1 - nName] != '/')
        ++nName;
    ++nName;
    // For nSize 86 the room is 80: a name of 50 bytes with its separator is kept whole and leaves
    // 30 for the head, while one of 70 exceeds 60 and only the last 40 bytes stay.
    const size_t nTail = nName > nRoom / 2 && nName <= nRoom * 3 / 4 ? nName : nRoom / 2;
    size_t nHead = nRoom - nTail;
    // If the first byte left out continues a character, the head backs up to that character's
    // start. The tail moves forward instead, so both adjustments only shorten the result.
    while (nHead > 0 && IsContinuationByte(pPath[nHead]))
        --nHead;
    size_t nTailStart = nLength - nTail;
    while (nTailStart < nLength && IsContinuationByte(pPath[nTailStart]))
        ++nTailStart;
    memcpy(pszBuf, pPath, nHead);
    memcpy(pszBuf + nHead, PATH_CUT_MARK, nMark);
    memcpy(pszBuf + nHead + nMark, pPath + nTailStart, nLength - nTailStart);
    pszBuf[nHead + nMark + nLength - nTailStart] = '\0';
}
