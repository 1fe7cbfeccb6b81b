#include "win/TakeModules.h"

#include <cstring>

#include "core/Modules.h"
#include "core/VersionResource.h"
#include "win/CheckedRead.h"
#include "win/NtLayout.h"

namespace {

constexpr size_t MAX_LIST_STEPS = 4 * MAX_MODULES;     // bounds the module walk, also a list that loops
constexpr size_t MAX_RESOURCE_ENTRIES = 64;            // entries looked at in one resource directory
constexpr size_t VERSION_BYTES = 128;                  // the fixed file information lies in these
constexpr uint32_t RT_VERSION_ID = 16;
constexpr uint32_t RESOURCE_SUBDIRECTORY = 0x80000000;

// A loader's name holds at most 32767 UTF-16 units (its length is a 16-bit count of bytes), each
// at most three bytes of UTF-8.
constexpr size_t MAX_NAME_UNITS = 32767;

wchar_t g_wszName[MAX_NAME_UNITS];
char g_szUtf8Name[3 * MAX_NAME_UNITS];
char g_szExePath[MODULE_NAME_SIZE];
uint32_t g_adwWalked[MAX_LIST_STEPS];   // the entries of the module walk so far

// The module's full path in UTF-8, so that names outside the user's code page survive; a path
// longer than the entry's buffer is cut with a mark (FitPath).
void TakeModuleName(const LoaderEntry& entry, char* pszName)
{
    const size_t nChars = CopyReadable(entry.dwFullName, g_wszName, entry.wFullNameBytes & ~1u) / sizeof(wchar_t);
    const int nLength = nChars == 0 ? 0 : WideCharToMultiByte(CP_UTF8, 0, g_wszName, static_cast<int>(nChars), g_szUtf8Name,
                                                              sizeof g_szUtf8Name, nullptr, nullptr);
    if (nLength <= 0)
        strcpy(pszName, "(name unreadable)");
    else
        FitPath(pszName, MODULE_NAME_SIZE, g_szUtf8Name, static_cast<size_t>(nLength));
}

bool WalkedBefore(uint32_t dwEntry, size_t nSteps)
{
    for (size_t i = 0; i < nSteps; ++i)
        if (g_adwWalked[i] == dwEntry)
            return true;
    return false;
}

// The offset field of the first entry of a resource directory, or of its entry with the given ID.
bool ResourceEntry(uint32_t dwDirectory, bool bById, uint32_t dwId, uint32_t& dwOffset)
{
    IMAGE_RESOURCE_DIRECTORY directory;
    if (!ReadStruct(dwDirectory, directory))
        return false;
    size_t nEntries = static_cast<size_t>(directory.NumberOfNamedEntries) + directory.NumberOfIdEntries;
    if (nEntries > MAX_RESOURCE_ENTRIES)
        nEntries = MAX_RESOURCE_ENTRIES;
    for (size_t i = 0; i < nEntries; ++i) {
        ResourceDirectoryEntry entry;
        if (!ReadStruct(dwDirectory + sizeof directory + static_cast<uint32_t>(i * sizeof entry), entry))
            return false;
        if (!bById || entry.dwName == dwId) {
            dwOffset = entry.dwOffset;
            return true;
        }
    }
    return false;
}

// The version resource: type RT_VERSION, then its first name and its first language.
bool TakeFileVersion(uint32_t dwImageBase, const IMAGE_DATA_DIRECTORY& resources, uint16_t* pawVersion)
{
    if (resources.VirtualAddress == 0)
        return false;
    const uint32_t dwRoot = dwImageBase + resources.VirtualAddress;
    uint32_t dwType, dwName, dwLanguage;
    if (!ResourceEntry(dwRoot, true, RT_VERSION_ID, dwType) || (dwType & RESOURCE_SUBDIRECTORY) == 0 ||
        !ResourceEntry(dwRoot + (dwType & ~RESOURCE_SUBDIRECTORY), false, 0, dwName) ||
        (dwName & RESOURCE_SUBDIRECTORY) == 0 ||
        !ResourceEntry(dwRoot + (dwName & ~RESOURCE_SUBDIRECTORY), false, 0, dwLanguage) ||
        (dwLanguage & RESOURCE_SUBDIRECTORY) != 0)
        return false;
    IMAGE_RESOURCE_DATA_ENTRY data;
    if (!ReadStruct(dwRoot + dwLanguage, data))
        return false;
    uint8_t abVersion[VERSION_BYTES];
    const size_t nWanted = data.Size < sizeof abVersion ? data.Size : sizeof abVersion;
    const size_t nRead = CopyReadable(dwImageBase + data.OffsetToData, abVersion, nWanted);
    return FixedFileVersion(abVersion, nRead, pawVersion);
}

} // namespace

// Walks the loader's list in load order, each entry once; the host executable's path is kept for
// the game folder.
void TakeModules(CrashSnapshot& snap, uint32_t dwPeb, uint32_t dwImageBase)
{
    uint32_t dwLoaderData;
    uint32_t dwEntry;
    if (!ReadStruct(dwPeb + PEB_LOADER_DATA, dwLoaderData) || !ReadStruct(dwLoaderData + LOADER_DATA_LOAD_ORDER, dwEntry))
        return;
    snap.bHaveModules = true;
    const uint32_t dwHead = dwLoaderData + LOADER_DATA_LOAD_ORDER;
    for (size_t nSteps = 0; dwEntry != dwHead; ++nSteps) {
        LoaderEntry entry;
        if (nSteps == MAX_LIST_STEPS || !ReadStruct(dwEntry, entry)) {
            snap.bModulesCut = true;
            break;
        }
        if (WalkedBefore(dwEntry, nSteps)) {
            snap.bModulesLoop = true;
            break;
        }
        g_adwWalked[nSteps] = dwEntry;
        if (snap.nModules == MAX_MODULES) {
            ++snap.nModulesSkipped;
        } else {
            ModuleEntry& module = snap.aModules[snap.nModules++];
            module.dwBase = entry.dwBase;
            module.dwSize = entry.dwSize;
            TakeModuleName(entry, module.szName);
            if (entry.dwBase == dwImageBase) {
                snap.host.bHaveExe = true;
                strcpy(g_szExePath, module.szName);
                strcpy(snap.host.szExeName, FileNameOf(module.szName));
            }
        }
        dwEntry = entry.dwNext;
    }

    // The game folder is the executable's: names below it are shown relative to it.
    if (snap.host.bHaveExe) {
        g_szExePath[FileNameOf(g_szExePath) - g_szExePath] = '\0';
        for (size_t i = 0; i < snap.nModules; ++i) {
            char* pszName = snap.aModules[i].szName;
            const char* pszBelow = PathBelowFolder(pszName, g_szExePath);
            memmove(pszName, pszBelow, strlen(pszBelow) + 1);
        }
    }
    SortModules(snap.aModules, snap.nModules);
}

void TakeHostHeader(HostBuild& host, uint32_t dwImageBase)
{
    IMAGE_NT_HEADERS32 nt;
    if (!ReadImageHeaders(dwImageBase, nt))
        return;
    host.bHaveHeader = true;
    host.dwImageSize = nt.OptionalHeader.SizeOfImage;
    host.dwTimeStamp = nt.FileHeader.TimeDateStamp;
    host.wCharacteristics = nt.FileHeader.Characteristics;
    host.bHaveVersion = TakeFileVersion(dwImageBase, nt.OptionalHeader.DataDirectory[IMAGE_DIRECTORY_ENTRY_RESOURCE],
                                        host.awVersion);
}
