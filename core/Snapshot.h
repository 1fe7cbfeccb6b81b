// What the extended section is made from: plain data that the crash-time code fills with checked
// reads of the process, the registers taken once from the crash's context among it. Portable: no
// Windows type, no pointer into the process.
#pragma once

#include <cstddef>
#include <cstdint>

#include "core/CodeForms.h"
#include "core/FreezeFacts.h"
#include "core/Registers.h"
#include "core/ScriptSnapshot.h"
#include "core/SiteForm.h"
#include "core/UnloadedModules.h"
#include "core/WatchRecord.h"
#include "host/HostContract.h"

constexpr size_t MAX_EXCEPTION_PARAMS = 15;     // the platform's EXCEPTION_MAXIMUM_PARAMETERS
constexpr size_t THROW_TYPE_SIZE      = 128;    // a decorated type name, cut to this
constexpr size_t FOLDER_SIZE          = 260;
constexpr size_t CODE_BYTES_BEFORE    = 16;
constexpr size_t CODE_BYTES_AFTER     = 16;
constexpr size_t CODE_BYTES           = CODE_BYTES_BEFORE + 1 + CODE_BYTES_AFTER;   // the byte at EIP between
constexpr size_t PATCH_WINDOW_BEFORE  = 16;     // bytes compared before an address, and from it on
constexpr size_t PATCH_WINDOW         = 2 * PATCH_WINDOW_BEFORE;
constexpr size_t MAX_PATCH_CHECKS     = 16;     // the fault address and the first host frames
constexpr size_t MAX_EXPORT_NAMES     = 64;     // the section's code addresses in mods: EIP, frames, registers, jumps
constexpr size_t EXPORT_NAME_SIZE     = 96;     // an exported name, cut to this

// What the exception's throw information gave for a C++ exception of MSVC-built code.
enum class ThrowType : uint8_t {
    NOT_CXX,      // another exception code
    READ,         // szThrowType holds the decorated name of the first catchable type
    UNREADABLE,   // a record of the chain could not be read, or held no name
};

struct ExceptionFacts {
    bool      bHave;
    uint32_t  dwCode;
    uint32_t  nParams;                     // at most MAX_EXCEPTION_PARAMS kept
    uint32_t  adwParams[MAX_EXCEPTION_PARAMS];
    ThrowType throwType;
    char      szThrowType[THROW_TYPE_SIZE];
};

struct CodeAroundEip {
    uint8_t abBytes[CODE_BYTES];           // from EIP - CODE_BYTES_BEFORE
    bool    abReadable[CODE_BYTES];
};

enum class PatchState : uint8_t {
    SAME,           // memory holds the file's bytes
    DIFFERS,        // the bytes from nFirst to nLast differ
    NO_FILE_BYTES,  // the window lies in no section's raw data of the file
    UNREADABLE,     // the memory or the file could not be read
};

struct PatchCheck {
    uint32_t   dwAddress;       // the fault address or a frame's return address
    bool       bFault;
    PatchState state;
    uint32_t   dwStart;         // address of the first byte compared
    size_t     nBytes;          // bytes compared
    size_t     nFirst;          // the first and last differing byte, offsets from dwStart
    size_t     nLast;
    uint8_t    abMemory[PATCH_WINDOW];
    uint8_t    abFile[PATCH_WINDOW];
    JumpFound  jump;
};

enum class ExeFile : uint8_t {
    NOT_NEEDED,     // no address to compare lay in the executable
    COMPARED,
    UNREADABLE,     // its path, or its headers on disk, could not be read
    RELOCATED,      // loaded away from the file's base: bytes would differ by relocation alone
};

struct PatchedCode {
    ExeFile    exeFile;
    uint32_t   dwFileBase;      // the image base that the file names
    size_t     nChecks;
    PatchCheck aChecks[MAX_PATCH_CHECKS];
};

struct MemoryFacts {
    bool     bHaveWalk;
    bool     bWalkCut;          // the walk's bound of regions was reached
    uint32_t dwTotal;           // from the lowest to the highest address a program may use
    uint32_t dwFree;
    uint32_t dwLargestFree;
    uint32_t dwLargestFreeBase;
    uint32_t dwPrivate;         // committed private memory: heaps, stacks, allocations
};

// The exported function of a mod that holds a code address of the section: the nearest export at
// or below it, read from the module's export table.
struct ExportName {
    uint32_t dwAddress;
    uint32_t dwStart;                      // the exported function's address
    char     szName[EXPORT_NAME_SIZE];     // its name, or "#" and its ordinal when it has none
};

struct ExportNames {
    size_t     nNames;
    ExportName aNames[MAX_EXPORT_NAMES];
};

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
    uint32_t  dwHistoryCount;              // the hook's count of recorded commands at the crash
    bool      bHaveCounter;                // the game's command counter could be read
    uint16_t  wCounter;
    CommandRoutes routes;                  // the other routines that run commands, at the crash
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

// The watcher beside the game, as its record and the system say at the crash.
struct WatcherFacts {
    WatcherStart start;
    uint32_t     dwId;       // its process, when started
    uint32_t     dwError;    // why it could not start
    bool         bEnded;     // started, and ended since: another program ended it
};

struct CrashSnapshot {
    RegisterFacts registers;      // EIP and ESP among them: where the crash happened
    LocalTime  time;
    bool       bHaveUptime;
    uint64_t   qwUptimeMs;
    WatcherFacts watcher;

    HostBuild  host;
    ScriptSnapshot script;   // read only when host.build is the expected one

    bool       bHaveModules;   // the loader's module list could be read
    bool       bModulesCut;    // a link of the list could not be followed: the list ends early
    bool       bModulesLoop;   // a link leads back to an entry already listed: the list ends there
    size_t     nModules;       // entries in aModules, sorted by base
    size_t     nModulesSkipped;  // modules of the list that found no room
    ModuleEntry aModules[MAX_MODULES];
    UnloadedModules unloaded;

    bool       bHaveStackLimits;  // the thread information block could be read
    uint32_t   dwStackBase;       // highest address of the stack, excluded
    uint32_t   dwStackLimit;      // lowest committed address
    ScanEnd    scanEnd;
    uint32_t   dwScanStop;        // the first address that was not scanned
    size_t     nFrames;
    StackFrame aFrames[MAX_STACK_FRAMES];
    size_t     nStackWords;       // words of the dump that could be read from ESP
    uint32_t   adwStackWords[STACK_DUMP_WORDS];

    // The detail: the exception, the code around EIP, the host code against its file, the address
    // space and the mods' exported names.
    uint32_t       dwImageBase;   // the host executable's, from the process block
    char           szWindowsFolder[FOLDER_SIZE];
    ExceptionFacts exception;
    CodeAroundEip  code;
    PatchedCode    patched;
    MemoryFacts    memory;
    ExportNames    exports;

    bool           bFrozen;       // no exception: the game froze, and the player chose to end it
    FreezeFacts    freeze;
};
