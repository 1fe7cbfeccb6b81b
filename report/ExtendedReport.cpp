/*
 * Turns a filled crash snapshot into the text of the extended report, using fixed arrays and the
 * caller's buffer. The parts are written one after another through a shared sink, so the first
 * line that finds no room ends the whole section and not just its own part. Addresses are named
 * through a binary search of the snapshot's modules, so that list must be sorted by base before
 * composing starts. The remaining functions are stateless helpers on raw bytes, paths and module
 * tables: they recognise a call before a return address, shorten a path, and find a file version
 * or the state of the patched site.
 */
#include "report/ExtendedReport.h"

#include <cstdarg>
#include <cstring>

#include "report/TextFormat.h"

namespace {

constexpr size_t LINE_SIZE = 512;          // one line of the section, longer than any it writes
constexpr size_t CUT_NOTE_ROOM = 80;       // kept free for the line that says the section was cut
constexpr char CUT_NOTE[] = "(the section ends here: its buffer is full)\r\n";
constexpr size_t DUMP_WORDS_PER_LINE = 4;
// sizeof counts the terminator too, so the note and its closing zero both fit in the room kept
// free.
static_assert(sizeof CUT_NOTE <= CUT_NOTE_ROOM);
static_assert(EXTENDED_REPORT_SIZE >= MIN_EXTENDED_REPORT_SIZE && MIN_EXTENDED_REPORT_SIZE > LINE_SIZE + CUT_NOTE_ROOM);

// The section as it grows in the caller's buffer. Only whole lines land; the first line that does
// not fit ends the section with the cut note, which always has room.
struct TextSink {
    char*  pszBuf;
    size_t nSize;
    // Characters written so far, without the terminator; the next line starts here.
    size_t nLength;
    // Once set it stays set: a later, shorter line is dropped even if it would fit, so nothing
    // follows the cut note.
    bool   bCut;
};

// The attribute makes the compiler check the arguments against the format; parameters count from
// 1, so the format is 2 and its values start at 3.
__attribute__((format(printf, 2, 3))) void Line(TextSink& sink, const char* szFormat, ...)
{
    if (sink.bCut)
        return;
    char szLine[LINE_SIZE];
    va_list args;
    va_start(args, szFormat);
    // Two bytes are held back from the formatter so that the line end added below still fits in
    // szLine.
    FormatTextV(szLine, sizeof szLine - 2, szFormat, args);
    va_end(args);
    strcat(szLine, "\r\n");

    size_t nLine = strlen(szLine);
    // Each line that lands leaves at least CUT_NOTE_ROOM bytes behind it, which is why the note
    // can be copied here without a check of its own. With nSize 1000 and nLength 900, a line of 20
    // characters lands (1000 is not above 1000) and one of 21 brings the note.
    if (sink.nLength + nLine + CUT_NOTE_ROOM > sink.nSize) {
        sink.bCut = true;
        strcpy(sink.pszBuf + sink.nLength, CUT_NOTE);
        sink.nLength += sizeof CUT_NOTE - 1;
        return;
    }
    // The terminator is copied along, so the buffer is a complete string after every line, even if
    // composing stops halfway.
    memcpy(sink.pszBuf + sink.nLength, szLine, nLine + 1);
    sink.nLength += nLine;
}

void EmptyLine(TextSink& sink)
{
    // An empty format string would draw a compiler warning under the format check, hence "%s" with
    // an empty value.
    Line(sink, "%s", "");
}

// Names an address as module and offset: 0x00401234 in a module based at 0x00400000 ends in
// "+0x1234". A miss is worded differently when there is no module list, since then it proves
// nothing about the address.
void ModuleOffsetText(char* pszBuf, size_t nSize, const CrashSnapshot& snap, uint32_t dwAddress)
{
    const ModuleEntry* pModule = FindModule(snap.aModules, snap.nModules, dwAddress);
    if (pModule != nullptr)
        FormatText(pszBuf, nSize, "%s+0x%X", pModule->szName, dwAddress - pModule->dwBase);
    else if (snap.bHaveModules)
        FormatText(pszBuf, nSize, "no module");
    else
        FormatText(pszBuf, nSize, "module unknown (no module list)");
}

// The calendar date of a day count since 1970-01-01 (the proleptic Gregorian calendar).
void CivilFromDays(uint32_t dwDays, unsigned& nYear, unsigned& nMonth, unsigned& nDay)
{
    // Counting from 1 March puts the leap day at the end of a year, so month lengths need no leap
    // case. Day 0 gives 719468, which is era 4 and day 135080 of that era.
    const uint32_t dwShifted = dwDays + 719468;    // days since 0000-03-01
    const uint32_t dwEra = dwShifted / 146097;
    const uint32_t dwDayOfEra = dwShifted - dwEra * 146097;
    // The divisions take out the leap days of the 4, 100 and 400 year cycles before dividing by
    // 365. Day 135080 gives (135080 - 92 + 3 - 0) / 365 = 369.
    const uint32_t dwYearOfEra = (dwDayOfEra - dwDayOfEra / 1460 + dwDayOfEra / 36524 - dwDayOfEra / 146096) / 365;
    const uint32_t dwDayOfYear = dwDayOfEra - (365 * dwYearOfEra + dwYearOfEra / 4 - dwYearOfEra / 100);
    // Five months from March on have 153 days together, a pattern that repeats from August. Day
    // 306 of the year gives 1532 / 153 = 10, which is January, and the next line gives day 1.
    const uint32_t dwMonthFromMarch = (5 * dwDayOfYear + 2) / 153;
    nDay = dwDayOfYear - (153 * dwMonthFromMarch + 2) / 5 + 1;
    nMonth = dwMonthFromMarch < 10 ? dwMonthFromMarch + 3 : dwMonthFromMarch - 9;
    // January and February still belong to the year that began the March before, so they need one
    // more: 369 + 1600 + 1 = 1970.
    nYear = dwYearOfEra + dwEra * 400 + (nMonth <= 2 ? 1 : 0);
}

void ComposeHeading(TextSink& sink, const CrashSnapshot& snap)
{
    Line(sink, "scmcrash %s: extended report", SCMCRASH_VERSION_TEXT);

    const LocalTime& t = snap.time;
    if (!t.bHaveOffset) {
        Line(sink, "Crash time:       %04u-%02u-%02uT%02u:%02u:%02u (local, offset from UTC unknown)", t.wYear, t.wMonth,
             t.wDay, t.wHour, t.wMinute, t.wSecond);
    } else {
        // The sign is printed separately, so the division and remainder work on the magnitude:
        // -210 minutes becomes "-03:30".
        const unsigned nOffset = static_cast<unsigned>(t.nOffsetMinutes < 0 ? -t.nOffsetMinutes : t.nOffsetMinutes);
        Line(sink, "Crash time:       %04u-%02u-%02uT%02u:%02u:%02u%c%02u:%02u", t.wYear, t.wMonth, t.wDay, t.wHour,
             t.wMinute, t.wSecond, t.nOffsetMinutes < 0 ? '-' : '+', nOffset / 60, nOffset % 60);
    }

    if (snap.bHaveUptime) {
        // Hours are not folded into days: 3723004 ms prints as 1:02:03.004, and 30 hours as
        // 30:00:00.
        const uint64_t qwSeconds = snap.qwUptimeMs / 1000;
        Line(sink, "Process uptime:   %u:%02u:%02u.%03u (h:mm:ss)", static_cast<unsigned>(qwSeconds / 3600),
             static_cast<unsigned>(qwSeconds / 60 % 60), static_cast<unsigned>(qwSeconds % 60),
             static_cast<unsigned>(snap.qwUptimeMs % 1000));
    } else {
        Line(sink, "Process uptime:   could not be obtained");
    }

    // Half a line at most, which leaves the other half for the text around it.
    char szWhere[LINE_SIZE / 2];
    ModuleOffsetText(szWhere, sizeof szWhere, snap, snap.dwEip);
    Line(sink, "Fault address:    0x%08X, %s", snap.dwEip, szWhere);
}

void ComposeHostBuild(TextSink& sink, const HostBuild& host)
{
    EmptyLine(sink);
    Line(sink, "Host build");
    if (!host.bHaveExe) {
        Line(sink, "  Executable:     could not be found in the module list");
    } else {
        Line(sink, "  Executable:     %s", host.szExeName);
        if (host.bHaveHeader) {
            // The stamp counts seconds since 1970 in UTC: whole days go to the calendar, the
            // remainder to the time of day.
            unsigned nYear, nMonth, nDay;
            CivilFromDays(host.dwTimeStamp / 86400, nYear, nMonth, nDay);
            const uint32_t dwSecond = host.dwTimeStamp % 86400;
            Line(sink, "  Image size:     0x%08X", host.dwImageSize);
            Line(sink, "  Time stamp:     0x%08X (%04u-%02u-%02u %02u:%02u:%02u UTC)", host.dwTimeStamp, nYear, nMonth,
                 nDay, dwSecond / 3600, dwSecond / 60 % 60, dwSecond % 60);
        } else {
            Line(sink, "  Image header:   could not be read");
        }
        if (host.bHaveVersion)
            Line(sink, "  File version:   %u.%u.%u.%u", host.awVersion[0], host.awVersion[1], host.awVersion[2],
                 host.awVersion[3]);
        else
            Line(sink, "  File version:   none in the executable");
    }

    // SiteRecordOf fills these bytes along with ORIGINAL or OTHER; the NOT_READ case prints none
    // of them.
    const uint8_t* pb = host.site.abBytes;
    switch (host.site.state) {
    case SiteState::ORIGINAL:
        Line(sink, "  Script site:    %02X %02X %02X %02X %02X %02X %02X, the original bytes: the expected build", pb[0],
             pb[1], pb[2], pb[3], pb[4], pb[5], pb[6]);
        break;
    case SiteState::OTHER:
        Line(sink, "  Script site:    %02X %02X %02X %02X %02X %02X %02X, not the original bytes: another build", pb[0],
             pb[1], pb[2], pb[3], pb[4], pb[5], pb[6]);
        Line(sink, "                  (the known crash sites and the opcode record may not apply)");
        break;
    case SiteState::NOT_READ:
        Line(sink, "  Script site:    not patched: not code of the executable, or not writable at start-up; not the expected build");
        break;
    }
}

const char* Plural(unsigned nCount)
{
    return nCount == 1 ? "" : "s";
}

void ComposeCallStack(TextSink& sink, const CrashSnapshot& snap)
{
    EmptyLine(sink);
    Line(sink, "Call stack (likely return addresses, found by a scan of the stack; it may hold false frames)");
    // The stack grows down, so the limit is the low end and the base lies just past the high end:
    // an ESP equal to the base already counts as outside.
    if (snap.bHaveStackLimits)
        Line(sink, "  Thread stack:   0x%08X to 0x%08X, ESP 0x%08X%s", snap.dwStackLimit, snap.dwStackBase, snap.dwEsp,
             snap.dwEsp >= snap.dwStackLimit && snap.dwEsp < snap.dwStackBase ? "" : ", outside the stack");
    else
        Line(sink, "  Thread stack:   its limits could not be read, ESP 0x%08X", snap.dwEsp);

    if (snap.nFrames > 0)
        Line(sink, "  Stack       Value       Module+offset");
    for (size_t i = 0; i < snap.nFrames; ++i) {
        char szWhere[LINE_SIZE / 2];
        ModuleOffsetText(szWhere, sizeof szWhere, snap, snap.aFrames[i].dwValue);
        Line(sink, "  0x%08X  0x%08X  %s", snap.aFrames[i].dwStackAddress, snap.aFrames[i].dwValue, szWhere);
    }

    const unsigned nFrames = static_cast<unsigned>(snap.nFrames);
    // The reason the scan ended is always spelled out, so that a short list of frames is not taken
    // for a complete one.
    switch (snap.scanEnd) {
    case ScanEnd::NOT_RUN:
        Line(sink, "  Not scanned:    the stack at ESP could not be read");
        break;
    case ScanEnd::STACK_BASE:
        Line(sink, "  Scanned:        0x%08X to the stack's base 0x%08X, %u frame%s", snap.dwEsp, snap.dwScanStop, nFrames,
             Plural(nFrames));
        break;
    case ScanEnd::FRAME_LIMIT:
        Line(sink, "  Scanned:        0x%08X to 0x%08X, stopped at the limit of %u frames", snap.dwEsp, snap.dwScanStop,
             nFrames);
        break;
    case ScanEnd::UNREADABLE:
        Line(sink, "  Scanned:        0x%08X to 0x%08X, %u frame%s; the stack beyond could not be read", snap.dwEsp,
             snap.dwScanStop, nFrames, Plural(nFrames));
        break;
    // The bound is worked out from the range scanned, rounded down to whole KiB: 0x10000 bytes
    // print as 64.
    case ScanEnd::SIZE_LIMIT:
        Line(sink, "  Scanned:        0x%08X to 0x%08X, %u frame%s; stopped at the scan's bound of %u KiB", snap.dwEsp,
             snap.dwScanStop, nFrames, Plural(nFrames), (snap.dwScanStop - snap.dwEsp) / 1024);
        break;
    }
}

void ComposeStackDump(TextSink& sink, const CrashSnapshot& snap)
{
    EmptyLine(sink);
    Line(sink, "Stack dump (%u bytes from ESP)", static_cast<unsigned>(STACK_DUMP_BYTES));
    for (size_t i = 0; i < snap.nStackWords; i += DUMP_WORDS_PER_LINE) {
        // Each word takes nine characters, a space and eight hex digits, plus one terminator for
        // the line. It starts empty because each word is appended at strlen.
        char szWords[DUMP_WORDS_PER_LINE * 9 + 1] = "";
        for (size_t j = i; j < i + DUMP_WORDS_PER_LINE && j < snap.nStackWords; ++j)
            FormatText(szWords + strlen(szWords), sizeof szWords - strlen(szWords), " %08X", snap.adwStackWords[j]);
        Line(sink, "  0x%08X:%s", snap.dwEsp + static_cast<uint32_t>(i * 4), szWords);
    }
    // A short dump names the first address that is missing: after 5 words that is ESP + 20.
    if (snap.nStackWords < STACK_DUMP_WORDS)
        Line(sink, "  0x%08X: could not be read", snap.dwEsp + static_cast<uint32_t>(snap.nStackWords * 4));
}

void ComposeModules(TextSink& sink, const CrashSnapshot& snap)
{
    EmptyLine(sink);
    if (!snap.bHaveModules) {
        Line(sink, "Modules: the loader's module list could not be read");
        return;
    }
    // The count includes modules that had no room, so it can exceed the rows below; the last line
    // then gives the difference. Nothing is sorted here: the heading relies on the order of the
    // snapshot.
    Line(sink, "Modules (%u, sorted by base)", static_cast<unsigned>(snap.nModules + snap.nModulesSkipped));
    Line(sink, "  Base        Size        Name");
    for (size_t i = 0; i < snap.nModules; ++i)
        Line(sink, "  0x%08X  0x%08X  %s", snap.aModules[i].dwBase, snap.aModules[i].dwSize, snap.aModules[i].szName);
    if (snap.bModulesCut)
        Line(sink, "  (the loader's list could not be read beyond this point)");
    if (snap.nModulesSkipped > 0)
        Line(sink, "  (%u more modules: no room to list them)", static_cast<unsigned>(snap.nModulesSkipped));
}

// The length of the FF /2 call whose ModRM byte (and SIB byte, when it has one) these are.
size_t CallFormLength(uint8_t bModRm, uint8_t bSib)
{
    // Opcode and ModRM make 2 bytes; rm 4 adds a SIB byte unless mod is 3, mod 1 adds a disp8 and
    // mod 2 a disp32. So FF 54 24 08 (mod 1, rm 4) is 4 bytes long.
    const unsigned nMod = bModRm >> 6;
    const unsigned nRm = bModRm & 7;
    switch (nMod) {
    case 0:
        if (nRm == 4)
            return (bSib & 7) == 5 ? 7 : 3;   // SIB with no base register takes a disp32
        return nRm == 5 ? 6 : 2;              // rm 5 alone is an absolute disp32
    case 1:
        return nRm == 4 ? 4 : 3;
    case 2:
        return nRm == 4 ? 7 : 6;
    // Mod 3 calls through a register, as in FF D0, and has neither SIB nor displacement.
    default:
        return 2;
    }
}

} // namespace

