// The checks of errordump.txt's layout, the section's lines and errordump.dmp, for each case of
// the driver. The lines are written out as the section shows them; where they hold a fact of a test
// binary, it is read from that binary's file.
#include "ExtendedChecks.h"

#include <algorithm>
#include <cctype>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <regex>

#include "BinaryFiles.h"
#include "DumpRows.h"
#include "SiteRows.h"
#include "MemoryCheck.h"
#include "ScriptRows.h"
#include "Text.h"

namespace {

// E2E_PLUGIN_VERSION has to be a string literal macro, since the compiler joins it to the literals
// on either side. SplitReportFile compares the section's whole first line with this text, so a
// driver built with another version than the plugin fails every case that has a section.
const std::string SECTION_HEADING = "scmcrash " E2E_PLUGIN_VERSION ": extended report";
// The section's parts, in their order.
const char* const PARTS[] = { "\r\nHost build\r\n", "\r\nScript engine", "\r\nCall stack (", "\r\nStack dump (", "\r\nModules (" };
// Load subtracts the DLL's image base from this symbol's address to get the fault's offset in the
// module, and the address of _CrashInDll to get the offset in the function.
constexpr const char* CRASH_INSTRUCTION = "_CrashInstruction";   // the crash DLL's faulting instruction
// Expected in the call stack as an offset from the game function before it: 0x00480005 -
// 0x0047FA30 = 0x5D5. If the host double's call moves, this value and the +0x5D5 in Load must
// change together.
constexpr uint32_t HOST_CALL_RETURN = 0x00480005;   // after the host double's call into the crash DLL
// The leading backslash makes the suffix match in CheckDump cover a whole file name, so a module
// called other_scmcrash_crash_dll.dll does not pass for it.
constexpr const char* CRASH_DLL_NAME = "\\scmcrash_crash_dll.dll";
// The start of a case name, with the dot, so that only names inside the group match. CheckDump
// tests it before it looks at the dump the case asks for.
constexpr const char* NO_DUMP_GROUP = "nodump.";    // run with dbghelp.dll made unloadable
constexpr const char* MEMORY_CASE = "detail.memory";  // its double walked the address space before the crash

// Cuts at CR LF and drops the separators. The result has one element more than there are
// separators: "a\r\nb\r\n" gives "a", "b" and "", and an empty string gives one empty line, so
// element 0 exists for any input.
std::vector<std::string> SplitLines(const std::string& s)
{
    std::vector<std::string> lines;
    size_t nStart = 0;
    for (size_t nEnd; (nEnd = s.find("\r\n", nStart)) != std::string::npos; nStart = nEnd + 2)
        lines.push_back(s.substr(nStart, nEnd - nStart));
    // What follows the last CR LF is kept even when it is empty. The element after the first
    // separator in a PARTS string, which SplitReportFile reads by index, depends on this.
    lines.push_back(s.substr(nStart));
    return lines;
}

// The first CR or LF that is not part of a CR LF, or npos.
size_t BareLineEnd(const std::string& s)
{
    for (size_t i = 0; i < s.size(); ++i) {
        // A LF at byte 0 has nothing before it and counts as bare; testing i == 0 first also keeps
        // s[i - 1] inside the string.
        if (s[i] == '\n' && (i == 0 || s[i - 1] != '\r'))
            return i;
        // A CR as the very last byte is bare too, and the size test comes first so that s[i + 1]
        // is read only when it exists.
        if (s[i] == '\r' && (i + 1 == s.size() || s[i + 1] != '\n'))
            return i;
    }
    return std::string::npos;
}

// The hex value of a report line "LABEL: 0x...".
bool ReportValue(const std::string& sReport, const std::string& sLabel, uint32_t& dwValue)
{
    // The first line that starts with the label decides. "Exception Code: 0xC0000005" with the
    // label "Exception Code" gives 0xC0000005; a matching line with no hex digit after 0x returns
    // false without a look at later lines. Callers may use dwValue only after true, as it stays
    // unset when no line matches.
    const std::string sStart = sLabel + ": 0x";
    for (const std::string& sLine : SplitLines(sReport)) {
        // compare clips the range to the line's length, so a line shorter than the label is simply
        // unequal and needs no length test.
        if (sLine.compare(0, sStart.size(), sStart) != 0)
            continue;
        char* pEnd = nullptr;
        // strtoul stops at the first character that is no hex digit, so text after the number does
        // no harm. When it converts nothing it leaves pEnd at its start, which is how the return
        // below tells "no digits" from a value of 0.
        dwValue = strtoul(sLine.c_str() + sStart.size(), &pEnd, 16);
        return pEnd != sLine.c_str() + sStart.size();
    }
    return false;
}

// Module names in a dump keep the case of the path they were loaded by.
bool EndsWithNoCase(const std::string& s, const std::string& sSuffix)
{
    // Without this test s.end() - sSuffix.size() would point before the start of a shorter string.
    if (s.size() < sSuffix.size())
        return false;
    // The casts to unsigned char are needed because tolower is undefined for negative values,
    // which a plain char holds for bytes from 0x80 up. Only the case of single bytes is folded.
    return std::equal(sSuffix.begin(), sSuffix.end(), s.end() - sSuffix.size(), [](char a, char b) {
        return std::tolower(static_cast<unsigned char>(a)) == std::tolower(static_cast<unsigned char>(b));
    });
}

// A PE time stamp as the section shows it: UTC, ISO 8601 date and time.
std::string UtcTime(uint32_t dwTimeStamp)
{
    // The stamp counts seconds since 1970-01-01 00:00:00 UTC, so 86400 gives "1970-01-02
    // 00:00:00". Going through the unsigned 32-bit value keeps stamps above 0x7FFFFFFF positive.
    const std::time_t time = dwTimeStamp;
    // gmtime hands back a shared static buffer or null; the result is formatted at once, and on
    // null the text preset below is returned.
    const std::tm* pTm = std::gmtime(&time);
    char sz[32] = "(no time)";
    if (pTm != nullptr)
        std::strftime(sz, sizeof sz, "%Y-%m-%d %H:%M:%S", pTm);
    return sz;
}

// errordump.txt: the report, one empty line, the section; CR LF everywhere. false, with the first
// failure, when the layout is not that.
bool SplitReportFile(const std::string& sFile, std::string& sReport, std::string& sSection, std::string& sFailure)
{
    // This check comes first because the later steps look for "\r\n" alone: once no bare CR or LF
    // is left, each line end in the file is one they can see.
    const size_t nBare = BareLineEnd(sFile);
    if (nBare != std::string::npos) {
        sFailure = Format("errordump.txt has a line end other than CR LF at byte %u", static_cast<unsigned>(nBare));
        return false;
    }
    // The size test keeps size() - 2 from wrapping round on a file of fewer than two bytes.
    if (sFile.size() < 2 || sFile.compare(sFile.size() - 2, 2, "\r\n") != 0) {
        sFailure = "errordump.txt does not end with CR LF";
        return false;
    }
    // The first CR LF ends the report's last line and the second is the empty line. The search
    // takes the first such place, so a report that itself held an empty line followed by "scmcrash
    // " would be cut there.
    const size_t nStart = sFile.find("\r\n\r\nscmcrash ");
    if (nStart == std::string::npos) {
        sFailure = "errordump.txt has no empty line followed by the extended section";
        return false;
    }
    // The report keeps its closing CR LF and the empty line belongs to neither half. For
    // "A\r\n\r\nscmcrash 1" nStart is 1: the report is the 3 bytes "A\r\n" and the section starts
    // at byte 5. Both outputs are already set when a later check fails, so callers go by the
    // return value.
    sReport = sFile.substr(0, nStart + 2);
    sSection = sFile.substr(nStart + 4);
    const std::string sHeading = sSection.substr(0, sSection.find("\r\n"));
    if (sHeading != SECTION_HEADING) {
        sFailure = "the section starts with \"" + sHeading + "\", not \"" + SECTION_HEADING + "\"";
        return false;
    }
    // Each part is searched from the section's start and its first occurrence must not lie before
    // that of the part ahead of it. This proves presence and order only; what stands between the
    // parts is left to CheckSection and the other checks.
    size_t nLast = 0;
    for (const char* szPart : PARTS) {
        const size_t nPart = sSection.find(szPart);
        if (nPart == std::string::npos || nPart < nLast) {
            // Index 1 works because each entry of PARTS begins with CR LF, which makes element 0
            // empty. A new entry without that start would have no element 1.
            sFailure = "the section lacks a part or has them out of order: \"" + SplitLines(szPart)[1] + "\"";
            return false;
        }
        nLast = nPart;
    }
    return true;
}

} // namespace

