#include "DumpChecks.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <regex>

#include "BinaryFiles.h"

namespace {

constexpr const char* NO_DUMP_GROUP = "nodump.";   // run with dbghelp.dll made unloadable
constexpr const char* NOTE_START = "\r\nMinidump:         ";
constexpr const char* SYMBOLS_START = "\r\n\r\nDebug symbols (";
constexpr const char* MISSION_START = "\r\n\r\nMission in main.scm (";
constexpr const char* NO_WRITER_NOTE = "\r\nMinidump:         none: dbghelp.dll could not be loaded\r\n";
constexpr uint32_t RICHEST_TYPE = 0x00001864;   // indirect memory, memory info, thread info, unloaded modules, handles
constexpr uint32_t COMMENT_STREAM = 10;
constexpr uint32_t MEMORY_INFO_LIST_STREAM = 16;
constexpr uint32_t MEMORY_INFO_HEADER = 16;
constexpr uint32_t MEMORY_INFO_ENTRY = 48;          // base, allocation base and protection, size, state...
// The dump writer of dump.refused_left_bytes writes bytes that run i * 151 + 17 before it refuses a
// type, more than the accepted dump takes: no run of them may remain.
std::string LeftoverRun()
{
    std::string sRun(1024, '\0');
    for (size_t i = 0; i < sRun.size(); ++i)
        sRun[i] = static_cast<char>(i * 151 + 17);
    return sRun;
}

// The streams that a dump type asks for, by the flag that asks and the name that the note gives.
struct AskedStream {
    uint32_t    dwTypeFlag;   // 0: every type
    uint32_t    dwStream;
    const char* szName;
};
const AskedStream ASKED_STREAMS[] = {
    { 0, COMMENT_STREAM, "the text of errordump.txt as comment" },
    { 0x00000800, MEMORY_INFO_LIST_STREAM, "full memory information" },
    { 0x00001000, 17, "thread information" },
    { 0x00000020, 14, "unloaded modules" },
    { 0x00000004, 12, "handle data" },
};

// A case whose dump writer refuses types, and the type that it must end up with.
struct TypeCase {
    const char* szCase;
    uint32_t    dwType;
};
const TypeCase TYPE_CASES[] = {
    { "dump.richer_types_refused", 0x00000800 },
    { "dump.refused_left_bytes", 0x00000800 },
};

uint32_t ExpectedType(const std::string& sName)
{
    for (const TypeCase& c : TYPE_CASES)
        if (sName == c.szCase)
            return c.dwType;
    return RICHEST_TYPE;
}

constexpr uint32_t MEMORY_LIST_STREAM = 5;
constexpr uint32_t MEMORY_DESCRIPTOR = 16;          // start, size, RVA

// dump.adjacent_ranges: two threads stay at a jmp $ (EB FE) 0x100 bytes apart, and the writer
// copies 0x80 bytes before each thread's instruction and 0x80 from it.
constexpr const char* ADJACENT_CASE = "dump.adjacent_ranges";
constexpr uint64_t SPIN_FIRST = 0x00492000;
constexpr uint64_t SPIN_SECOND = 0x00492100;
constexpr uint64_t AROUND_INSTRUCTION = 0x80;

std::string Hex(uint64_t qwValue)
{
    char sz[24];
    snprintf(sz, sizeof sz, "0x%08llX", static_cast<unsigned long long>(qwValue));
    return sz;
}

// The memory information list: its header, entries in ascending order that do not overlap, and one
// that holds the exception's address.
void CheckMemoryInfo(const std::string& sDump, std::vector<std::string>& failures)
{
    std::string sList;
    if (!ReadDumpStream(sDump, MEMORY_INFO_LIST_STREAM, sList)) {
        failures.push_back("the dump has no memory information list");
        return;
    }
    uint32_t dwHeader = 0;
    uint32_t dwEntry = 0;
    uint64_t qwCount = 0;
    if (sList.size() >= MEMORY_INFO_HEADER) {
        memcpy(&dwHeader, sList.data(), 4);
        memcpy(&dwEntry, sList.data() + 4, 4);
        memcpy(&qwCount, sList.data() + 8, 8);
    }
    if (dwHeader != MEMORY_INFO_HEADER || dwEntry != MEMORY_INFO_ENTRY || qwCount == 0 ||
        sList.size() != MEMORY_INFO_HEADER + qwCount * MEMORY_INFO_ENTRY) {
        failures.push_back("the memory information list's header or size is wrong");
        return;
    }
    MinidumpFacts facts;
    std::string sError;
    const bool bFacts = ReadMinidump(sDump, facts, sError);
    bool bHoldsException = false;
    uint64_t qwEnd = 0;
    for (uint64_t i = 0; i < qwCount; ++i) {
        uint64_t qwBase;
        uint64_t qwSize;
        memcpy(&qwBase, sList.data() + MEMORY_INFO_HEADER + i * MEMORY_INFO_ENTRY, 8);
        memcpy(&qwSize, sList.data() + MEMORY_INFO_HEADER + i * MEMORY_INFO_ENTRY + 24, 8);
        if (qwBase < qwEnd || qwSize == 0) {
            failures.push_back("the memory information list's region at " + Hex(qwBase) + " is out of order or empty");
            return;
        }
        qwEnd = qwBase + qwSize;
        bHoldsException = bHoldsException || (bFacts && facts.qwExceptionAddress - qwBase < qwSize);
    }
    if (!bHoldsException)
        failures.push_back("no region of the memory information list holds the exception's address");
}

struct MemoryRange {
    uint64_t qwStart;
    uint32_t dwSize;
    uint32_t dwRva;
};

// The memory list's ranges, none overlapping another; for dump.adjacent_ranges also the two copies
// around its threads' instructions, which touch: each whole, with the thread's jmp $ in it.
void CheckMemoryList(const std::string& sName, const std::string& sDump, std::vector<std::string>& failures)
{
    std::string sList;
    uint32_t dwCount = 0;
    if (ReadDumpStream(sDump, MEMORY_LIST_STREAM, sList) && sList.size() >= 4)
        memcpy(&dwCount, sList.data(), 4);
    if (sList.size() < 4 || sList.size() != 4 + uint64_t{ dwCount } * MEMORY_DESCRIPTOR) {
        failures.push_back("the dump has no memory list, or its size is wrong");
        return;
    }
    std::vector<MemoryRange> ranges(dwCount);
    for (uint32_t i = 0; i < dwCount; ++i)
        memcpy(&ranges[i], sList.data() + 4 + i * MEMORY_DESCRIPTOR, MEMORY_DESCRIPTOR);
    for (size_t i = 0; i < ranges.size(); ++i)
        for (size_t k = i + 1; k < ranges.size(); ++k)
            if (ranges[i].qwStart < ranges[k].qwStart + ranges[k].dwSize &&
                ranges[k].qwStart < ranges[i].qwStart + ranges[i].dwSize)
                failures.push_back("the memory list's ranges at " + Hex(ranges[i].qwStart) + " and " +
                                   Hex(ranges[k].qwStart) + " overlap");
    if (sName != ADJACENT_CASE)
        return;
    for (uint64_t qwSpin : { SPIN_FIRST, SPIN_SECOND }) {
        const uint64_t qwStart = qwSpin - AROUND_INSTRUCTION;
        const auto it = std::find_if(ranges.begin(), ranges.end(), [qwStart](const MemoryRange& range) {
            return range.qwStart <= qwStart && qwStart + 2 * AROUND_INSTRUCTION <= range.qwStart + range.dwSize;
        });
        if (it == ranges.end()) {
            failures.push_back("the memory list lacks the copy of " + Hex(qwStart) + ", 0x100 bytes");
            continue;
        }
        const uint64_t qwAt = it->dwRva + (qwSpin - it->qwStart);
        if (qwAt + 2 > sDump.size() || sDump.compare(qwAt, 2, "\xEB\xFE") != 0)
            failures.push_back("the memory list's copy of " + Hex(qwSpin) + " does not hold the thread's jmp $");
    }
}

// The note's type is the one expected, and its "Left out" line names exactly the asked-for streams
// that the dump lacks.
void CheckNote(const std::string& sName, const std::string& sNote, const std::string& sDump,
               std::vector<std::string>& failures)
{
    static const std::regex NOTE(
        "\r\nMinidump:         errordump\\.dmp, type 0x([0-9A-F]{8}): threads, stacks, modules, exception[^\r\n]*\r\n"
        "(  Left out:       ([^\r\n]*) \\(dbghelp\\.dll did not write them\\)\r\n)?"
        "(  Added:          full memory information, from scmcrash's own walk of the address space\r\n)?");
    std::smatch match;
    if (!std::regex_match(sNote, match, NOTE)) {
        failures.push_back("the dump's note is not of the expected form: \"" + sNote + "\"");
        return;
    }
    const uint32_t dwType = static_cast<uint32_t>(strtoul(match[1].str().c_str(), nullptr, 16));
    if (dwType != ExpectedType(sName))
        failures.push_back("the note names type " + Hex(dwType) + ", expected " + Hex(ExpectedType(sName)));
    const std::string sLeftOut = ", " + match[3].str() + ",";
    for (const AskedStream& stream : ASKED_STREAMS) {
        if ((stream.dwTypeFlag & dwType) != stream.dwTypeFlag)
            continue;
        std::string sBytes;
        const bool bPresent = ReadDumpStream(sDump, stream.dwStream, sBytes);
        const bool bNamed = sLeftOut.find(", " + std::string(stream.szName) + ",") != std::string::npos;
        if (bPresent == bNamed)
            failures.push_back(std::string("the note ") + (bNamed ? "names" : "does not name") + " \"" + stream.szName +
                               "\" as left out, and the dump " + (bPresent ? "has" : "lacks") + " it");
    }
}

} // namespace