// Tells whether the bytes just before a possible return address can be a call; pbCode + nBytes is
// that address. Data can look the same, so a true result makes a frame likely, not certain.
bool EndsWithCall(const uint8_t* pbCode, size_t nBytes)
{
    const uint8_t* pbEnd = pbCode + nBytes;
    if (nBytes >= 5 && pbEnd[-5] == 0xE8)
        return true;
    // x86 code cannot be decoded backwards, so each possible start is tried, and it counts only if
    // the call beginning there ends exactly at pbEnd.
    for (size_t nLength = 2; nLength <= LONGEST_CALL && nLength <= nBytes; ++nLength) {
        const uint8_t* pbInstr = pbEnd - nLength;
        // Bits 3 to 5 of ModRM extend the opcode: 2, masked as 0x10, is the near indirect call.
        // Other values of FF are increments, jumps, pushes and far calls.
        if (pbInstr[0] != 0xFF || (pbInstr[1] & 0x38) != 0x10)
            continue;
        // With a length of 2 the third byte would lie past pbEnd. Zero does no harm there: a form
        // that needs a SIB byte is at least 3 long and fails the comparison.
        const uint8_t bSib = nLength >= 3 ? pbInstr[2] : 0;
        if (CallFormLength(pbInstr[1], bSib) == nLength)
            return true;
    }
    return false;
}