// The lines of the detail cases (DetailCases.cpp), each as the section writes it.
std::vector<ExtendedChecks::Expectation> ExtendedChecks::DetailExpectations(const DetailSymbols& symbols,
                                                                           uint32_t dwDllBase)
{
    // The texts shared by several cases are built once. They are compared as whole lines, so
    // spaces and column widths count.
    const std::string sAccessViolation =
        "  Code:           0xC0000005, access violation: a bad or stale pointer";
    const std::string sGameCulprit =
        "Likely culprit:   scmcrash_host_double.exe, the game's own code: it often fails on bad data from a script or mod";
    // Only the start of a line: each use appends the reason, since a prefix alone would never
    // equal a whole line.
    const std::string sDllCulprit = "Likely culprit:   scmcrash_crash_dll.dll (other): ";
    const std::string sThrow = "  Code:           0xE06D7363, C++ exception (MSVC) that nothing caught";
    // Symbol addresses already include the image base, so the difference is the offset in the
    // module. The absolute addresses in these lines hold only if the DLL is loaded at the base
    // that its file names.
    const uint32_t dwCrashInDllOffset = symbols.dwCrashInDll - dwDllBase;
    // The crash DLL's exports, CrashInDll and SystemCallReturn, name its code addresses.
    const std::string sCrashInDll = "scmcrash_crash_dll.dll!CrashInDll+0x0";
    // After the call rel32 that the hooked case writes over the game's code.
    const uint32_t dwCallFrom = symbols.dwHookedCode + 5;
    // Each entry holds the case, whole lines in any order, regex patterns for consecutive lines,
    // and whether the dump must list the crash DLL; in patterns a literal dot, plus or bracket
    // needs its backslash. The ranges follow the code written: a 5-byte call spans +0 to +4, a
    // 6-byte jump through a pointer +0 to +5. In the register case status 2800 has bits 13 and 11
    // set, so top is 5: three values pushed from 8 down, hence ST0 to ST2 filled and ST3 empty.
    // EFLAGS 0x10A02 is RF 0x10000, OF 0x800, IF 0x200 and the fixed bit 0x2.
    return {
        { "detail.read_null", { sGameCulprit, sAccessViolation, "  Access:         reading 0x00000010, a null pointer" },
          {}, false },
        { "detail.write_module",
          { sAccessViolation, Format("  Access:         writing 0x%08X, scmcrash_crash_dll.dll+0x1000", dwDllBase + 0x1000) },
          {}, false },
        { "detail.execute_data",
          { sAccessViolation, "  Access:         executing (data execution prevention) 0x06100000, no module" }, {}, false },
        { "detail.call_null",
          { sAccessViolation, "  Access:         executing (data execution prevention) 0x00000000, a null pointer" },
          {}, false },
        { "detail.cxx_throw", { sThrow, "  Thrown type:    .?AVscript_error@scm@@" }, {}, false },
        { "detail.cxx_unreadable", { sThrow, "  Thrown type:    unreadable" }, {}, false },
        { "detail.hooked_call",
          { sDllCulprit + "the fault is in its code",
            Format("  0x%08X  frame: patched", dwCallFrom),
            Format("    0x%08X to 0x%08X differ from the file", symbols.dwHookedCode, symbols.dwHookedCode + 4),
            Format("    call at 0x%08X to 0x%08X, scmcrash_crash_dll.dll+0x%X %s: a mod hooked this code",
                   symbols.dwHookedCode, symbols.dwCrashInDll, dwCrashInDllOffset, sCrashInDll.c_str()) },
          {}, true },
        { "detail.patched_fault",
          { sDllCulprit + "it patched the game's code at the fault" },
          { Format("  0x%08X  fault address: patched", symbols.dwPatchedFault),
            Format("    0x%08X to 0x%08X differ from the file", symbols.dwPatchedCode, symbols.dwPatchedCode + 5),
            Format("    jump through a pointer at 0x%08X to 0x%08X, scmcrash_crash_dll\\.dll\\+0x%X "
                   "scmcrash_crash_dll\\.dll!CrashInDll\\+0x0: a mod hooked this code",
                   symbols.dwPatchedCode, symbols.dwCrashInDll, dwCrashInDllOffset) },
          false },
        { "detail.system_below_plugin",
          { "Likely culprit:   scmcrash_crash_dll.dll (other): the first mod in the call stack,",
            Format("                  which returns to it at 0x%08X, scmcrash_crash_dll.dll!SystemCallReturn+0x0",
                   symbols.dwSystemCallReturn),
            "Advice:           update or remove scmcrash_crash_dll.dll first, and send this file to its author" },
          {}, false },
        { "detail.registers",
          { Format("  EAX:            0x%08X, scmcrash_crash_dll.dll+0x%X %s", symbols.dwCrashInDll, dwCrashInDllOffset,
                   sCrashInDll.c_str()),
            "  EBX:            0x00401000, scmcrash_host_double.exe+0x1000",
            Format("  EDI:            0x%08X, scmcrash_crash_dll.dll+0x10", dwDllBase + 0x10),
            "  EFLAGS:         0x00010A02 (IF OF RF)",
            "  ST0:            -2.5",
            "  ST1:            3.14159",
            "  ST2:            1",
            "  ST3:            empty",
            "  ST7:            empty",
            "  MXCSR:          0x00003F80" },
          { "  x87:            control 037F, status 2800 \\(top 5\\), tag [0-9A-F]{4}" }, false },
        // The names are the rows of host/data/host-functions.csv at or below each address:
        // 0x004087E0 CStreaming::RequestModel, 0x0046A000 CTheScripts::Process, 0x00571B70
        // CEntity::RegisterReference, and 0x00764F60 _rwD3D9VSGetRadiusInLocalSpace, the last row
        // before the table's largest gap, far beyond the near bound of the table's function sizes.
        { "detail.host_functions",
          { sGameCulprit,
            "                  the fault is inside the game's CStreaming::RequestModel+0x3",
            "Fault address:    0x004087E3, scmcrash_host_double.exe+0x87E3 CStreaming::RequestModel+0x3",
            "  0x00EFFEF0  0x0046A220  scmcrash_host_double.exe+0x6A220 CTheScripts::Process+0x220",
            "  0x00EFFEF4  0x007C0005  scmcrash_host_double.exe+0x3C0005 in an unnamed function after "
            "_rwD3D9VSGetRadiusInLocalSpace+0x5B0A5",
            "  EBX:            0x00571B70, scmcrash_host_double.exe+0x171B70 CEntity::RegisterReference+0x0",
            "  EIP:            0x004087E3, scmcrash_host_double.exe+0x87E3 CStreaming::RequestModel+0x3",
            "  EIP in:         CStreaming::RequestModel+0x3" },
          { "  0x004087E3  fault address: [a-z ]+, CStreaming::RequestModel\\+0x3" }, false },
        // PdbStep lies 16 bytes after the PDB DLL's one export (PdbDll.cpp) and is not exported: the
        // exports give the export's name, only the PDB beside the DLL names the function, and its
        // store at line 11.
        { "detail.pdb_symbols",
          { "Likely culprit:   scmcrash_pdb_dll.dll (other): the fault is in its code",
            "Fault address:    0x31001010, scmcrash_pdb_dll.dll+0x1010 scmcrash_pdb_dll.dll!PdbStepAddress+0x10" },
          { "Debug symbols \\(from the PDBs that modules ship, looked up once the report was saved\\)",
            "  PDB:            scmcrash_pdb_dll\\.dll, .*\\\\scmcrash_pdb_dll\\.pdb",
            "  Fault address:  0x31001010, scmcrash_pdb_dll\\.dll!.*::PdbStep\\+0x0, .*PdbDll\\.cpp:11" },
          false },
        // The PDB DLL linked three times more, each with a PDB that break-pdb.py broke, in the order of
        // their bases: none is handed to the symbol library, each line says why, and the dump is
        // written (the dump checks).
        { "detail.broken_pdbs",
          { "Likely culprit:   scmcrash_pdb_third.dll (other): the fault is in its code" },
          { "Debug symbols \\(from the PDBs that modules ship, looked up once the report was saved\\)",
            "  PDB:            scmcrash_pdb_random\\.dll, .*\\\\scmcrash_pdb_random\\.pdb: not used, not a PDB of "
            "the MSF 7\\.00 form",
            "  PDB:            scmcrash_pdb_head\\.dll, .*\\\\scmcrash_pdb_head\\.pdb: not used, its head is broken",
            "  PDB:            scmcrash_pdb_third\\.dll, .*\\\\scmcrash_pdb_third\\.pdb: not used, cut short or "
            "padded: [0-9]+ bytes, its head says [0-9]+" },
          false },
        // The PDB DLL loaded at its base (0x31000000, its link's /base) and freed before the fault
        // at its function's old address: the loader's trace names it, with its old bounds.
        { "detail.unloaded_code",
          { "Likely culprit:   code of scmcrash_pdb_dll.dll, which was unloaded: a mod that unloads while its thread or "
            "a hook still runs",
            "                  the fault is at scmcrash_pdb_dll.dll+0x1010, where it lay until it was unloaded",
            "Advice:           update or remove scmcrash_pdb_dll.dll first, and send this file to its author" },
          { "Fault address:    0x31001010, scmcrash_pdb_dll\\.dll\\+0x1010, unloaded before the crash \\(it lay at "
            "0x31000000, 0x[0-9A-F]{4,5} bytes\\)" },
          false },
    };
}

