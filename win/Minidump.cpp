#include "win/Minidump.h"

#include <dbghelp.h>

#include <cstddef>
#include <cstdint>
#include <cstring>

#include "core/DumpType.h"
#include "win/AddressSpace.h"
#include "win/CheckedRead.h"
#include "win/FileAt.h"
#include "win/LoaderLock.h"
#include "win/ReportFile.h"

namespace {

constexpr const wchar_t* DUMP_FILE_NAME = L"errordump.dmp";
constexpr const char* DUMP_WRITER_FILE = "\\dbghelp.dll";
constexpr size_t MAX_DIRECTORY_ENTRIES = 64;  // streams looked at in the written dump
constexpr size_t MAX_MEMORY_RANGES = 512;     // memory ranges looked at in the written dump
constexpr size_t MAX_THREADS = 1024;          // threads looked at in the written dump
constexpr uint32_t MAX_STACK_BYTES = 16 * 1024 * 1024;   // a stack that the plugin copies itself
constexpr uint32_t DUMP_SIGNATURE = 0x504D444D;  // "MDMP"
// The plugin's memory information list goes in under a type of its own (above the reserved ones)
// and becomes the memory information list only when the writer left that out.
constexpr uint32_t OWN_MEMORY_INFO_STREAM = 0x53430010;

static_assert(DUMP_WITH_HANDLE_DATA == MiniDumpWithHandleData);
static_assert(DUMP_WITH_UNLOADED_MODULES == MiniDumpWithUnloadedModules);
static_assert(DUMP_WITH_INDIRECT_MEMORY == MiniDumpWithIndirectlyReferencedMemory);
static_assert(DUMP_WITH_FULL_MEMORY_INFO == MiniDumpWithFullMemoryInfo);
static_assert(DUMP_WITH_THREAD_INFO == MiniDumpWithThreadInfo);
static_assert(COMMENT_STREAM_A == CommentStreamA && HANDLE_DATA_STREAM == HandleDataStream);
static_assert(UNLOADED_MODULE_LIST_STREAM == UnloadedModuleListStream);
static_assert(MEMORY_INFO_LIST_STREAM == MemoryInfoListStream && THREAD_INFO_LIST_STREAM == ThreadInfoListStream);
static_assert(sizeof(MINIDUMP_MEMORY_INFO_LIST) == 16 && sizeof(MINIDUMP_MEMORY_INFO) == 48);

using SymSetOptionsFunction = DWORD(WINAPI*)(DWORD);
using MiniDumpWriteDumpFunction = BOOL(WINAPI*)(HANDLE, DWORD, HANDLE, MINIDUMP_TYPE, PMINIDUMP_EXCEPTION_INFORMATION,
                                                PMINIDUMP_USER_STREAM_INFORMATION, PMINIDUMP_CALLBACK_INFORMATION);

struct MemoryInfoList {
    MINIDUMP_MEMORY_INFO_LIST header;
    MINIDUMP_MEMORY_INFO aEntries[MAX_REGIONS];
} g_memoryInfo;
MINIDUMP_DIRECTORY g_aDirectory[MAX_DIRECTORY_ENTRIES];
MINIDUMP_MEMORY_DESCRIPTOR g_aMemory[MAX_MEMORY_RANGES];
uint8_t g_abStackChunk[64 * 1024];
wchar_t g_wszDumpFile[1100];   // beside errordump.txt: its folder, of up to 1000 characters, and the name

// The dump writer reads the exception's record and context as plain memory: it is handed copies made
// with checked reads, so that a record or context that runs onto a page gone unreadable cannot fault
// inside it. What could not be read is left out of the copies.
EXCEPTION_RECORD g_dumpRecord;
CONTEXT g_dumpContext;
EXCEPTION_POINTERS g_dumpPointers;

EXCEPTION_POINTERS* CopyExceptionForDump(const EXCEPTION_POINTERS* pExceptionInfo)
{
    constexpr size_t PARAMS_AT = offsetof(EXCEPTION_RECORD, ExceptionInformation);
    g_dumpRecord = {};
    const size_t nRecord = CopyReadable(PointerAddress(pExceptionInfo->ExceptionRecord), &g_dumpRecord, sizeof g_dumpRecord);
    const size_t nParams = nRecord > PARAMS_AT ? (nRecord - PARAMS_AT) / sizeof(ULONG_PTR) : 0;
    if (g_dumpRecord.NumberParameters > nParams)
        g_dumpRecord.NumberParameters = static_cast<DWORD>(nParams);

    g_dumpContext = {};
    const size_t nContext = CopyReadable(PointerAddress(pExceptionInfo->ContextRecord), &g_dumpContext, sizeof g_dumpContext);
    if (nContext < sizeof g_dumpContext)
        g_dumpContext.ContextFlags &= ~(CONTEXT_EXTENDED_REGISTERS & ~CONTEXT_i386);
    g_dumpPointers = { &g_dumpRecord, &g_dumpContext };
    return &g_dumpPointers;
}

// The dump's full path, in the folder of the crash's files; false when there is none.
bool MakeDumpPath()
{
    const wchar_t* wszFolder = CrashFilesFolder();
    if (wszFolder[0] == L'\0' || wcslen(wszFolder) + wcslen(DUMP_FILE_NAME) >= sizeof g_wszDumpFile / sizeof(wchar_t))
        return false;
    wcscpy(g_wszDumpFile, wszFolder);
    wcscat(g_wszDumpFile, DUMP_FILE_NAME);
    return true;
}

// The writer starts the symbol library for the process when it finds it not started, and that loads
// every module's debug symbols at once: a broken PDB beside a mod faults inside the system, on the
// dump thread, where nothing catches it. Deferred loads keep it to the module lists, which is all
// that the dump takes.
MiniDumpWriteDumpFunction LoadDumpWriter()
{
    HMODULE hWriter = LoadSystemDbghelp();
    if (hWriter == nullptr)
        return nullptr;
    const auto pSetOptions = reinterpret_cast<SymSetOptionsFunction>(
        reinterpret_cast<void (*)()>(GetProcAddress(hWriter, "SymSetOptions")));
    if (pSetOptions == nullptr)
        return nullptr;
    pSetOptions(SYMOPT_DEFERRED_LOADS | SYMOPT_FAIL_CRITICAL_ERRORS | SYMOPT_NO_PROMPTS);
    return reinterpret_cast<MiniDumpWriteDumpFunction>(
        reinterpret_cast<void (*)()>(GetProcAddress(hWriter, "MiniDumpWriteDump")));
}

// One region of the address space as the writer's own list would give it.
bool ListRegion(const MEMORY_BASIC_INFORMATION& mbi, uint32_t, void*)
{
    MINIDUMP_MEMORY_INFO& entry = g_memoryInfo.aEntries[g_memoryInfo.header.NumberOfEntries++];
    entry = {};
    entry.BaseAddress = reinterpret_cast<uintptr_t>(mbi.BaseAddress);
    entry.AllocationBase = reinterpret_cast<uintptr_t>(mbi.AllocationBase);
    entry.AllocationProtect = mbi.AllocationProtect;
    entry.RegionSize = mbi.RegionSize;
    entry.State = mbi.State;
    entry.Protect = mbi.Protect;
    entry.Type = mbi.Type;
    return true;
}

// Every region of the address space from the bottom up; returns the stream's size.
ULONG TakeMemoryInfo()
{
    g_memoryInfo.header = { sizeof g_memoryInfo.header, sizeof g_memoryInfo.aEntries[0], 0 };
    size_t nRegions = 0;
    WalkAddressSpace(0, ListRegion, nullptr, nRegions);
    return static_cast<ULONG>(sizeof g_memoryInfo.header + nRegions * sizeof g_memoryInfo.aEntries[0]);
}

// The writer copies the memory around each thread's instruction; threads that wait in the same
// system call get the same copy twice, and tools that read the dump refuse a memory list whose
// ranges overlap. Keeps the first of overlapping ranges, in place, and shortens the list.
void DropOverlappingMemory(HANDLE hFile, DWORD dwDirectoryRva, size_t nEntry)
{
    MINIDUMP_DIRECTORY& entry = g_aDirectory[nEntry];
    ULONG32 nRanges = 0;
    if (!ReadFileAt(hFile, entry.Location.Rva, &nRanges, sizeof nRanges) || nRanges > MAX_MEMORY_RANGES ||
        !ReadFileAt(hFile, entry.Location.Rva + sizeof nRanges, g_aMemory, nRanges * sizeof g_aMemory[0]))
        return;
    ULONG32 nKept = 0;
    for (ULONG32 i = 0; i < nRanges; ++i) {
        const ULONG64 qwStart = g_aMemory[i].StartOfMemoryRange;
        const ULONG64 qwEnd = qwStart + g_aMemory[i].Memory.DataSize;
        bool bOverlaps = false;
        for (ULONG32 k = 0; k < nKept && !bOverlaps; ++k)
            bOverlaps = qwStart < g_aMemory[k].StartOfMemoryRange + g_aMemory[k].Memory.DataSize &&
                        g_aMemory[k].StartOfMemoryRange < qwEnd;
        if (!bOverlaps)
            g_aMemory[nKept++] = g_aMemory[i];
    }
    if (nKept == nRanges)
        return;
    entry.Location.DataSize = static_cast<ULONG32>(sizeof nKept + nKept * sizeof g_aMemory[0]);
    WriteFileAt(hFile, entry.Location.Rva, &nKept, sizeof nKept);
    WriteFileAt(hFile, entry.Location.Rva + sizeof nKept, g_aMemory, nKept * sizeof g_aMemory[0]);
    WriteFileAt(hFile, dwDirectoryRva + static_cast<DWORD>(nEntry * sizeof entry), &entry, sizeof entry);
}

// Copies the stack of memory [dwStart, dwEnd) to the end of the file, a chunk at a time; what could
// not be read is stored as zeros, as the writer stores it. Returns the descriptor's RVA, 0 when a
// write failed.
DWORD AppendStack(HANDLE hFile, uint32_t dwStart, uint32_t dwEnd)
{
    const DWORD dwRva = SetFilePointer(hFile, 0, nullptr, FILE_END);
    if (dwRva == INVALID_SET_FILE_POINTER)
        return 0;
    for (uint32_t dwAt = dwStart; dwAt < dwEnd;) {
        const uint32_t dwPart = dwEnd - dwAt < sizeof g_abStackChunk ? dwEnd - dwAt : sizeof g_abStackChunk;
        const size_t nRead = CopyReadable(dwAt, g_abStackChunk, dwPart);
        memset(g_abStackChunk + nRead, 0, dwPart - nRead);
        DWORD dwWritten = 0;
        if (!WriteFile(hFile, g_abStackChunk, dwPart, &dwWritten, nullptr) || dwWritten != dwPart)
            return 0;
        dwAt += dwPart;
    }
    return dwRva;
}

// A thread whose stack BoundStacks left out keeps the range of its thread block in its entry, with
// no bytes behind it: it gets the stack as far as committed memory runs up from the range's start,
// copied to the end of the file, or an empty one.
void AppendLeftOutStacks(HANDLE hFile, const MINIDUMP_DIRECTORY& entry)
{
    ULONG32 nThreads = 0;
    if (!ReadFileAt(hFile, entry.Location.Rva, &nThreads, sizeof nThreads))
        return;
    for (ULONG32 i = 0; i < nThreads && i < MAX_THREADS; ++i) {
        const DWORD dwAt = entry.Location.Rva + sizeof nThreads + i * static_cast<DWORD>(sizeof(MINIDUMP_THREAD));
        MINIDUMP_THREAD thread;
        if (!ReadFileAt(hFile, dwAt, &thread, sizeof thread))
            return;
        MINIDUMP_MEMORY_DESCRIPTOR& stack = thread.Stack;
        if (stack.Memory.Rva != 0 || stack.Memory.DataSize == 0 || stack.StartOfMemoryRange > 0xFFFFFFFFu)
            continue;
        const uint32_t dwStart = static_cast<uint32_t>(stack.StartOfMemoryRange);
        const uint32_t dwRoom = 0xFFFFFFFFu - dwStart < MAX_STACK_BYTES ? 0xFFFFFFFFu - dwStart : MAX_STACK_BYTES;
        const uint32_t dwEnd = CommittedEnd(dwStart, dwStart + (stack.Memory.DataSize < dwRoom ? stack.Memory.DataSize : dwRoom));
        stack.Memory.Rva = dwEnd > dwStart ? AppendStack(hFile, dwStart, dwEnd) : 0;
        stack.Memory.DataSize = stack.Memory.Rva != 0 ? dwEnd - dwStart : 0;
        WriteFileAt(hFile, dwAt, &thread, sizeof thread);
    }
}

} // namespace