void SortModules(ModuleEntry* pModules, size_t nModules)
{
    // Few modules and a crash at hand: an insertion sort, in place, with no allocation.
    for (size_t i = 1; i < nModules; ++i) {
        // A module already in place costs one comparison and no copy of its entry.
        if (pModules[i - 1].dwBase <= pModules[i].dwBase)
            continue;
        const ModuleEntry moving = pModules[i];
        size_t j = i;
        // The strict comparison keeps modules with equal bases in the order they came in.
        for (; j > 0 && pModules[j - 1].dwBase > moving.dwBase; --j)
            pModules[j] = pModules[j - 1];
        pModules[j] = moving;
    }
}

// Needs the modules in ascending order of base, as SortModules leaves them. Returns a pointer into
// the caller's array, or null when the address falls in a gap.
const ModuleEntry* FindModule(const ModuleEntry* pModules, size_t nModules, uint32_t dwAddress)
{
    // The last module whose base is at or below the address is the only one that can hold it.
    size_t nLow = 0;
    size_t nHigh = nModules;
    // When the loop ends, nLow is the number of modules whose base is at or below the address;
    // zero also covers an empty list.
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
    // The base is not above the address here, so the subtraction cannot wrap, whereas base + size
    // could at the top of the address space. Base 0x00400000 with size 0x1000 holds 0x00400FFF but
    // not 0x00401000.
    return dwAddress - pModule->dwBase < pModule->dwSize ? pModule : nullptr;
}