// Must succeed before Check or CasesWithLines is used: with an empty table Find returns null and
// Check would skip the cases' own lines. All facts are read before the table is built, and the
// table is assigned, not appended to, so a second call starts afresh.
bool ExtendedChecks::Load(const std::string& sHostDouble, const std::string& sCrashDll, std::string& sError)
{
    PeFacts host;
    PeFacts dll;
    uint32_t dwCrashInstruction;
    if (!ReadPeFacts(sHostDouble, host)) {
        sError = "the host double is no 32-bit PE image";
        return false;
    }
    // The symbol is looked up only after the headers were read, and a failure of either returns,
    // so dwCrashInstruction and dll are not used unset below.
    if (!ReadPeFacts(sCrashDll, dll) || !FindPeSymbol(sCrashDll, CRASH_INSTRUCTION, dwCrashInstruction)) {
        sError = std::string("the crash DLL is no 32-bit PE image with the symbol ") + CRASH_INSTRUCTION;
        return false;
    }
    // The offset in the module that the section prints after the plus sign: a base of 0x10000000
    // and an instruction at 0x10001003 would give 0x1003.
    const uint32_t dwFault = dwCrashInstruction - dll.dwImageBase;
    // Kept as a member because CheckDump later looks for the crash DLL at this base in the dump's
    // module list.
    m_dwCrashDllBase = dll.dwImageBase;
    DetailSymbols detail;
    // The file's symbols carry the leading underscore of 32-bit C names, while the section shows
    // export names without it. One symbol not found fails the whole load, because the fields of
    // detail have no initial values and would end up in the expected lines.
    if (!FindPeSymbol(sCrashDll, "_CrashInDll", detail.dwCrashInDll) ||
        !FindPeSymbol(sCrashDll, "_SystemCallReturn", detail.dwSystemCallReturn) ||
        !FindPeSymbol(sHostDouble, "_HostHookedCode", detail.dwHookedCode) ||
        !FindPeSymbol(sHostDouble, "_HostPatchedCode", detail.dwPatchedCode) ||
        !FindPeSymbol(sHostDouble, "_HostPatchedFault", detail.dwPatchedFault)) {
        sError = "the crash DLL or the host double lacks a symbol of the detail cases";
        return false;
    }

    // Facts that change with a rebuild are formatted from the PE headers and symbols; the fixed
    // addresses belong to the cases' own layouts. In extended.stack_cut the readable stack is
    // 0x00DFFFC0 to 0x00E00000, 0x40 bytes, hence four rows of 16 bytes and then the row that
    // could not be read, all as one run so that no further row can slip in between.
    m_expectations = {
        { "extended.dll_fault",
          { Format("Fault address:    0x%08X, scmcrash_crash_dll.dll+0x%X scmcrash_crash_dll.dll!CrashInDll+0x%X",
                   dll.dwImageBase + dwFault, dwFault, dwCrashInstruction - detail.dwCrashInDll),
            // In the game's table, 0x0047FA30 CRunningScript::ProcessCommands700To799.
            Format("  0x00EFFDFC  0x%08X  scmcrash_host_double.exe+0x%X CRunningScript::ProcessCommands700To799+0x5D5",
                   HOST_CALL_RETURN, HOST_CALL_RETURN - host.dwImageBase),
            Format("  0x%08X  0x%08X  other   scmcrash_crash_dll.dll", dll.dwImageBase, dll.dwImageSize) },
          {}, true },
        { "extended.private_memory", { "Fault address:    0x06000000, no module" }, {}, false },
        // The extended registers lay on a page gone unreadable: the section says they are not there.
        { "survive.short_context", { "  MXCSR:          not in the context" }, {}, false },
        { "survive.loader_loop",
          { "  (the loader's list loops back to a module listed above; walked no further)" }, {}, false },
        { "crash.script_parsing", { "Fault address:    0x00000000, no module" }, {}, false },
        { "crash.inexistent_opcode", { "Fault address:    0x0000FFFF, no module" }, {}, false },
        { "crash.camera",
          { Format("Fault address:    0x00571B73, scmcrash_host_double.exe+0x%X CEntity::RegisterReference+0x3",
                   0x00571B73 - host.dwImageBase),
            "  Executable:     scmcrash_host_double.exe",
            Format("  Image size:     0x%08X", host.dwImageSize),
            Format("  Time stamp:     0x%08X (%s UTC)", host.dwTimeStamp, UtcTime(host.dwTimeStamp).c_str()),
            "  File version:   1.0.0.1",
            Format("  0x%08X  0x%08X  host    scmcrash_host_double.exe", host.dwImageBase, host.dwImageSize) },
          { "  Game build:     v1.0 US \\(0x008339CA at 0x008A4004\\), the build scmcrash is made for",
            "  Script site:    B8 [0-9A-F]{2} [0-9A-F]{2} [0-9A-F]{2} [0-9A-F]{2} FF D0, scmcrash's hook" },
          false },
        { "extended.other_build",
          { "  Game build:     Steam (0x008A5B0C at 0x00913000); scmcrash is made for v1.0 US: the script part is left out",
            "  Script site:    55 8B EC 83 EC 08 90, unknown bytes (another build, or a hook of a form scmcrash does not know): left alone",
            "                  found so at load: nothing written, no command recorded",
            "Script engine: skipped: not the game's build whose script-engine addresses scmcrash knows (see Game build)" },
          {}, false },
        { "mend.no_host_memory",
          { "  Executable:     scmcrash_no_host_double.exe",
            "  File version:   none in the executable",
            "  Game build:     not known: the words that tell the builds apart could not be read",
            "  Script site:    not code of the executable at load, or unreadable: left untouched",
            "Script engine: skipped: not the game's build whose script-engine addresses scmcrash knows (see Game build)" },
          {}, false },
        { "mend.site_in_private_memory",
          { "  Executable:     scmcrash_private_site_double.exe",
            "  File version:   none in the executable" },
          {}, false },
        { "extended.esp_unreadable",
          { "  Not scanned:    the stack at ESP could not be read",
            "  0x00E00000: could not be read" },
          {}, false },
        // The stack dump stops where the stack stops being readable.
        { "extended.stack_cut",
          { "  Scanned:        0x00DFFFC0 to 0x00E00000, 0 frames; the stack beyond could not be read",
            "  0x00E00000: could not be read" },
          { "  0x00DFFFC0: [0-9A-F]{8} [0-9A-F]{8} [0-9A-F]{8} [0-9A-F]{8}",
            "  0x00DFFFD0: [0-9A-F]{8} [0-9A-F]{8} [0-9A-F]{8} [0-9A-F]{8}",
            "  0x00DFFFE0: [0-9A-F]{8} [0-9A-F]{8} [0-9A-F]{8} [0-9A-F]{8}",
            "  0x00DFFFF0: [0-9A-F]{8} [0-9A-F]{8} [0-9A-F]{8} [0-9A-F]{8}",
            "  0x00E00000: could not be read" },
          false },
    };
    // These rows go behind the table above. Find returns the first entry of a name, so a case
    // listed in two tables would be checked against the earlier one only.
    for (const Expectation& expected : DumpRowExpectations(host, dll))
        m_expectations.push_back(expected);
    for (const Expectation& expected : SiteRowExpectations())
        m_expectations.push_back(expected);
    // Comes last as it needs the symbols gathered above; the DLL's image base is passed along to
    // turn addresses into module offsets.
    for (Expectation& expected : DetailExpectations(detail, dll.dwImageBase))
        m_expectations.push_back(expected);
    return true;
}