void CompleteStreams(HANDLE hFile, DumpOutcome& outcome)
{
    MINIDUMP_HEADER header;
    uint32_t dwPresent = 0;
    size_t nEntries = 0;
    if (ReadFileAt(hFile, 0, &header, sizeof header) && header.Signature == DUMP_SIGNATURE) {
        nEntries = header.NumberOfStreams < MAX_DIRECTORY_ENTRIES ? header.NumberOfStreams : MAX_DIRECTORY_ENTRIES;
        if (!ReadFileAt(hFile, header.StreamDirectoryRva, g_aDirectory, nEntries * sizeof g_aDirectory[0]))
            nEntries = 0;
    }
    size_t nOwn = nEntries;
    for (size_t i = 0; i < nEntries; ++i) {
        if (g_aDirectory[i].StreamType == MemoryListStream)
            DropOverlappingMemory(hFile, header.StreamDirectoryRva, i);
        if (g_aDirectory[i].StreamType == ThreadListStream)
            AppendLeftOutStacks(hFile, g_aDirectory[i]);
        dwPresent |= DumpStreamBit(g_aDirectory[i].StreamType);
        if (g_aDirectory[i].StreamType == OWN_MEMORY_INFO_STREAM)
            nOwn = i;
    }
    const uint32_t dwMemoryInfo = DumpStreamBit(MEMORY_INFO_LIST_STREAM);
    if ((dwPresent & dwMemoryInfo) == 0 && nOwn < nEntries) {
        const ULONG32 dwType = MemoryInfoListStream;
        if (WriteFileAt(hFile, header.StreamDirectoryRva + static_cast<DWORD>(nOwn * sizeof g_aDirectory[0]), &dwType,
                        sizeof dwType)) {
            dwPresent |= dwMemoryInfo;
            outcome.bMemoryInfoAdded = true;
        }
    }
    outcome.dwStreamsMissing = DumpStreamsAskedFor(outcome.dwType) & ~dwPresent;
}