// Returns the part of szPath below szFolder, or all of szPath when it is not below it; either way
// a pointer into szPath. Case (ASCII letters only) and slash direction are ignored:
// "C:\Data\a\b.txt" with "c:/data/" gives "a\b.txt".
const char* PathBelowFolder(const char* szPath, const char* szFolder)
{
    size_t nFolder = strlen(szFolder);
    while (nFolder > 0 && (szFolder[nFolder - 1] == '\\' || szFolder[nFolder - 1] == '/'))
        --nFolder;
    // An empty folder, or one of separators only, would match any path, so the path is kept whole.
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
    // The match must end at a separator, or "C:\Database\x" would pass as below "C:\Data". A path
    // that names just the folder is kept whole too, not cut to an empty string.
    if ((szPath[nFolder] != '\\' && szPath[nFolder] != '/') || szPath[nFolder + 1] == '\0')
        return szPath;
    return szPath + nFolder + 1;
}

// Points into szPath; a path without separators comes back whole, and one that ends in a separator
// gives an empty string.
const char* FileNameOf(const char* szPath)
{
    const char* szName = szPath;
    for (const char* pch = szPath; *pch != '\0'; ++pch)
        if (*pch == '\\' || *pch == '/')
            szName = pch + 1;
    return szName;
}

bool FixedFileVersion(const uint8_t* pbResource, size_t nBytes, uint16_t* pawVersion)
{
    // VS_FIXEDFILEINFO starts with its signature on a 32-bit boundary after the "VS_VERSION_INFO"
    // key; the file version follows the structure's version as two 32-bit words, high word first.
    constexpr uint32_t FIXED_INFO_SIGNATURE = 0xFEEF04BD;
    constexpr size_t FILE_VERSION_END = 16;
    // Adding on the left keeps a resource shorter than 16 bytes from wrapping the unsigned bound;
    // the loop then does not run. On failure pawVersion is left untouched.
    for (size_t nAt = 0; nAt + FILE_VERSION_END <= nBytes; nAt += 4) {
        uint32_t adwInfo[4];
        memcpy(adwInfo, pbResource + nAt, sizeof adwInfo);
        if (adwInfo[0] != FIXED_INFO_SIGNATURE)
            continue;
        // The high half comes first: words 0x00010002 and 0x00030004 give 1.2.3.4.
        pawVersion[0] = static_cast<uint16_t>(adwInfo[2] >> 16);
        pawVersion[1] = static_cast<uint16_t>(adwInfo[2]);
        pawVersion[2] = static_cast<uint16_t>(adwInfo[3] >> 16);
        pawVersion[3] = static_cast<uint16_t>(adwInfo[3]);
        return true;
    }
    return false;
}