std::vector<std::string> ExtendedChecks::CasesWithLines() const
{
    // Names from the table come first, then those of the script part. Duplicates are not removed,
    // so a case with lines in both appears twice.
    std::vector<std::string> names;
    for (const Expectation& expected : m_expectations)
        names.push_back(expected.sCase);
    for (const std::string& sCase : ScriptPartCases())
        names.push_back(sCase);
    return names;
}

// The pointer leads into m_expectations and holds only until Load changes that vector. Null means
// that the case has no lines of its own, which callers treat as normal and not as a failure.
const ExtendedChecks::Expectation* ExtendedChecks::Find(const std::string& sName) const
{
    for (const Expectation& expected : m_expectations)
        if (expected.sCase == sName)
            return &expected;
    return nullptr;
}

// Every module once in the section's list: no two lines with the same base.
void ExtendedChecks::CheckModulesOnce(const std::string& sSection, std::vector<std::string>& failures)
{
    // After base and size a module line has a lower-case word and then a space. A call stack row
    // such as "  0x00EFFDFC  0x00480005  scmcrash_host_double.exe+..." also starts with two
    // addresses, but its word runs into an underscore and so does not match. The regex is static
    // to be compiled once for all cases.
    static const std::regex MODULE_LINE("  (0x[0-9A-F]{8})  0x[0-9A-F]{8}  [a-z]+ +.*");
    std::vector<std::string> bases;
    std::smatch match;
    for (const std::string& sLine : SplitLines(sSection)) {
        if (!std::regex_match(sLine, match, MODULE_LINE))
            continue;
        // The bases are compared as text, which is enough because the pattern admits just one
        // spelling: eight upper-case hex digits.
        if (std::find(bases.begin(), bases.end(), match[1].str()) != bases.end()) {
            failures.push_back("the section lists the module at " + match[1].str() + " more than once");
            return;
        }
        bases.push_back(match[1].str());
    }
}

