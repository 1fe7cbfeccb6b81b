/*
 * Composes the extended section of a crash report, from the heading down to the module list, out
 * of a finished CrashSnapshot. ComposeExtendedSection makes one TextSink over the caller's buffer
 * and passes it through the parts in turn, so the order of its calls is the order of the text. The
 * parts share nothing but the sink and the constant snapshot, and where a fact is missing they
 * mostly write a line that says so instead of dropping it. JoinReportFileText then puts the
 * section behind the basic report with one blank line between them.
 */
#include "core/ExtendedSection.h"

#include <cstring>

#include "core/CodeAroundEip.h"
#include "core/Culprit.h"
#include "core/ExceptionDetail.h"
#include "core/FreezeText.h"
#include "core/FunctionNames.h"
#include "core/MemoryText.h"
#include "core/ModuleKinds.h"
#include "core/PatchedCode.h"
#include "core/PointerPlaces.h"
#include "core/RegisterText.h"
#include "core/ScriptPart.h"
#include "core/SectionText.h"
#include "core/SiteText.h"
#include "core/TextFormat.h"
#include "core/WideDivision.h"

namespace {

constexpr size_t STACK_DUMP_WORDS_PER_LINE = 4;
// Even the smallest buffer allowed must hold a full line and the room kept for the note on cut
// text. Raising LINE_SIZE or CUT_NOTE_ROOM may therefore call for a larger minimum.
static_assert(EXTENDED_SECTION_SIZE >= MIN_EXTENDED_SECTION_SIZE && MIN_EXTENDED_SECTION_SIZE > LINE_SIZE + CUT_NOTE_ROOM);

// The calendar date of a day count since 1970-01-01 (the proleptic Gregorian calendar).
void CivilFromDays(uint32_t dwDays, unsigned& nYear, unsigned& nMonth, unsigned& nDay)
{
    // Years are counted from 1 March, which puts the leap day at the end of a year, where it
    // shifts no later month. Day 0 becomes 719468, which is era 4 and day 135080 of that era.
    const uint32_t dwShifted = dwDays + 719468;    // days since 0000-03-01
    const uint32_t dwEra = dwShifted / 146097;
    const uint32_t dwDayOfEra = dwShifted - dwEra * 146097;
    // Takes out the leap days before dividing by 365: one per 1460 days, less one per century,
    // with the last day of the 400 years held in its own year. For day 135080 this is (135080 - 92
    // + 3 - 0) / 365 = 369.
    const uint32_t dwYearOfEra = (dwDayOfEra - dwDayOfEra / 1460 + dwDayOfEra / 36524 - dwDayOfEra / 146096) / 365;
    const uint32_t dwDayOfYear = dwDayOfEra - (365 * dwYearOfEra + dwYearOfEra / 4 - dwYearOfEra / 100);
    // From March on, each run of five months has 153 days, so this division finds the month
    // without a table. Day 306 of the year gives (1530 + 2) / 153 = 10, which is January.
    const uint32_t dwMonthFromMarch = (5 * dwDayOfYear + 2) / 153;
    nDay = dwDayOfYear - (153 * dwMonthFromMarch + 2) / 5 + 1;
    nMonth = dwMonthFromMarch < 10 ? dwMonthFromMarch + 3 : dwMonthFromMarch - 9;
    // January and February belong to the March-based year before, so they add one: 369 + 4 * 400 +
    // 1 = 1970.
    nYear = dwYearOfEra + dwEra * 400 + (nMonth <= 2 ? 1 : 0);
}

// Whether an end that this report does not see would still be reported.
void ComposeWatcher(TextSink& sink, const WatcherFacts& watcher)
{
    switch (watcher.start) {
    case WatcherStart::RUNNING:
        // A watcher that started may have been ended since, so RUNNING alone does not prove that
        // it is still there.
        if (watcher.bEnded)
            Line(sink, "Watcher:          not running (process %u was ended by another program)", watcher.dwId);
        else
            Line(sink, "Watcher:          running as process %u beside the game", watcher.dwId);
        return;
    case WatcherStart::NO_RECORD:
        Line(sink, "Watcher:          not running (no shared memory for its record: error %u)", watcher.dwError);
        return;
    case WatcherStart::NO_PROGRAM:
        Line(sink, "Watcher:          not running (rundll32.exe could not be started: error %u)", watcher.dwError);
        return;
    // Leaves the switch for the line below it; the other cases have returned by then.
    case WatcherStart::NOT_YET:
        break;
    }
    Line(sink, "Watcher:          not running (not started yet)");
}

void ComposeHeading(TextSink& sink, const CrashSnapshot& snap)
{
    Line(sink, "scmcrash %s: extended report", SCMCRASH_VERSION_TEXT);
    ComposeCulprit(sink, snap);

    const LocalTime& t = snap.time;
    if (!t.bHaveOffset) {
        Line(sink, "Crash time:       %04u-%02u-%02uT%02u:%02u:%02u (local, offset from UTC unknown)", t.wYear, t.wMonth,
             t.wDay, t.wHour, t.wMinute, t.wSecond);
    } else {
        // The sign is printed on its own, so the hours and minutes are taken from the absolute
        // value. An offset of -210 minutes gives 210 and prints as -03:30.
        const unsigned nOffset = static_cast<unsigned>(t.nOffsetMinutes < 0 ? -t.nOffsetMinutes : t.nOffsetMinutes);
        Line(sink, "Crash time:       %04u-%02u-%02uT%02u:%02u:%02u%c%02u:%02u", t.wYear, t.wMonth, t.wDay, t.wHour,
             t.wMinute, t.wSecond, t.nOffsetMinutes < 0 ? '-' : '+', nOffset / 60, nOffset % 60);
    }

    if (snap.bHaveUptime) {
        uint16_t wMs, wSecond, wMinute;
        // Works from the inside out, each step passing its quotient on and leaving its remainder
        // in the last argument. 3723004 ms gives 3723 s and 4 ms, then 62 min and 3 s, then 1 h
        // and 2 min, printed as 1:02:03.004. Hours are not folded into days.
        const uint64_t qwHours = DivideWide(DivideWide(DivideWide(snap.qwUptimeMs, 1000, wMs), 60, wSecond), 60, wMinute);
        Line(sink, "Process uptime:   %u:%02u:%02u.%03u (h:mm:ss)", static_cast<unsigned>(qwHours), wMinute, wSecond, wMs);
    } else {
        Line(sink, "Process uptime:   could not be obtained");
    }

    ComposeWatcher(sink, snap.watcher);

    char szWhere[LINE_SIZE / 2];
    CodeAddressText(szWhere, sizeof szWhere, snap, snap.registers.general.dwEip);
    Line(sink, "Fault address:    0x%08X, %s", snap.registers.general.dwEip, szWhere);
}

void ComposeHostBuild(TextSink& sink, const CrashSnapshot& snap)
{
    const HostBuild& host = snap.host;
    EmptyLine(sink);
    Line(sink, "Host build");
    if (!host.bHaveExe) {
        Line(sink, "  Executable:     could not be found in the module list");
    } else {
        Line(sink, "  Executable:     %s", host.szExeName);
        if (host.bHaveHeader) {
            unsigned nYear, nMonth, nDay;
            // The stamp counts seconds since 1970 in UTC, so whole days go to CivilFromDays and
            // the rest of the division by 86400 is the time of day.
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

    ComposeSiteLines(sink, snap);
}

void ComposeCallStack(TextSink& sink, const CrashSnapshot& snap)
{
    EmptyLine(sink);
    Line(sink, "Call stack (likely return addresses, found by a scan of the stack; it may hold false frames)");
    // The limits are half-open: an ESP equal to the stack's base already counts as outside. The
    // text shows this because a scan from a stray ESP says little about the thread's real calls.
    if (snap.bHaveStackLimits)
        Line(sink, "  Thread stack:   0x%08X to 0x%08X, ESP 0x%08X%s", snap.dwStackLimit, snap.dwStackBase, snap.registers.general.dwEsp,
             snap.registers.general.dwEsp >= snap.dwStackLimit && snap.registers.general.dwEsp < snap.dwStackBase ? "" : ", outside the stack");
    else
        Line(sink, "  Thread stack:   its limits could not be read, ESP 0x%08X", snap.registers.general.dwEsp);

    // The column titles are left out when no frame was found; the line on the scan's end below
    // still tells why.
    if (snap.nFrames > 0)
        Line(sink, "  Stack       Value       Module+offset");
    for (size_t i = 0; i < snap.nFrames; ++i) {
        char szWhere[LINE_SIZE / 2];
        CodeAddressText(szWhere, sizeof szWhere, snap, snap.aFrames[i].dwValue);
        Line(sink, "  0x%08X  0x%08X  %s", snap.aFrames[i].dwStackAddress, snap.aFrames[i].dwValue, szWhere);
    }

    const unsigned nFrames = static_cast<unsigned>(snap.nFrames);
    // Tells how far the scan got, so that a short list can be told from a stack that was searched
    // to its base. Each end needs its own case here, as an unhandled one would print nothing.
    switch (snap.scanEnd) {
    case ScanEnd::NOT_RUN:
        Line(sink, "  Not scanned:    the stack at ESP could not be read");
        break;
    case ScanEnd::STACK_BASE:
        Line(sink, "  Scanned:        0x%08X to the stack's base 0x%08X, %u frame%s", snap.registers.general.dwEsp, snap.dwScanStop, nFrames,
             Plural(nFrames));
        break;
    case ScanEnd::FRAME_LIMIT:
        Line(sink, "  Scanned:        0x%08X to 0x%08X, stopped at the limit of %u frames", snap.registers.general.dwEsp, snap.dwScanStop,
             nFrames);
        break;
    case ScanEnd::UNREADABLE:
        Line(sink, "  Scanned:        0x%08X to 0x%08X, %u frame%s; the stack beyond could not be read", snap.registers.general.dwEsp,
             snap.dwScanStop, nFrames, Plural(nFrames));
        break;
    // The bound is worked out from the distance really scanned, so it needs no constant here: a
    // stop 0x4000 bytes above ESP prints 16 KiB.
    case ScanEnd::SIZE_LIMIT:
        Line(sink, "  Scanned:        0x%08X to 0x%08X, %u frame%s; stopped at the scan's bound of %u KiB", snap.registers.general.dwEsp,
             snap.dwScanStop, nFrames, Plural(nFrames), (snap.dwScanStop - snap.registers.general.dwEsp) / 1024);
        break;
    }
}

void ComposeStackDump(TextSink& sink, const CrashSnapshot& snap)
{
    EmptyLine(sink);
    Line(sink, "Stack dump (%u bytes from ESP)", static_cast<unsigned>(STACK_DUMP_BYTES));
    for (size_t i = 0; i < snap.nStackWords; i += STACK_DUMP_WORDS_PER_LINE) {
        // Each word takes nine characters, a space and eight digits, plus one byte for the
        // terminator. It must start as an empty string, because the loop finds its place to write
        // with strlen.
        char szWords[STACK_DUMP_WORDS_PER_LINE * 9 + 1] = "";
        for (size_t j = i; j < i + STACK_DUMP_WORDS_PER_LINE && j < snap.nStackWords; ++j)
            FormatText(szWords + strlen(szWords), sizeof szWords - strlen(szWords), " %08X", snap.adwStackWords[j]);
        Line(sink, "  0x%08X:%s", snap.registers.general.dwEsp + static_cast<uint32_t>(i * 4), szWords);
    }
    // The words were read from ESP upwards without gaps, so the first missing one lies nStackWords
    // * 4 bytes above it. With 10 words read, that is ESP + 0x28.
    if (snap.nStackWords < STACK_DUMP_WORDS)
        Line(sink, "  0x%08X: could not be read", snap.registers.general.dwEsp + static_cast<uint32_t>(snap.nStackWords * 4));
    // Code addresses are the call stack's; the words that point into the game's data are named here.
    for (size_t i = 0; i < snap.nStackWords; ++i) {
        // A second pass, so that the dump above stays an unbroken block; a word for which
        // DataPlaces finds nothing gets no line.
        char szPlaces[LINE_SIZE / 2];
        if (DataPlaces(szPlaces, sizeof szPlaces, snap, snap.adwStackWords[i]))
            Line(sink, "  0x%08X  0x%08X, %s", snap.registers.general.dwEsp + static_cast<uint32_t>(i * 4),
                 snap.adwStackWords[i], szPlaces);
    }
}

void ComposeModules(TextSink& sink, const CrashSnapshot& snap)
{
    EmptyLine(sink);
    // Tells an unreadable list from a list with no modules, which would otherwise look the same.
    if (!snap.bHaveModules) {
        Line(sink, "Modules: the loader's module list could not be read");
        return;
    }
    // Counts the skipped modules too, so the number can be higher than that of the rows below; the
    // last note then accounts for the difference.
    Line(sink, "Modules (%u, sorted by base)", static_cast<unsigned>(snap.nModules + snap.nModulesSkipped));
    Line(sink, "  Base        Size        Kind    Name");
    for (size_t i = 0; i < snap.nModules; ++i)
        Line(sink, "  0x%08X  0x%08X  %-6s  %s", snap.aModules[i].dwBase, snap.aModules[i].dwSize,
             KindName(KindOf(snap.aModules[i], snap)), snap.aModules[i].szName);
    if (snap.bModulesCut)
        Line(sink, "  (the loader's list could not be read beyond this point)");
    if (snap.bModulesLoop)
        Line(sink, "  (the loader's list loops back to a module listed above; walked no further)");
    if (snap.nModulesSkipped > 0)
        Line(sink, "  (%u more modules: no room to list them)", static_cast<unsigned>(snap.nModulesSkipped));
}

} // namespace

// Picks the line breaks that leave exactly one blank line after a report that ends with a single
// line break or with none. The length test keeps the comparison from starting before the text when
// it is shorter than two characters.
const char* SectionSeparator(const char* szReport)
{
    const size_t nLength = strlen(szReport);
    const bool bLineEnded = nLength >= 2 && strcmp(szReport + nLength - 2, "\r\n") == 0;
    return bLineEnded ? "\r\n" : "\r\n\r\n";
}

// Both texts are read while the result is being written, so pszBuf must not overlap either of
// them.
void JoinReportFileText(char* pszBuf, size_t nSize, const char* szReport, const char* szSection)
{
    FormatText(pszBuf, nSize, "%s%s%s", szReport, SectionSeparator(szReport), szSection);
}

void ComposeExtendedSection(char* pszBuf, size_t nSize, const CrashSnapshot& snap)
{
    TextSink sink = EmptySink(pszBuf, nSize);
    ComposeHeading(sink, snap);
    // Stands before the exception because a frozen game has no exception of its own, and the block
    // after it then shows only the code that stands for a freeze.
    if (snap.bFrozen)
        ComposeFreezePart(sink, snap.freeze);
    ComposeException(sink, snap);
    ComposeHostBuild(sink, snap);
    ComposeScriptPart(sink, snap.script, snap.host.build);
    ComposeCallStack(sink, snap);
    ComposePatchedCode(sink, snap);
    ComposeRegisters(sink, snap);
    ComposeCodeAroundEip(sink, snap);
    ComposeStackDump(sink, snap);
    ComposeMemory(sink, snap);
    ComposeModules(sink, snap);
}