// Copies and judges SITE_BYTE_COUNT bytes, which must be readable and taken before the site is
// patched: bytes changed by a patch no longer match and give OTHER.
SiteRecord SiteRecordOf(const uint8_t* pbSiteBytes)
{
    SiteRecord site;
    memcpy(site.abBytes, pbSiteBytes, SITE_BYTE_COUNT);
    site.state = memcmp(pbSiteBytes, ORIGINAL_SITE_BYTES, SITE_BYTE_COUNT) == 0 ? SiteState::ORIGINAL : SiteState::OTHER;
    return site;
}

const char* SectionSeparator(const char* szReport)
{
    const size_t nLength = strlen(szReport);
    // The length test comes first, so an empty or one-character report is not read before its
    // start. The result leaves one blank line before the section, whether or not the report ended
    // its last line.
    const bool bLineEnded = nLength >= 2 && strcmp(szReport + nLength - 2, "\r\n") == 0;
    return bLineEnded ? "\r\n" : "\r\n\r\n";
}

void ComposeExtendedReport(char* pszBuf, size_t nSize, const CrashSnapshot& snap)
{
    TextSink sink = { pszBuf, nSize, 0, false };
    // Makes the buffer a valid empty string before the first line lands. The parts below run in
    // order of loss: a full buffer costs the end of the module list first.
    pszBuf[0] = '\0';
    ComposeHeading(sink, snap);
    ComposeHostBuild(sink, snap.host);
    ComposeCallStack(sink, snap);
    ComposeStackDump(sink, snap);
    ComposeModules(sink, snap);
}