// Makes two independent checks: the fixed lines may stand anywhere and in any order, and each
// absent one is a failure of its own; the patterns must match neighbouring lines and yield one
// failure at most.
void ExtendedChecks::CheckSection(const Expectation& expected, const std::string& sSection,
                                  std::vector<std::string>& failures) const
{
    const std::vector<std::string> lines = SplitLines(sSection);
    for (const std::string& sLine : expected.lines)
        if (std::find(lines.begin(), lines.end(), sLine) == lines.end())
            failures.push_back("the section has no line \"" + sLine + "\"");

    if (expected.run.empty())
        return;
    // The patterns are compiled before the search because each may be tried at many positions. A
    // malformed pattern throws std::regex_error here.
    std::vector<std::regex> patterns;
    for (const std::string& sPattern : expected.run)
        patterns.emplace_back(sPattern);
    // Tries each start that leaves room for the whole run: 10 lines and 3 patterns give starts 0
    // to 7. The sum is compared, since lines.size() - patterns.size() would wrap round when the
    // section is shorter than the run.
    for (size_t nFirst = 0; nFirst + patterns.size() <= lines.size(); ++nFirst) {
        size_t k = 0;
        // regex_match must cover the whole line, so a pattern has to spell out leading spaces and
        // any tail. k counts the patterns matched in a row from nFirst on.
        while (k < patterns.size() && std::regex_match(lines[nFirst + k], patterns[k]))
            ++k;
        if (k == patterns.size())
            return;
    }
    // The message quotes only the first and last pattern, as regex text with the backslashes; it
    // does not say which pattern in between failed.
    failures.push_back("the section has no run of lines from \"" + expected.run.front() + "\" to \"" +
                       expected.run.back() + "\"");
}