namespace {

// The end of the bytes that loc points to, or qwEnd where that lies further.
uint64_t Further(uint64_t qwEnd, const MINIDUMP_LOCATION_DESCRIPTOR& loc)
{
    return loc.DataSize != 0 && uint64_t{ loc.Rva } + loc.DataSize > qwEnd ? uint64_t{ loc.Rva } + loc.DataSize : qwEnd;
}

// The end of the bytes that a memory list's ranges or a thread list's stacks and contexts point to;
// entries that the file cuts off count as needed.
uint64_t ListEnd(HANDLE hFile, const MINIDUMP_DIRECTORY& entry, uint64_t qwEnd)
{
    ULONG32 nEntries = 0;
    if (!ReadFileAt(hFile, entry.Location.Rva, &nEntries, sizeof nEntries))
        return qwEnd;
    const bool bThreads = entry.StreamType == ThreadListStream;
    const DWORD dwEntrySize = bThreads ? sizeof(MINIDUMP_THREAD) : sizeof(MINIDUMP_MEMORY_DESCRIPTOR);
    const DWORD dwFirst = entry.Location.Rva + sizeof nEntries;
    const uint64_t qwListEnd = dwFirst + uint64_t{ nEntries } * dwEntrySize;
    for (ULONG32 i = 0; i < nEntries && i < MAX_THREADS; ++i) {
        const DWORD dwAt = dwFirst + i * dwEntrySize;
        MINIDUMP_THREAD thread;
        MINIDUMP_MEMORY_DESCRIPTOR range;
        if (bThreads && ReadFileAt(hFile, dwAt, &thread, sizeof thread))
            qwEnd = Further(Further(qwEnd, thread.Stack.Memory), thread.ThreadContext);
        else if (!bThreads && ReadFileAt(hFile, dwAt, &range, sizeof range))
            qwEnd = Further(qwEnd, range.Memory);
        else
            return qwEnd > qwListEnd ? qwEnd : qwListEnd;
    }
    return qwEnd;
}

} // namespace

