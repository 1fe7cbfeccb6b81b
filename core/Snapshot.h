// What the extended section is made from: plain data that the crash-time code fills with checked
// reads of the process. Portable: no Windows type, no pointer into the process.
#pragma once

#include <cstddef>
#include <cstdint>

#include "core/ScriptSnapshot.h"
#include "core/CrashDetail.h"
#include "core/SiteForm.h"
#include "host/HostContract.h"

constexpr size_t MAX_MODULES       = 256;       // modules kept; more are counted, not listed
constexpr size_t MODULE_NAME_SIZE  = 260;       // a full path, as the platform's MAX_PATH
constexpr size_t MAX_STACK_FRAMES  = 32;
constexpr size_t STACK_DUMP_BYTES  = 256;
constexpr size_t STACK_DUMP_WORDS  = STACK_DUMP_BYTES / 4;

struct ModuleEntry {
    uint32_t dwBase;
    uint32_t dwSize;
    char     szName[MODULE_NAME_SIZE];  // relative to the game folder when it lies below it
};

// The script-command site as read at the crash, beside what scmcrash did there while the game ran.
struct SiteRecord {
    SiteWatch watch;
    bool      bRead;                       // the seven bytes could be read at the crash
    uint8_t   abBytes[SITE_BYTE_COUNT];
    SiteCode  code;
    SiteState state;                       // judged at the crash (JudgeCrashSite)
};

struct HostBuild {
    bool     bHaveExe;         // the host executable's module was found
    char     szExeName[MODULE_NAME_SIZE];  // file name alone
    bool     bHaveHeader;      // its PE header could be read
    uint32_t dwImageSize;
    uint32_t dwTimeStamp;      // seconds since 1970-01-01 UTC, as the linker wrote it
    uint16_t wCharacteristics; // of the file header: large-address-awareness among them
    bool     bHaveVersion;     // a version resource with fixed file information
    uint16_t awVersion[4];     // major, minor, build, revision
    BuildWords words;          // read at the crash
    GameBuild  build;
    SiteRecord site;
};

// A likely return address: a word of the stack that points just after a call in a module's code.
struct StackFrame {
    uint32_t dwStackAddress;
    uint32_t dwValue;
};

enum class ScanEnd : uint8_t {
    NOT_RUN,      // no stack was readable at ESP
    STACK_BASE,   // the whole stack from ESP to its base was scanned
    FRAME_LIMIT,  // MAX_STACK_FRAMES were found
    UNREADABLE,   // a page of the stack could not be read
    SIZE_LIMIT,   // the scan's bound of bytes was reached before the base
};

struct LocalTime {
    uint16_t wYear, wMonth, wDay, wHour, wMinute, wSecond;
    bool     bHaveOffset;
    int32_t  nOffsetMinutes;   // local time minus UTC
};

struct CrashSnapshot {
    uint32_t   dwEip;
    uint32_t   dwEsp;
    LocalTime  time;
    bool       bHaveUptime;
    uint64_t   qwUptimeMs;

    HostBuild  host;
    ScriptSnapshot script;   // read only when host.build is the expected one

    bool       bHaveModules;   // the loader's module list could be read
    bool       bModulesCut;    // a link of the list could not be followed: the list ends early
    bool       bModulesLoop;   // a link leads back to an entry already listed: the list ends there
    size_t     nModules;       // entries in aModules, sorted by base
    size_t     nModulesSkipped;  // modules of the list that found no room
    ModuleEntry aModules[MAX_MODULES];

    bool       bHaveStackLimits;  // the thread information block could be read
    uint32_t   dwStackBase;       // highest address of the stack, excluded
    uint32_t   dwStackLimit;      // lowest committed address
    ScanEnd    scanEnd;
    uint32_t   dwScanStop;        // the first address that was not scanned
    size_t     nFrames;
    StackFrame aFrames[MAX_STACK_FRAMES];
    size_t     nStackWords;       // words of the dump that could be read from ESP
    uint32_t   adwStackWords[STACK_DUMP_WORDS];

    CrashDetail detail;           // exception, registers, code, patched host code, memory
};