// Settles first whether a dump may exist at all, then reads it and compares it with the report,
// the thread file and the module list. pReport is null when there is no report text to compare
// with. Once the dump is readable the checks no longer return early, so one call can add several
// failures.
void ExtendedChecks::CheckDump(const std::string& sName, const CrashFiles& files, const std::string* pReport, Dump expected,
                               std::vector<std::string>& failures) const
{
    // rfind with position 0 can match only at the start, which makes this a prefix test. The group
    // overrides the expected value: even WITH_REPORT means no dump here.
    if (sName.rfind(NO_DUMP_GROUP, 0) == 0) {
        if (files.bDump)
            failures.push_back("errordump.dmp exists though dbghelp.dll could not be loaded");
        return;
    }
    if (expected == Dump::NONE) {
        if (files.bDump)
            failures.push_back("errordump.dmp exists, though the case leaves none");
        return;
    }
    if (!files.bDump) {
        failures.push_back("no errordump.dmp");
        return;
    }
    MinidumpFacts dump;
    std::string sError;
    // A dump that can't be parsed ends the checks, as the facts below would mean nothing.
    if (!ReadMinidump(files.sDump, dump, sError)) {
        failures.push_back("errordump.dmp: " + sError);
        return;
    }

    // Shortened only for the messages. The comparison below uses the full 64 bits, so an address
    // with upper bits set fails although the printed halves look equal.
    const uint32_t dwAddress = static_cast<uint32_t>(dump.qwExceptionAddress);
    if (pReport != nullptr) {
        uint32_t dwReportCode;
        uint32_t dwReportAddress;
        // When either value is absent the else branch is not reached, so the two variables are not
        // compared before they are set.
        if (!ReportValue(*pReport, "Exception Code", dwReportCode) ||
            !ReportValue(*pReport, "Exception At Address", dwReportAddress))
            failures.push_back("the report has no exception code or address");
        else if (dump.dwExceptionCode != dwReportCode || dump.qwExceptionAddress != dwReportAddress)
            failures.push_back(Format("the dump holds exception 0x%X at 0x%X, the report 0x%X at 0x%X",
                                      dump.dwExceptionCode, dwAddress, dwReportCode, dwReportAddress));
    }
    // The dump names the faulting thread in its exception record; without an entry in the thread
    // list a debugger would have no stack or registers listed for it.
    if (std::find(dump.threadIds.begin(), dump.threadIds.end(), dump.dwExceptionThreadId) == dump.threadIds.end())
        failures.push_back(Format("the faulting thread %u is not in the dump's thread list",
                                  dump.dwExceptionThreadId));
    // Every stack that a thread's entry names has its bytes in the file.
    for (size_t i = 0; i < dump.stacks.size(); ++i) {
        // Stack i is reported under threadIds[i], so ReadMinidump must fill both lists in the same
        // order and length.
        const DumpStack& stack = dump.stacks[i];
        // Widened to 64 bits so that the end can't wrap: 0xFFFFFFF0 + 0x20 is 0x100000010, while
        // in 32 bits it would be 0x10 and pass. A stack of size 0 names no bytes and is skipped.
        if (stack.dwSize != 0 && (stack.dwRva == 0 || uint64_t{ stack.dwRva } + stack.dwSize > files.sDump.size()))
            failures.push_back(Format("thread %u's stack of 0x%X bytes at 0x%llX has no bytes in the dump",
                                      dump.threadIds[i], stack.dwSize, static_cast<unsigned long long>(stack.qwStart)));
    }
    // Compared only if the host double left its thread file; the id there is decimal, and text
    // that is no number reads as 0.
    if (files.bCrashThread) {
        const uint32_t dwThread = strtoul(files.sCrashThread.c_str(), nullptr, 10);
        if (dump.dwExceptionThreadId != dwThread)
            failures.push_back(Format("the dump names thread %u, the crash was in %u", dump.dwExceptionThreadId,
                                      dwThread));
    }

    const Expectation* pExpected = Find(sName);
    if (pExpected != nullptr && pExpected->bDumpListsCrashDll) {
        // Base and name must match in the same entry, so another module at that base, or the DLL
        // at another base, does not count.
        const bool bListed = std::any_of(dump.modules.begin(), dump.modules.end(), [this](const DumpModule& module) {
            return module.qwBase == m_dwCrashDllBase && EndsWithNoCase(module.sName, CRASH_DLL_NAME);
        });
        if (!bListed)
            failures.push_back("the crash DLL is not in the dump's module list at its base");
    }
}

