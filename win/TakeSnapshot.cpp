#include "win/TakeSnapshot.h"

#include <cstring>

#include "core/CodeForms.h"
#include "core/HookOwners.h"
#include "core/Modules.h"
#include "core/VersionResource.h"
#include "core/WideDivision.h"
#include "win/CheckedRead.h"
#include "win/NtLayout.h"

namespace {

constexpr size_t MAX_LIST_STEPS = 4 * MAX_MODULES;     // bounds the module walk, also a list that loops
constexpr size_t MAX_RESOURCE_ENTRIES = 64;            // entries looked at in one resource directory
constexpr size_t VERSION_BYTES = 128;                  // the fixed file information lies in these
constexpr uint32_t SCAN_MAX_BYTES = 1024 * 1024;       // the stack scan's bound
constexpr uint32_t SCAN_OUTSIDE_BYTES = 64 * 1024;     // ... when ESP lies outside the thread's stack
constexpr uint32_t RT_VERSION_ID = 16;
constexpr uint32_t RESOURCE_SUBDIRECTORY = 0x80000000;

// A loader's name holds at most 32767 UTF-16 units (its length is a 16-bit count of bytes), each
// at most three bytes of UTF-8.
constexpr size_t MAX_NAME_UNITS = 32767;

wchar_t g_wszName[MAX_NAME_UNITS];
char g_szUtf8Name[3 * MAX_NAME_UNITS];
char g_szExePath[MODULE_NAME_SIZE];
uint32_t g_adwWalked[MAX_LIST_STEPS];   // the entries of the module walk so far
uint32_t g_adwScanChunk[1024];

// The code bytes right before a possible return address, up to LONGEST_CALL of them, taken only
// from executable memory that also holds the address itself; returns how many were copied.
size_t CopyCodeBefore(uint32_t dwReturn, uint8_t* pbCode)
{
    MEMORY_BASIC_INFORMATION mbi;
    if (dwReturn == 0 || VirtualQuery(AddressPointer(dwReturn - 1), &mbi, sizeof mbi) == 0 || !IsReadable(mbi) ||
        !IsExecutable(mbi))
        return 0;
    const uint32_t dwRegion = PointerAddress(mbi.BaseAddress);
    if (dwReturn - dwRegion >= mbi.RegionSize)
        return 0;
    const size_t nBytes = dwReturn - dwRegion < LONGEST_CALL ? dwReturn - dwRegion : LONGEST_CALL;
    return ReadMemory(dwReturn - static_cast<uint32_t>(nBytes), pbCode, nBytes) == nBytes ? nBytes : 0;
}

bool IsLikelyReturnAddress(const CrashSnapshot& snap, uint32_t dwValue)
{
    if (FindModule(snap.aModules, snap.nModules, dwValue) == nullptr)
        return false;
    uint8_t abCode[LONGEST_CALL];
    const size_t nBytes = CopyCodeBefore(dwValue, abCode);
    return EndsWithCall(abCode, nBytes);
}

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

// Scans from ESP towards the stack's base for likely return addresses, a chunk at a time. The base
// is the thread block's only as far as committed memory runs up from ESP: a block overwritten with
// a base far above would have the scan run through whatever lies beyond the stack.
void ScanStack(CrashSnapshot& snap)
{
    const bool bOnStack = snap.bHaveStackLimits && snap.registers.general.dwEsp >= snap.dwStackLimit && snap.registers.general.dwEsp < snap.dwStackBase;
    const uint32_t dwStart = snap.registers.general.dwEsp & ~3u;
    const uint32_t dwBound = bOnStack ? SCAN_MAX_BYTES : SCAN_OUTSIDE_BYTES;
    const uint32_t dwRoom = 0xFFFFFFFCu - dwStart;
    uint32_t dwEnd = dwStart + (dwRoom < dwBound ? dwRoom : dwBound);
    const uint32_t dwBase = bOnStack ? CommittedEnd(dwStart, snap.dwStackBase) : 0;
    const bool bToBase = bOnStack && dwBase - dwStart <= dwBound;
    if (bToBase)
        dwEnd = dwBase;

    uint32_t dwAt = dwStart;
    while (dwAt < dwEnd) {
        const size_t nWanted = dwEnd - dwAt < sizeof g_adwScanChunk ? dwEnd - dwAt : sizeof g_adwScanChunk;
        const size_t nRead = CopyReadable(dwAt, g_adwScanChunk, nWanted) & ~size_t{ 3 };
        for (size_t i = 0; i < nRead / 4; ++i) {
            if (!IsLikelyReturnAddress(snap, g_adwScanChunk[i]))
                continue;
            const uint32_t dwSlot = dwAt + static_cast<uint32_t>(i * 4);
            snap.aFrames[snap.nFrames++] = { dwSlot, g_adwScanChunk[i] };
            if (snap.nFrames == MAX_STACK_FRAMES) {
                snap.scanEnd = ScanEnd::FRAME_LIMIT;
                snap.dwScanStop = dwSlot + 4;
                return;
            }
        }
        dwAt += static_cast<uint32_t>(nRead);
        if (nRead < nWanted) {
            snap.scanEnd = dwAt == dwStart ? ScanEnd::NOT_RUN : ScanEnd::UNREADABLE;
            snap.dwScanStop = dwAt;
            return;
        }
    }
    snap.scanEnd = bToBase ? ScanEnd::STACK_BASE : ScanEnd::SIZE_LIMIT;
    snap.dwScanStop = dwAt;
}

// The site and the build words read again at the crash: another module may have written either.
void TakeSiteAndBuild(HostBuild& host, const SiteWatch& watch)
{
    host.site.watch = watch;
    host.site.bRead = watch.bInImage && CopyReadable(SCRIPT_COMMAND_SITE, host.site.abBytes, SITE_BYTE_COUNT) == SITE_BYTE_COUNT;
    host.words = ReadBuildWords();
    host.build = BuildOf(host.words);
}

} // namespace

