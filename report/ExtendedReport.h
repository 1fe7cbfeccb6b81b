// The extended section that follows the report in errordump.txt: where the crash happened (module
// and offset), how it got there (a scan of the stack for return addresses), which host build it is
// and which modules were loaded. Portable: the snapshot is plain data that the crash filter fills
// with checked reads; this part only tests bytes, sorts, looks up and writes text.
#pragma once

#include <cstddef>
#include <cstdint>

constexpr size_t EXTENDED_REPORT_SIZE = 32768;  // the section's buffer; a full module list fits
constexpr size_t MIN_EXTENDED_REPORT_SIZE = 8192;
constexpr size_t MAX_MODULES       = 256;       // modules kept; more are counted, not listed
constexpr size_t MODULE_NAME_SIZE  = 260;       // a full path, as the platform's MAX_PATH
constexpr size_t MAX_STACK_FRAMES  = 32;
constexpr size_t STACK_DUMP_BYTES  = 256;
constexpr size_t STACK_DUMP_WORDS  = STACK_DUMP_BYTES / 4;
constexpr size_t LONGEST_CALL      = 7;         // FF 94 SIB disp32 and FF 14 SIB disp32
constexpr size_t SITE_BYTE_COUNT   = 7;         // the bytes that the patch replaces

// The host's own bytes at the script-command site, `inc word [COMMAND_COUNTER]`.
constexpr uint8_t ORIGINAL_SITE_BYTES[SITE_BYTE_COUNT] = { 0x66, 0xFF, 0x05, 0xF4, 0x47, 0xA4, 0x00 };

struct ModuleEntry {
    uint32_t dwBase;
    uint32_t dwSize;
    char     szName[MODULE_NAME_SIZE];  // relative to the game folder when it lies below it
};

// What the seven bytes of the script-command site held before the patch.
enum class SiteState : uint8_t {
    NOT_READ,   // not patched at start-up (not in the executable's image, or not writable): nothing read
    ORIGINAL,   // the host's own bytes: the build that the known crash sites belong to
    OTHER,      // something else: another build, or a program that is not the host
};

struct SiteRecord {
    SiteState state;
    uint8_t   abBytes[SITE_BYTE_COUNT];
};

struct HostBuild {
    bool     bHaveExe;         // the host executable's module was found
    char     szExeName[MODULE_NAME_SIZE];  // file name alone
    bool     bHaveHeader;      // its PE header could be read
    uint32_t dwImageSize;
    uint32_t dwTimeStamp;      // seconds since 1970-01-01 UTC, as the linker wrote it
    bool     bHaveVersion;     // a version resource with fixed file information
    uint16_t awVersion[4];     // major, minor, build, revision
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

    bool       bHaveModules;   // the loader's module list could be read
    bool       bModulesCut;    // a link of the list could not be followed: the list ends early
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
};

// Whether the nBytes that end at a code address end in a call, that is whether the address is a
// likely return address. pbCode points at the first of the nBytes (at most LONGEST_CALL are used,
// the last ones); fewer bytes than a form needs rule that form out.
bool EndsWithCall(const uint8_t* pbCode, size_t nBytes);

// Orders the modules by base, lowest first.
void SortModules(ModuleEntry* pModules, size_t nModules);

// The module that holds the address, in modules sorted by base; nullptr when none does.
const ModuleEntry* FindModule(const ModuleEntry* pModules, size_t nModules, uint32_t dwAddress);

// The part of the path below the folder (no separator at the start), or the whole path when it does
// not lie below it. Letters are compared without case, and '/' matches '\\'.
const char* PathBelowFolder(const char* szPath, const char* szFolder);

// The file name at the end of a path.
const char* FileNameOf(const char* szPath);

// The file version (major, minor, build, revision) of the fixed file information in the first bytes
// of a version resource; false when those bytes hold none.
bool FixedFileVersion(const uint8_t* pbResource, size_t nBytes, uint16_t* pawVersion);

// Classifies the site's bytes as they were found before the patch.
SiteRecord SiteRecordOf(const uint8_t* pbSiteBytes);

// What goes between the report and the section in the file: one empty line, after the end of the
// report's last line when the report does not end with one (a parameter dump has no line end).
const char* SectionSeparator(const char* szReport);

// Writes the section into pszBuf (nSize bytes, at least MIN_EXTENDED_REPORT_SIZE), every line ending
// in CR LF, always terminated. A section that would not fit ends with a line that says it was cut.
void ComposeExtendedReport(char* pszBuf, size_t nSize, const CrashSnapshot& snap);