bool DumpIsWhole(HANDLE hFile, uint32_t& dwFileBytes, uint32_t& dwNeededBytes)
{
    DWORD dwHigh = 0;
    dwFileBytes = GetFileSize(hFile, &dwHigh);
    if (dwFileBytes == INVALID_FILE_SIZE || dwHigh != 0)
        dwFileBytes = 0;
    uint64_t qwEnd = sizeof(MINIDUMP_HEADER);
    MINIDUMP_HEADER header;
    const bool bDump = ReadFileAt(hFile, 0, &header, sizeof header) && header.Signature == DUMP_SIGNATURE;
    if (bDump) {
        const ULONG32 nStreams = header.NumberOfStreams < MAX_DIRECTORY_ENTRIES ? header.NumberOfStreams
                                                                                 : MAX_DIRECTORY_ENTRIES;
        qwEnd = Further(qwEnd, { static_cast<ULONG32>(nStreams * sizeof(MINIDUMP_DIRECTORY)), header.StreamDirectoryRva });
        for (ULONG32 i = 0; i < nStreams; ++i) {
            MINIDUMP_DIRECTORY entry;
            if (!ReadFileAt(hFile, header.StreamDirectoryRva + i * static_cast<DWORD>(sizeof entry), &entry, sizeof entry))
                break;
            qwEnd = Further(qwEnd, entry.Location);
            if (entry.StreamType == MemoryListStream || entry.StreamType == ThreadListStream)
                qwEnd = ListEnd(hFile, entry, qwEnd);
        }
    }
    dwNeededBytes = qwEnd > 0xFFFFFFFFu ? 0xFFFFFFFFu : static_cast<uint32_t>(qwEnd);
    return bDump && dwFileBytes >= qwEnd;
}

