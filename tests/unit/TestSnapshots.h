// Pieces of snapshots for the unit tests of the extended section's parts, and the text of one part.
#pragma once

#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "core/ExtendedSection.h"
#include "core/HookOwners.h"
#include "core/SectionText.h"
#include "core/Snapshot.h"

// scmcrash's entries, inside the scmcrash.asi of PartSnapshot.
constexpr OwnEntries TEST_OWN_ENTRIES = { 0x62801000, 0x62801100, 0x62801110 };

// The site as read at the crash: the seven bytes, judged against the snapshot's module list.
inline void PutSite(CrashSnapshot& snap, const uint8_t* pbBytes)
{
    snap.host.site.bRead = true;
    memcpy(snap.host.site.abBytes, pbBytes, SITE_BYTE_COUNT);
    JudgeCrashSite(snap);
}

// scmcrash's own hook at the site, written at load over the game's bytes.
inline void PutOwnSite(CrashSnapshot& snap)
{
    snap.host.site.watch.own = TEST_OWN_ENTRIES;
    snap.host.site.watch.loadState = SiteState::ORIGINAL;
    snap.host.site.watch.bHeld = true;
    uint8_t abOwn[SITE_BYTE_COUNT];
    OwnSiteBytes(TEST_OWN_ENTRIES.dwHook, abOwn);
    PutSite(snap, abOwn);
}

// plugins\bar.dll's mov ecx, esi; call at the site, aimed at scmcrash's chained entry, which goes on
// to bar.dll's code.
inline void PutChainedSite(CrashSnapshot& snap)
{
    snap.host.site.watch.dwChained = 0x11000040;
    const uint8_t abChained[SITE_BYTE_COUNT] = { 0x8B, 0xCE, 0xE8, 0x49, 0x71, 0x39, 0x62 };
    PutSite(snap, abChained);
}

// A check of a frame in the host whose bytes differ from the file at offsets 4 to 8.
inline PatchCheck DifferingCheck(uint32_t dwStart, JumpFound jump)
{
    PatchCheck check = {};
    check.dwAddress = dwStart + 16;
    check.state = PatchState::DIFFERS;
    check.dwStart = dwStart;
    check.nBytes = 32;
    check.nFirst = 4;
    check.nLast = 8;
    for (size_t i = 0; i < 32; ++i) {
        check.abMemory[i] = static_cast<uint8_t>(i);
        check.abFile[i] = static_cast<uint8_t>(i >= 4 && i <= 8 ? 0x90 : i);
    }
    check.jump = jump;
    return check;
}

inline ModuleEntry Module(uint32_t dwBase, uint32_t dwSize, const char* szName)
{
    ModuleEntry module = {};
    module.dwBase = dwBase;
    module.dwSize = dwSize;
    strncpy(module.szName, szName, MODULE_NAME_SIZE - 1);
    return module;
}

// A snapshot for the tests of the section's parts: the game, plugins, a system DLL and another
// module outside the game folder, on the heap (it is large), the host known by its base.
inline std::unique_ptr<CrashSnapshot> PartSnapshot()
{
    std::unique_ptr<CrashSnapshot> pSnap(new CrashSnapshot());
    CrashSnapshot& snap = *pSnap;
    snap.bHaveModules = true;
    const ModuleEntry modules[] = {
        Module(0x00400000, 0x01176000, "gta_sa.exe"),
        Module(0x10000000, 0x00020000, "scripts\\foo.asi"),
        Module(0x11000000, 0x00010000, "plugins\\bar.dll"),
        Module(0x20000000, 0x00010000, "D:\\tools\\overlay.dll"),
        Module(0x62800000, 0x00008000, "scmcrash.asi"),
        Module(0x7B600000, 0x000C0000, "C:\\windows\\system32\\kernel32.dll"),
    };
    snap.nModules = sizeof modules / sizeof modules[0];
    memcpy(snap.aModules, modules, sizeof modules);
    snap.host.bHaveExe = true;
    strcpy(snap.host.szExeName, "gta_sa.exe");
    snap.dwImageBase = 0x00400000;
    strcpy(snap.szWindowsFolder, "C:\\Windows");
    snap.host.build = snap.host.site.watch.loadBuild = GameBuild::V10_US;
    PutOwnSite(snap);
    return pSnap;
}

// The text that one part writes for the snapshot, in a buffer as large as the section's.
inline std::string ComposePart(void (*pfnCompose)(TextSink&, const CrashSnapshot&), const CrashSnapshot& snap)
{
    std::unique_ptr<char[]> pszBuf(new char[EXTENDED_SECTION_SIZE]);
    pszBuf[0] = '\0';
    TextSink sink = { pszBuf.get(), EXTENDED_SECTION_SIZE, 0, false };
    pfnCompose(sink, snap);
    return pszBuf.get();
}

inline std::vector<std::string> PartLines(const std::string& strText)
{
    std::vector<std::string> vstrLines;
    size_t nStart = 0;
    for (size_t nEnd; (nEnd = strText.find("\r\n", nStart)) != std::string::npos; nStart = nEnd + 2)
        vstrLines.push_back(strText.substr(nStart, nEnd - nStart));
    return vstrLines;
}