std::vector<std::string> CheckDumpContent(const std::string& sName, const CrashFiles& files)
{
    std::vector<std::string> failures;
    if (files.report != CrashFiles::Report::PLAIN_FILE)
        return failures;
    const std::string& sFile = files.sReport;
    if (sName.rfind(NO_DUMP_GROUP, 0) == 0) {
        const size_t nNote = strlen(NO_WRITER_NOTE);
        if (sFile.size() < nNote || sFile.compare(sFile.size() - nNote, nNote, NO_WRITER_NOTE) != 0)
            failures.push_back("errordump.txt does not end with the note that dbghelp.dll could not be loaded");
        return failures;
    }
    if (!files.bDump)
        return failures;   // ExtendedChecks says so

    const size_t nNote = sFile.rfind(NOTE_START);
    if (nNote == std::string::npos) {
        failures.push_back("errordump.txt has no note of the dump");
        return failures;
    }
    // The running mission's places in main.scm and the debug symbols, where a module has a PDB, follow
    // the note after an empty line.
    const size_t nSymbols = std::min(sFile.find(MISSION_START, nNote), sFile.find(SYMBOLS_START, nNote));
    CheckNote(sName, sFile.substr(nNote, nSymbols == std::string::npos ? std::string::npos : nSymbols + 2 - nNote),
              files.sDump, failures);

    std::string sComment;
    if (!ReadDumpStream(files.sDump, COMMENT_STREAM, sComment))
        failures.push_back("the dump has no comment stream");
    else if (sComment != sFile.substr(0, nNote) + '\0')
        failures.push_back("the dump's comment is not the text of errordump.txt before the note (" +
                           std::to_string(sComment.size()) + " bytes, the text " + std::to_string(nNote) +
                           " and its terminator)");
    CheckMemoryInfo(files.sDump, failures);
    CheckMemoryList(sName, files.sDump, failures);
    const size_t nLeft = files.sDump.find(LeftoverRun());
    if (nLeft != std::string::npos)
        failures.push_back("errordump.dmp holds bytes that a refused dump type left, at offset " +
                           std::to_string(nLeft) + " of " + std::to_string(files.sDump.size()));
    return failures;
}