namespace {

// The writer takes a thread's stack from its thread block's bounds: a block overwritten with
// implausible ones would have it copy gigabytes of whatever lies above, for longer than the dump
// may take. A stack that is not committed memory all the way to its end is left out here, and
// copied as far as it is once the writer is done (AppendLeftOutStacks).
BOOL CALLBACK BoundStacks(PVOID, const PMINIDUMP_CALLBACK_INPUT pInput, PMINIDUMP_CALLBACK_OUTPUT pOutput)
{
    if (pInput->CallbackType != ThreadCallback && pInput->CallbackType != ThreadExCallback)
        return TRUE;
    const ULONG64 qwStart = pInput->Thread.StackBase;   // the lowest address of the copy
    const ULONG64 qwEnd = pInput->Thread.StackEnd;
    if (qwEnd > 0xFFFFFFFFu || qwStart > qwEnd ||
        CommittedEnd(static_cast<uint32_t>(qwStart), static_cast<uint32_t>(qwEnd)) != qwEnd)
        pOutput->ThreadWriteFlags &= ~static_cast<ULONG>(ThreadWriteStack);
    return TRUE;
}

// Tries the types of DUMP_TYPES in turn; a refused one may have left bytes, which go before the next.
DumpOutcome WriteDumpFile(EXCEPTION_POINTERS* pExceptionInfo, DWORD dwThreadId, const char* szText)
{
    MiniDumpWriteDumpFunction pWriteDump = LoadDumpWriter();
    if (pWriteDump == nullptr)
        return { DumpResult::NO_WRITER, 0, 0, false, 0, 0, 0 };

    // Shared for deletion only, so that an unfinished dump can be discarded while it is written.
    HANDLE hFile = CreateFileW(g_wszDumpFile, GENERIC_READ | GENERIC_WRITE, FILE_SHARE_DELETE, nullptr, CREATE_ALWAYS,
                               FILE_ATTRIBUTE_NORMAL, nullptr);
    if (hFile == INVALID_HANDLE_VALUE)
        return { DumpResult::NO_FILE, 0, 0, false, GetLastError(), 0, 0 };
    MINIDUMP_EXCEPTION_INFORMATION exception = { dwThreadId, CopyExceptionForDump(pExceptionInfo), FALSE };
    MINIDUMP_USER_STREAM aStreams[] = {
        { CommentStreamA, static_cast<ULONG>(strlen(szText) + 1), const_cast<char*>(szText) },
        { OWN_MEMORY_INFO_STREAM, TakeMemoryInfo(), &g_memoryInfo },
    };
    MINIDUMP_USER_STREAM_INFORMATION streams = { sizeof aStreams / sizeof aStreams[0], aStreams };
    MINIDUMP_CALLBACK_INFORMATION callback = { BoundStacks, nullptr };
    DumpOutcome outcome = { DumpResult::REFUSED, 0, 0, false, 0, 0, 0 };
    for (uint32_t dwType : DUMP_TYPES) {
        SetFilePointer(hFile, 0, nullptr, FILE_BEGIN);
        SetEndOfFile(hFile);
        if (pWriteDump(GetCurrentProcess(), GetCurrentProcessId(), hFile, static_cast<MINIDUMP_TYPE>(dwType), &exception,
                       &streams, &callback)) {
            outcome = { DumpResult::WRITTEN, dwType, 0, false, 0, 0, 0 };
            CompleteStreams(hFile, outcome);
            break;
        }
        outcome.dwError = GetLastError();
    }
    // A writer may call a dump whose writes failed (a full disk) a success.
    if (outcome.result == DumpResult::WRITTEN && !DumpIsWhole(hFile, outcome.dwFileBytes, outcome.dwNeededBytes))
        outcome.result = DumpResult::CUT;
    CloseHandle(hFile);
    if (outcome.result != DumpResult::WRITTEN)
        DeleteFileW(g_wszDumpFile);   // a partial dump is no use to anyone
    return outcome;
}

} // namespace