BuildWords ReadBuildWords()
{
    BuildWords words;
    words.bHaveV101 = ReadStruct(BUILD_WORD_V101_EU, words.dwV101);
    words.bHaveV10 = ReadStruct(BUILD_WORD_V10, words.dwV10);
    words.bHaveSteam = ReadStruct(BUILD_WORD_STEAM, words.dwSteam);
    return words;
}

void TakeCrashTime(CrashSnapshot& snap)
{
    SYSTEMTIME local;
    GetLocalTime(&local);
    snap.time = { local.wYear, local.wMonth, local.wDay, local.wHour, local.wMinute, local.wSecond, false, 0 };
    TIME_ZONE_INFORMATION zone;
    const DWORD dwZone = GetTimeZoneInformation(&zone);
    if (dwZone != TIME_ZONE_ID_INVALID) {
        LONG nBias = zone.Bias;
        if (dwZone == TIME_ZONE_ID_DAYLIGHT)
            nBias += zone.DaylightBias;
        else if (dwZone == TIME_ZONE_ID_STANDARD)
            nBias += zone.StandardBias;
        snap.time.bHaveOffset = true;
        snap.time.nOffsetMinutes = -nBias;
    }

    FILETIME ftCreation, ftExit, ftKernel, ftUser, ftNow;
    if (GetProcessTimes(GetCurrentProcess(), &ftCreation, &ftExit, &ftKernel, &ftUser)) {
        GetSystemTimeAsFileTime(&ftNow);
        const uint64_t qwCreation = (uint64_t{ ftCreation.dwHighDateTime } << 32) | ftCreation.dwLowDateTime;
        const uint64_t qwNow = (uint64_t{ ftNow.dwHighDateTime } << 32) | ftNow.dwLowDateTime;
        snap.bHaveUptime = qwNow >= qwCreation;
        uint16_t wRest;
        snap.qwUptimeMs = DivideWide(qwNow - qwCreation, 10000, wRest);   // file times count 100 ns
    }
}

void TakeCrashSnapshot(CrashSnapshot& snap, const SiteWatch& watch, uint32_t dwThreadBlock)
{
    TakeSiteAndBuild(snap.host, watch);

    NT_TIB tib;
    if (ReadStruct(dwThreadBlock, tib)) {
        snap.bHaveStackLimits = true;
        snap.dwStackBase = PointerAddress(tib.StackBase);
        snap.dwStackLimit = PointerAddress(tib.StackLimit);
    }

    uint32_t dwPeb;
    uint32_t dwImageBase;
    if (ReadStruct(dwThreadBlock + TEB_PEB, dwPeb) && ReadStruct(dwPeb + PEB_IMAGE_BASE, dwImageBase)) {
        snap.dwImageBase = dwImageBase;
        TakeModules(snap, dwPeb, dwImageBase);
        if (snap.host.bHaveExe)
            TakeHostHeader(snap.host, dwImageBase);
    }
    JudgeCrashSite(snap);

    ScanStack(snap);
    snap.nStackWords = CopyReadable(snap.registers.general.dwEsp, snap.adwStackWords, STACK_DUMP_BYTES) / 4;
}
