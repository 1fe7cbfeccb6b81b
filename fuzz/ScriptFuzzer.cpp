// libFuzzer target of the script part: a host memory of up to 8 thread records at addresses from
// the input, a ring of the hook's commands and a first link, all arbitrary; the walk of the running
// threads, the history's order and the part's text are checked against what the input holds, and
// the target aborts at the first broken promise.
//
// Input, little-endian, zero-padded when short: the game build (1 byte, modulo 6), the first link
// and the last command's thread (4 bytes each), the ring (CommandHistory's bytes), the game's tables
// (a byte of which-could-be-read bits, main.scm's loaded size, the first STREAMED_INPUT entries of
// the streamed scripts, the mission's 34 locals and its running flag), then records of 4 address
// bytes and 0xE0 record bytes each.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "core/ExtendedSection.h"
#include "core/ScriptPart.h"

namespace {

constexpr size_t MAX_RECORDS = 8;
constexpr size_t STREAMED_INPUT = 4;   // the rest of the table stays empty: the input's length is bounded
constexpr size_t TABLES_SIZE = 1 + 4 + STREAMED_INPUT * sizeof(StreamedScript) + 4 * (LOCAL_VARIABLES + SCRIPT_TIMERS) + 1;
constexpr size_t TABLES_AT = 1 + 4 + 4 + sizeof(CommandHistory);
constexpr size_t HEAD_SIZE = TABLES_AT + TABLES_SIZE;
constexpr size_t RECORD_INPUT_SIZE = 4 + sizeof(ScriptThread);
constexpr size_t LONGEST_LINE = 200;   // ScriptPart.h

struct HostRecord {
    uint32_t     dwAddress;
    ScriptThread record;
};

// The fake host memory of one input; the walk's reader looks up whole records only.
std::vector<HostRecord> g_records;

[[noreturn]] void Breach(const char* szWhat)
{
    fprintf(stderr, "script part breach: %s\n", szWhat);
    abort();
}

void Require(bool bHolds, const char* szWhat)
{
    if (!bHolds)
        Breach(szWhat);
}

const HostRecord* Find(uint32_t dwAddress)
{
    for (const HostRecord& host : g_records)
        if (host.dwAddress == dwAddress)
            return &host;
    return nullptr;
}

bool ReadFromInput(uint32_t dwAddress, ScriptThread& record)
{
    const HostRecord* pHost = Find(dwAddress);
    if (pHost == nullptr)
        return false;
    record = pHost->record;
    return true;
}

void CheckWalk(const ActiveList& list, uint32_t dwFirst)
{
    Require(list.nThreads <= MAX_ACTIVE_LINKS, "more threads listed than the bound");
    uint32_t dwLink = dwFirst;
    for (size_t i = 0; i < list.nThreads; ++i) {
        const HostRecord* pHost = Find(list.aThreads[i].dwAddress);
        Require(list.aThreads[i].dwAddress == dwLink && dwLink != 0, "a listed thread is not the link before it");
        Require(pHost != nullptr && memcmp(&pHost->record, &list.aThreads[i].record, sizeof(ScriptThread)) == 0,
                "a listed record differs from the host's");
        for (size_t j = 0; j < i; ++j)
            Require(list.aThreads[j].dwAddress != dwLink, "a record listed twice");
        dwLink = pHost->record.pNext;
    }
    bool bListed = false;
    for (size_t i = 0; i < list.nThreads; ++i)
        bListed = bListed || list.aThreads[i].dwAddress == dwLink;
    switch (list.end) {
    case ActiveListEnd::END:
        Require(dwLink == 0, "the walk ended on a link that is not 0");
        break;
    case ActiveListEnd::LOOP:
        Require(bListed && list.dwStop == dwLink, "a loop named on a link to no listed record");
        break;
    case ActiveListEnd::UNREADABLE:
        Require(dwLink != 0 && !bListed && Find(dwLink) == nullptr && list.dwStop == dwLink,
                "a readable record named unreadable");
        break;
    case ActiveListEnd::LINK_LIMIT:
    case ActiveListEnd::NOT_READ:
        Breach("a walk of at most 8 records stopped at the bound, or read nothing");
    }
}

void CheckHistory(const CommandHistory& ring, const ScriptSnapshot& script)
{
    size_t nWritten = 0;
    for (const HistoryEntry& entry : ring.aEntries)
        nWritten += entry.dwThread != 0 ? 1 : 0;
    Require(script.nHistory == nWritten, "the history does not hold every written slot");
    size_t nAt = 0;
    for (size_t i = 0; i < HISTORY_LENGTH; ++i) {
        const HistoryEntry& entry = ring.aEntries[(ring.dwCount + i) % HISTORY_LENGTH];
        if (entry.dwThread != 0)
            Require(memcmp(&entry, &script.aHistory[nAt++], sizeof entry) == 0, "the history is out of order");
    }
}

// The game's tables as the crash-time code reads them; bools from bits, as a read succeeds or not.
void TakeTables(const uint8_t* pInput, ScriptSnapshot& script)
{
    const uint8_t bRead = pInput[0];
    size_t nAt = 1;
    script.memory.bHaveMainSize = (bRead & 1) != 0;
    memcpy(&script.memory.dwMainSize, pInput + nAt, 4);
    nAt += 4;
    script.memory.bHaveStreamed = (bRead & 2) != 0;
    memcpy(script.memory.aStreamed, pInput + nAt, STREAMED_INPUT * sizeof(StreamedScript));
    nAt += STREAMED_INPUT * sizeof(StreamedScript);
    script.bHaveMissionLocals = (bRead & 4) != 0;
    memcpy(script.adwMissionLocals, pInput + nAt, sizeof script.adwMissionLocals);
    nAt += sizeof script.adwMissionLocals;
    script.bHaveMissionRunning = (bRead & 8) != 0;
    script.bMissionRunning = pInput[nAt];
}

// A mission's thread shows the mission's array when it could be read, every other thread its record.
void CheckVariables(const std::vector<std::string>& lines, const ScriptSnapshot& script, GameBuild build)
{
    if (build != GameBuild::V10_US || script.dwLastThread == 0 || !script.bHaveLastThread)
        return;
    const bool bFromArray = script.lastThread.bMission != 0 && script.bHaveMissionLocals;
    const std::string sFrom = bFromArray ? "  Variables:      from the mission's array" : "  Variables:      from its record";
    bool bFound = false;
    for (const std::string& sLine : lines)
        bFound = bFound || sLine.rfind(sFrom, 0) == 0;
    Require(bFound, "the variables' source is not the one the thread's kind takes");
}

void CheckLines(const std::vector<std::string>& lines, GameBuild build)
{
    Require(!lines.empty() && lines[0].empty(), "the part does not open with an empty line");
    if (build != GameBuild::V10_US)
        Require(lines.size() == 2 && lines[1].rfind("Script engine: skipped: ", 0) == 0, "another build's part is not one line");
    for (const std::string& sLine : lines) {
        Require(sLine.size() <= LONGEST_LINE, "a line longer than promised");
        for (char ch : sLine)
            Require(ch >= 0x20 && ch < 0x7F, "a line holds a byte that is not printable ASCII");
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* pData, size_t nSize)
{
    std::vector<uint8_t> input(pData, pData + nSize);
    input.resize(HEAD_SIZE + MAX_RECORDS * RECORD_INPUT_SIZE < nSize ? nSize : HEAD_SIZE + MAX_RECORDS * RECORD_INPUT_SIZE);
    const GameBuild build = static_cast<GameBuild>(input[0] % 6);
    uint32_t dwFirst, dwLastThread;
    memcpy(&dwFirst, &input[1], 4);
    memcpy(&dwLastThread, &input[5], 4);
    CommandHistory ring;
    memcpy(&ring, &input[9], sizeof ring);

    // Records come from whole groups of input bytes only; a repeated address keeps its first record.
    g_records.clear();
    const size_t nRecords = nSize < HEAD_SIZE ? 0 : (nSize - HEAD_SIZE) / RECORD_INPUT_SIZE;
    for (size_t i = 0; i < nRecords && i < MAX_RECORDS; ++i) {
        HostRecord host;
        memcpy(&host.dwAddress, &input[HEAD_SIZE + i * RECORD_INPUT_SIZE], 4);
        memcpy(&host.record, &input[HEAD_SIZE + i * RECORD_INPUT_SIZE + 4], sizeof host.record);
        if (host.dwAddress != 0 && Find(host.dwAddress) == nullptr)
            g_records.push_back(host);
    }

    // As the crash-time code fills it: the history oldest first with its names, the last thread,
    // the walk.
    std::unique_ptr<ScriptSnapshot> pScript(new ScriptSnapshot());
    ScriptSnapshot& script = *pScript;
    script.nHistory = HistoryOldestFirst(ring, script.aHistory);
    for (size_t i = 0; i < script.nHistory; ++i) {
        const HostRecord* pHost = Find(script.aHistory[i].dwThread);
        script.aHistoryNames[i].bRead = pHost != nullptr;
        if (pHost != nullptr)
            memcpy(script.aHistoryNames[i].szName, pHost->record.szName, THREAD_NAME_LENGTH);
    }
    script.dwLastThread = dwLastThread;
    script.bHaveLastThread = dwLastThread != 0 && ReadFromInput(dwLastThread, script.lastThread);
    TakeTables(&input[TABLES_AT], script);
    WalkActiveList(script.active, dwFirst, ReadFromInput);

    CheckHistory(ring, script);
    CheckWalk(script.active, dwFirst);
    // The part's lines as the section's sink holds them; the largest part fits the section.
    std::unique_ptr<char[]> pszText(new char[EXTENDED_SECTION_SIZE]);
    TextSink sink = EmptySink(pszText.get(), EXTENDED_SECTION_SIZE);
    ComposeScriptPart(sink, script, build);
    Require(!sink.bCut, "the part does not fit the section");
    std::vector<std::string> lines;
    for (const char* psz = pszText.get(); *psz != '\0'; psz = strstr(psz, "\r\n") + 2)
        lines.emplace_back(psz, strstr(psz, "\r\n"));
    CheckLines(lines, build);
    CheckVariables(lines, script, build);
    return 0;
}