HMODULE LoadSystemDbghelp()
{
    char szWriter[MAX_PATH + 16];
    const UINT nFolder = GetSystemDirectoryA(szWriter, MAX_PATH);
    if (nFolder == 0 || nFolder >= MAX_PATH)
        return nullptr;
    strcat(szWriter, DUMP_WRITER_FILE);
    return LoadLibraryA(szWriter);
}

DumpOutcome WriteMinidump(EXCEPTION_POINTERS* pExceptionInfo, DWORD dwThreadId, const char* szText)
{
    DumpOutcome outcome = { DumpResult::NO_FILE, 0, 0, false, ERROR_BAD_PATHNAME, 0, 0 };
    if (MakeDumpPath()) {
        DeleteFileW(g_wszDumpFile);   // a dump of an earlier crash must not pass for this one's
        outcome.result = DumpResult::LOADER_LOCKED;
        CRITICAL_SECTION* pLoaderLock = TryTakeLoaderLock();
        if (pLoaderLock != nullptr) {
            outcome = WriteDumpFile(pExceptionInfo, dwThreadId, szText);
            LeaveCriticalSection(pLoaderLock);
        }
    }
    return outcome;
}

void DiscardMinidump()
{
    if (g_wszDumpFile[0] != L'\0')
        DeleteFileW(g_wszDumpFile);
}