// The state of errordump.txt picks the path: without a readable report only the dump can be
// checked, otherwise the layout comes first, then the section, then the dump. Failures are
// gathered, not thrown, and keep the order of the checks.
std::vector<std::string> ExtendedChecks::Check(const std::string& sName, const CrashFiles& files, Dump dump) const
{
    std::vector<std::string> failures;
    const Expectation* pExpected = Find(sName);
    std::string sReport;
    switch (files.report) {
    // A case with expected lines fails for the absent report alone, and its dump is not looked at.
    // Otherwise a dump is accepted only if the case asks for WITHOUT_REPORT.
    case CrashFiles::Report::NONE:
        // No report (no crash, or a fault inside the filter before the box): no dump either.
        if (pExpected != nullptr)
            failures.push_back("no errordump.txt, whose section should hold the case's lines");
        else if (dump == Dump::WITHOUT_REPORT)
            CheckDump(sName, files, nullptr, dump, failures);
        else if (files.bDump)
            failures.push_back("errordump.dmp without a report");
        return failures;
    // A directory of that name keeps the report from being written, so the case's lines are not
    // asked for and the dump is checked without a report to compare.
    case CrashFiles::Report::DIRECTORY:
        CheckDump(sName, files, nullptr, dump, failures);
        return failures;
    case CrashFiles::Report::PLAIN_FILE:
        break;
    }

    std::string sSection;
    std::string sFailure;
    // A broken layout ends the case here, dump included: the halves can't be relied on, and
    // further failures would only follow from this one.
    if (!SplitReportFile(files.sReport, sReport, sSection, sFailure)) {
        failures.push_back(sFailure);
        return failures;
    }
    uint32_t dwFault;
    // The address is looked for with the CR LF before it and the comma after it, so it must start
    // a line and be complete. The report's value is printed again with eight digits: 0xFFFF is
    // sought as 0x0000FFFF. This ties the two halves of the file to the same crash.
    if (!ReportValue(sReport, "Exception At Address", dwFault))
        failures.push_back("the report has no exception address");
    else if (sSection.find(Format("\r\nFault address:    0x%08X, ", dwFault)) == std::string::npos)
        failures.push_back(Format("the section's fault address is not the report's 0x%08X", dwFault));
    if (pExpected != nullptr)
        CheckSection(*pExpected, sSection, failures);
    // Runs for each case with a section, whether or not it has lines of its own.
    CheckModulesOnce(sSection, failures);
    for (const std::string& sScriptFailure : ScriptPartFailures(sName, sSection))
        failures.push_back(sScriptFailure);
    // Only this case's host double measures the address space. If its file is absent an empty text
    // is passed, and CheckMemoryFigures judges that.
    if (sName == MEMORY_CASE)
        CheckMemoryFigures(sSection, files.bMemoryWalk ? files.sMemoryWalk : "", failures);
    for (const std::string& sTimeFailure : SiteTimeFailures(sName, sSection, files))
        failures.push_back(sTimeFailure);
    // The dump comes last and gets the report's text, so that its exception code and address are
    // held against what the user was shown.
    CheckDump(sName, files, &sReport, dump, failures);
    return failures;
}
