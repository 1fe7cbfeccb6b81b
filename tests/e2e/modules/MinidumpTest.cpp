// The mending of a written dump (win/Minidump.cpp, CompleteStreams) on dump files that the test
// crafts itself: a memory list with overlapping ranges, a thread list whose stacks were left out,
// the plugin's own memory information list. After the repair each file is compared byte by byte
// with the bytes that its case expects. Then whether a file is a whole dump (DumpIsWhole), on files
// cut at each of the places that a full disk may cut one.
#include <windows.h>
#include <dbghelp.h>

#include <cstddef>
#include <cstdio>
#include <cstring>
#include <vector>

#include "ModuleChecks.h"
#include "win/Minidump.h"

namespace {

using Bytes = std::vector<uint8_t>;

constexpr uint32_t PAGE = 4096;
constexpr uint32_t DUMP_SIGNATURE = 0x504D444D;           // "MDMP"
constexpr uint32_t OWN_MEMORY_INFO_STREAM = 0x53430010;   // the plugin's own list, as its dumps carry it
constexpr uint32_t COMMENT_ONLY = 0;                      // a type that asks for the comment alone
constexpr uint32_t ASKS_MEMORY_INFO = DUMP_WITH_FULL_MEMORY_INFO | DUMP_WITH_HANDLE_DATA;
constexpr uint32_t LIST_ENTRIES_AT = 4;                         // a list's entries follow its count
static_assert(sizeof(MINIDUMP_THREAD) == 48 && sizeof(MINIDUMP_MEMORY_DESCRIPTOR) == 16);

// Four pages: two of a pattern, one committed but unreadable, one reserved: the stacks that a dump
// left out lie here.
uint8_t* g_pStack;

uint8_t PatternByte(size_t i)
{
    return static_cast<uint8_t>(i * 7 + 3);
}

uint32_t StackAddress(uint32_t dwOffset)
{
    return static_cast<uint32_t>(reinterpret_cast<uintptr_t>(g_pStack)) + dwOffset;
}

template <typename T>
void PutAt(Bytes& bytes, size_t nAt, const T& value)
{
    if (bytes.size() < nAt + sizeof value)
        bytes.resize(nAt + sizeof value);
    memcpy(bytes.data() + nAt, &value, sizeof value);
}

template <typename T>
void Append(Bytes& bytes, const T& value)
{
    PutAt(bytes, bytes.size(), value);
}

struct Stream {
    uint32_t dwType;
    Bytes body;
};

// A dump file: the header, the stream directory and the streams' bodies in their order.
struct Crafted {
    Bytes bytes;
    std::vector<size_t> anBodyAt;
};

size_t EntryAt(size_t nStream)
{
    return sizeof(MINIDUMP_HEADER) + nStream * sizeof(MINIDUMP_DIRECTORY);
}

Crafted CraftDump(const std::vector<Stream>& streams, uint32_t dwSignature = DUMP_SIGNATURE)
{
    Crafted dump;
    MINIDUMP_HEADER header = {};
    header.Signature = dwSignature;
    header.Version = 42899;
    header.NumberOfStreams = static_cast<ULONG32>(streams.size());
    header.StreamDirectoryRva = sizeof header;
    Append(dump.bytes, header);
    size_t nAt = EntryAt(streams.size());
    for (size_t i = 0; i < streams.size(); ++i) {
        const MINIDUMP_DIRECTORY entry = {
            streams[i].dwType, { static_cast<ULONG32>(streams[i].body.size()), static_cast<RVA>(nAt) } };
        PutAt(dump.bytes, EntryAt(i), entry);
        dump.anBodyAt.push_back(nAt);
        nAt += streams[i].body.size();
    }
    for (const Stream& stream : streams)
        dump.bytes.insert(dump.bytes.end(), stream.body.begin(), stream.body.end());
    return dump;
}

Stream Comment()
{
    const char szText[] = "GTA:SA Crashed";
    return { CommentStreamA, Bytes(szText, szText + sizeof szText) };
}

Stream EmptyMemoryInfo(uint32_t dwType)
{
    Bytes body;
    Append(body, MINIDUMP_MEMORY_INFO_LIST{ sizeof(MINIDUMP_MEMORY_INFO_LIST), sizeof(MINIDUMP_MEMORY_INFO), 0 });
    return { dwType, body };
}

struct Range {
    ULONG64 qwStart;
    ULONG32 dwSize;
    bool bKept;   // by the case's own reading: it overlaps no range kept before it
};

MINIDUMP_MEMORY_DESCRIPTOR Descriptor(const Range& range, size_t nIndex)
{
    return { range.qwStart, { range.dwSize, static_cast<RVA>(0x4000 + nIndex * 0x100) } };
}

Stream MemoryList(const std::vector<Range>& ranges, ULONG32 nCount)
{
    Bytes body;
    Append(body, nCount);
    for (size_t i = 0; i < ranges.size(); ++i)
        Append(body, Descriptor(ranges[i], i));
    return { MemoryListStream, body };
}

// A crafted file, the type that its dump was asked for, and what the case expects of the repair.
struct Fixture {
    Bytes original;
    uint32_t dwType;
    Bytes mended;
    uint32_t dwMissing;
    bool bMemoryInfoAdded;
};

// The list in place: the kept ranges first, in their order, the count and the entry's size made
// theirs; the bytes of the dropped tail stay as they were.
Fixture DroppedRanges(const std::vector<Range>& ranges)
{
    const Crafted dump = CraftDump({ Comment(), MemoryList(ranges, static_cast<ULONG32>(ranges.size())) });
    Fixture fixture = { dump.bytes, COMMENT_ONLY, dump.bytes, 0, false };
    ULONG32 nKept = 0;
    for (size_t i = 0; i < ranges.size(); ++i)
        if (ranges[i].bKept)
            PutAt(fixture.mended, dump.anBodyAt[1] + LIST_ENTRIES_AT + nKept++ * sizeof(MINIDUMP_MEMORY_DESCRIPTOR),
                  Descriptor(ranges[i], i));
    if (nKept < ranges.size()) {
        PutAt(fixture.mended, dump.anBodyAt[1], nKept);
        PutAt(fixture.mended, EntryAt(1) + offsetof(MINIDUMP_DIRECTORY, Location.DataSize),
              static_cast<ULONG32>(sizeof nKept + nKept * sizeof(MINIDUMP_MEMORY_DESCRIPTOR)));
    }
    return fixture;
}

Fixture OverlappingRanges()
{
    return DroppedRanges({
        { 0x10000, 0x100, true },
        { 0x10080, 0x100, false },   // inside the first
        { 0x20000, 0x10, true },
        { 0x10000, 0x100, false },   // the first again
        { 0x100F0, 0x20, false },    // over the first's end
        { 0x10100, 0x10, true },     // where the first ends
        { 0x20008, 0x4, false },     // inside a range kept after the first
        { 0x1FFF0, 0x10, true },     // up to where the third begins
    });
}

Fixture RangesApart()
{
    return DroppedRanges({ { 0x10000, 0x100, true }, { 0x10100, 0x100, true }, { 0xFF00, 0x100, true } });
}

// A count far beyond the ranges that follow it: the list is left alone.
Fixture AbsurdRangeCount()
{
    const Crafted dump =
        CraftDump({ Comment(), MemoryList({ { 0x10000, 0x100, true }, { 0x10000, 0x100, false } }, 0x10000000) });
    return { dump.bytes, COMMENT_ONLY, dump.bytes, 0, false };
}

struct Thread {
    uint32_t dwStackOffset;   // into g_pStack
    ULONG32 dwSize;
    RVA dwRva;                // 0: left out
    ULONG32 dwAppended;       // bytes that the case expects copied to the file's end
};

Stream ThreadList(const std::vector<Thread>& threads, ULONG32 nCount)
{
    Bytes body;
    Append(body, nCount);
    for (size_t i = 0; i < threads.size(); ++i) {
        MINIDUMP_THREAD thread = {};
        thread.ThreadId = static_cast<ULONG32>(100 + i);
        thread.Teb = 0x7FFD0000 + i * PAGE;
        thread.Stack = { StackAddress(threads[i].dwStackOffset), { threads[i].dwSize, threads[i].dwRva } };
        thread.ThreadContext = { 0x2CC, static_cast<RVA>(0x8000 + i * 0x400) };
        Append(body, thread);
    }
    return { ThreadListStream, body };
}

// Each left-out stack that has committed memory goes to the end of the file in the threads' order,
// as the pattern where it is readable and as zeros where it is not; its entry names the copy.
Fixture StacksAppended(const std::vector<Thread>& threads, ULONG32 nCount)
{
    const Crafted dump = CraftDump({ Comment(), ThreadList(threads, nCount) });
    Fixture fixture = { dump.bytes, COMMENT_ONLY, dump.bytes, 0, false };
    for (size_t i = 0; i < threads.size(); ++i) {
        const Thread& thread = threads[i];
        if (thread.dwRva != 0 || thread.dwSize == 0)
            continue;
        const MINIDUMP_LOCATION_DESCRIPTOR copy = {
            thread.dwAppended, thread.dwAppended != 0 ? static_cast<RVA>(fixture.mended.size()) : 0 };
        const size_t nEntryAt = dump.anBodyAt[1] + LIST_ENTRIES_AT + i * sizeof(MINIDUMP_THREAD);
        PutAt(fixture.mended, nEntryAt + offsetof(MINIDUMP_THREAD, Stack.Memory), copy);
        for (uint32_t dwAt = thread.dwStackOffset; dwAt < thread.dwStackOffset + thread.dwAppended; ++dwAt)
            fixture.mended.push_back(dwAt < 2 * PAGE ? PatternByte(dwAt) : 0);
    }
    return fixture;
}

Fixture LeftOutStacks()
{
    return StacksAppended({
        { 0x40, 0x40, 0x200, 0 },                          // copied by the writer
        { 0x100, 0x100000, 0, 3 * PAGE - 0x100 },          // up to the reserved page, the unreadable one as zeros
        { 3 * PAGE, 0x1000, 0, 0 },                        // reserved: an empty stack
        { 0x10, 0x20, 0, 0x20 },                           // within its size
        { 0x10, 0, 0, 0 },                                 // no range at all
    }, 5);
}

// A count that runs past the file's end: the threads in the file are mended, and the repair stops.
Fixture ThreadCountPastEnd()
{
    return StacksAppended({ { 0x10, 0x20, 0, 0x20 } }, 0xFFFFFFFF);
}

Fixture OwnListMadeMemoryInfo()
{
    const Crafted dump = CraftDump({ Comment(), EmptyMemoryInfo(OWN_MEMORY_INFO_STREAM) });
    Fixture fixture = { dump.bytes, ASKS_MEMORY_INFO, dump.bytes, DumpStreamBit(HANDLE_DATA_STREAM), true };
    PutAt(fixture.mended, EntryAt(1), static_cast<ULONG32>(MemoryInfoListStream));
    return fixture;
}

Fixture WritersMemoryInfoKept()
{
    const Crafted dump =
        CraftDump({ Comment(), EmptyMemoryInfo(MemoryInfoListStream), EmptyMemoryInfo(OWN_MEMORY_INFO_STREAM) });
    return { dump.bytes, ASKS_MEMORY_INFO, dump.bytes, DumpStreamBit(HANDLE_DATA_STREAM), false };
}

Fixture NotADump()
{
    constexpr uint32_t REVERSED_SIGNATURE = 0x4D444D50;   // "PMDM"
    const Crafted dump = CraftDump(
        { Comment(), MemoryList({ { 0x10000, 0x100, true }, { 0x10000, 0x100, false } }, 2) }, REVERSED_SIGNATURE);
    const uint32_t dwAllAsked =
        DumpStreamBit(COMMENT_STREAM_A) | DumpStreamBit(MEMORY_INFO_LIST_STREAM) | DumpStreamBit(HANDLE_DATA_STREAM);
    return { dump.bytes, ASKS_MEMORY_INFO, dump.bytes, dwAllAsked, false };
}

struct DumpCase {
    const char* szCase;
    Fixture (*pCraft)();
};

const DumpCase g_aCases[] = {
    { "overlapping memory ranges", OverlappingRanges },
    { "memory ranges that only touch", RangesApart },
    { "a memory list of an absurd count", AbsurdRangeCount },
    { "stacks left out of the thread list", LeftOutStacks },
    { "a thread count past the file's end", ThreadCountPastEnd },
    { "the own memory information list, the writer's left out", OwnListMadeMemoryInfo },
    { "the own memory information list beside the writer's", WritersMemoryInfoKept },
    { "a file that is no dump", NotADump },
};

// The crafted bytes of the case, in a file of the scratch folder; what the repair left there.
Bytes Mend(const std::wstring& sFile, const Bytes& original, DumpOutcome& outcome)
{
    HANDLE hFile = CreateFileW(sFile.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                               FILE_ATTRIBUTE_NORMAL, nullptr);
    Require(hFile != INVALID_HANDLE_VALUE, "the crafted dump's file");
    DWORD dwDone = 0;
    Require(WriteFile(hFile, original.data(), static_cast<DWORD>(original.size()), &dwDone, nullptr) &&
                dwDone == original.size(), "writing the crafted dump");
    CompleteStreams(hFile, outcome);
    Bytes mended(GetFileSize(hFile, nullptr));
    Require(SetFilePointer(hFile, 0, nullptr, FILE_BEGIN) == 0 &&
                ReadFile(hFile, mended.data(), static_cast<DWORD>(mended.size()), &dwDone, nullptr) &&
                dwDone == mended.size(), "reading the mended dump");
    CloseHandle(hFile);
    return mended;
}

// The first offset at which the two differ, the smaller size when one is the other's start.
uint32_t FirstDifference(const Bytes& got, const Bytes& wanted)
{
    size_t i = 0;
    while (i < got.size() && i < wanted.size() && got[i] == wanted[i])
        ++i;
    return static_cast<uint32_t>(i);
}

void RunCase(const DumpCase& dumpCase, const std::wstring& sFile)
{
    const Fixture fixture = dumpCase.pCraft();
    // As the dump's writing hands it over, but for a stale count of missing streams.
    DumpOutcome outcome = { DumpResult::WRITTEN, fixture.dwType, 0xFFFFFFFF, false, 0, 0, 0 };
    const Bytes mended = Mend(sFile, fixture.original, outcome);
    if (mended != fixture.mended)
        printf("  %s: %u bytes, %u expected, the first difference at 0x%X\n", dumpCase.szCase,
               static_cast<unsigned>(mended.size()), static_cast<unsigned>(fixture.mended.size()),
               FirstDifference(mended, fixture.mended));
    Check(mended == fixture.mended, dumpCase.szCase, "the file after the repair, byte by byte",
          FirstDifference(mended, fixture.mended));
    Check(outcome.dwStreamsMissing == fixture.dwMissing, dumpCase.szCase, "the streams asked for and missing",
          outcome.dwStreamsMissing);
    Check(outcome.bMemoryInfoAdded == fixture.bMemoryInfoAdded, dumpCase.szCase,
          fixture.bMemoryInfoAdded ? "the memory information list added" : "no memory information list added");
}

// A file for DumpIsWhole: its bytes and the size that its own directory and lists need, as the
// fixture counts it.
struct WholeFixture {
    Bytes bytes;
    uint32_t dwNeeded;
};

WholeFixture EmptyFile()
{
    return { {}, sizeof(MINIDUMP_HEADER) };
}

WholeFixture WholeDump()
{
    const Crafted dump = CraftDump({ Comment(), EmptyMemoryInfo(MemoryInfoListStream) });
    return { dump.bytes, static_cast<uint32_t>(dump.bytes.size()) };
}

// Cut after the first entry: what the file still tells is the whole directory and the first stream.
WholeFixture CutInTheDirectory()
{
    const Crafted dump = CraftDump({ Comment(), Comment() });
    return { Bytes(dump.bytes.begin(), dump.bytes.begin() + EntryAt(1)), static_cast<uint32_t>(dump.anBodyAt[1]) };
}

WholeFixture CutInAStream()
{
    const Crafted dump = CraftDump({ Comment(), EmptyMemoryInfo(MemoryInfoListStream) });
    return { Bytes(dump.bytes.begin(), dump.bytes.end() - 1), static_cast<uint32_t>(dump.bytes.size()) };
}

// Ranges whose bytes, by their descriptors, lie far past the list.
WholeFixture MemoryPastTheEnd()
{
    const std::vector<Range> ranges = { { 0x10000, 0x100, true }, { 0x20000, 0x40, true } };
    const Crafted dump = CraftDump({ Comment(), MemoryList(ranges, 2) });
    const MINIDUMP_MEMORY_DESCRIPTOR last = Descriptor(ranges[1], 1);
    return { dump.bytes, last.Memory.Rva + last.Memory.DataSize };
}

WholeFixture MemoryInside()
{
    const std::vector<Range> ranges = { { 0x10000, 0x100, true }, { 0x20000, 0x40, true } };
    Crafted dump = CraftDump({ Comment(), MemoryList(ranges, 2) });
    const MINIDUMP_MEMORY_DESCRIPTOR last = Descriptor(ranges[1], 1);
    dump.bytes.resize(last.Memory.Rva + last.Memory.DataSize + 0x10);
    return { dump.bytes, last.Memory.Rva + last.Memory.DataSize };
}

// A thread's context lies furthest: its stack's bytes are in the file, its context's are not.
WholeFixture ThreadContextPastTheEnd()
{
    Crafted dump = CraftDump({ Comment(), ThreadList({ { 0x40, 0x40, 0x200, 0 } }, 1) });
    dump.bytes.resize(0x1000);
    return { dump.bytes, 0x8000 + 0x2CC };
}

WholeFixture NotADumpAtAll()
{
    const Crafted dump = CraftDump({ Comment() }, 0x4D444D50);
    return { dump.bytes, sizeof(MINIDUMP_HEADER) };
}

struct WholeCase {
    const char* szCase;
    WholeFixture (*pCraft)();
    bool bWhole;
};

const WholeCase g_aWholeCases[] = {
    { "a file of no byte", EmptyFile, false },
    { "a dump with all its streams", WholeDump, true },
    { "a dump cut in its directory", CutInTheDirectory, false },
    { "a dump cut a byte short of its last stream", CutInAStream, false },
    { "memory ranges whose bytes lie past the end", MemoryPastTheEnd, false },
    { "memory ranges whose bytes lie inside", MemoryInside, true },
    { "a thread context past the end", ThreadContextPastTheEnd, false },
    { "a file of another signature", NotADumpAtAll, false },
};

void RunWholeCase(const WholeCase& wholeCase, const std::wstring& sFile)
{
    const WholeFixture fixture = wholeCase.pCraft();
    HANDLE hFile = CreateFileW(sFile.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                               FILE_ATTRIBUTE_NORMAL, nullptr);
    Require(hFile != INVALID_HANDLE_VALUE, "the crafted file");
    DWORD dwDone = 0;
    Require(fixture.bytes.empty() || (WriteFile(hFile, fixture.bytes.data(), static_cast<DWORD>(fixture.bytes.size()),
                                                &dwDone, nullptr) &&
                                      dwDone == fixture.bytes.size()),
            "writing the crafted file");
    uint32_t dwFileBytes = 0;
    uint32_t dwNeeded = 0;
    const bool bWhole = DumpIsWhole(hFile, dwFileBytes, dwNeeded);
    CloseHandle(hFile);
    Check(bWhole == wholeCase.bWhole, wholeCase.szCase, wholeCase.bWhole ? "whole" : "not whole");
    Check(dwFileBytes == fixture.bytes.size(), wholeCase.szCase, "the file's size", dwFileBytes);
    Check(dwNeeded == fixture.dwNeeded, wholeCase.szCase, "the size it needs", dwNeeded);
}

} // namespace

int main()
{
    BeginChecks("Minidump");
    g_pStack = static_cast<uint8_t*>(VirtualAlloc(nullptr, 4 * PAGE, MEM_RESERVE, PAGE_NOACCESS));
    Require(g_pStack != nullptr && VirtualAlloc(g_pStack, 3 * PAGE, MEM_COMMIT, PAGE_READWRITE) != nullptr,
            "the stack's pages");
    for (size_t i = 0; i < 2 * PAGE; ++i)
        g_pStack[i] = PatternByte(i);
    DWORD dwOld;
    Require(VirtualProtect(g_pStack + 2 * PAGE, PAGE, PAGE_NOACCESS, &dwOld) != 0, "the unreadable page");

    const std::wstring sFolder = MakeScratchFolder();
    for (const DumpCase& dumpCase : g_aCases)
        RunCase(dumpCase, sFolder + L"\\crafted.dmp");
    for (const WholeCase& wholeCase : g_aWholeCases)
        RunWholeCase(wholeCase, sFolder + L"\\crafted.dmp");
    RemoveScratchFolder(sFolder);
    return EndChecks();
}
