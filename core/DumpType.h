// The minidump's content: the dump types tried in turn, richest first, the streams that each asks
// for, and the note at the end of errordump.txt that tells which type the dump writer accepted, what
// it left out and what was added to make up for it, or why there is no dump. Portable: the types and
// streams are the dump format's published values, written out here.
#pragma once

#include <cstddef>
#include <cstdint>

constexpr uint32_t DUMP_WITH_HANDLE_DATA       = 0x00000004;
constexpr uint32_t DUMP_WITH_UNLOADED_MODULES  = 0x00000020;
constexpr uint32_t DUMP_WITH_INDIRECT_MEMORY   = 0x00000040;   // memory that the stacks point into
constexpr uint32_t DUMP_WITH_FULL_MEMORY_INFO  = 0x00000800;
constexpr uint32_t DUMP_WITH_THREAD_INFO       = 0x00001000;

constexpr uint32_t COMMENT_STREAM_A            = 10;
constexpr uint32_t HANDLE_DATA_STREAM          = 12;
constexpr uint32_t UNLOADED_MODULE_LIST_STREAM = 14;
constexpr uint32_t MEMORY_INFO_LIST_STREAM     = 16;
constexpr uint32_t THREAD_INFO_LIST_STREAM     = 17;

// Tried in this order until the writer accepts one; the last is the plain dump of threads, stacks,
// modules and the exception, which every writer knows.
constexpr uint32_t DUMP_TYPES[] = {
    DUMP_WITH_INDIRECT_MEMORY | DUMP_WITH_FULL_MEMORY_INFO | DUMP_WITH_THREAD_INFO | DUMP_WITH_UNLOADED_MODULES |
        DUMP_WITH_HANDLE_DATA,
    DUMP_WITH_FULL_MEMORY_INFO | DUMP_WITH_THREAD_INFO | DUMP_WITH_UNLOADED_MODULES | DUMP_WITH_HANDLE_DATA,
    DUMP_WITH_FULL_MEMORY_INFO,
    0,
};

enum class DumpResult : uint8_t {
    WRITTEN,         // with the type in dwType
    NO_WRITER,       // dbghelp.dll or its MiniDumpWriteDump could not be loaded
    LOADER_LOCKED,   // another thread holds the loader's lock: loading the writer would hang
    NO_FILE,         // errordump.dmp could not be created, for the reason in dwError
    REFUSED,         // the writer refused every type, the last with the error in dwError
    CUT,             // the writer called a dump whole that was not (dwFileBytes of dwNeededBytes): removed
    WRITER_FAULTED,  // the writer faulted with the exception code in dwError: the unfinished file removed
};

struct DumpOutcome {
    DumpResult result;
    uint32_t   dwType;
    uint32_t   dwStreamsMissing;   // bits of DumpStreamBit: asked for, not in the written dump
    bool       bMemoryInfoAdded;   // the memory information list is the plugin's own
    uint32_t   dwError;            // NO_FILE: the system's error code; WRITER_FAULTED: the exception's code;
                                   // REFUSED: the writer's last error, 0 when it gave none
    uint32_t   dwFileBytes;        // CUT: the file's size
    uint32_t   dwNeededBytes;      // CUT: the size that its directory and lists need
};

// The bit of dwStreamsMissing for one of the streams that a dump may be asked for: the comment
// (always) or one that a type flag asks for; 0 for every other stream type.
uint32_t DumpStreamBit(uint32_t dwStreamType);

// The bits of the streams that the type asks for, the comment's included.
uint32_t DumpStreamsAskedFor(uint32_t dwType);

constexpr size_t DUMP_NOTE_SIZE = 1024;

// The note that follows the section: one empty line and one to three lines, each ending in CR LF,
// into pszBuf (at least DUMP_NOTE_SIZE bytes), always terminated.
void ComposeDumpNote(char* pszBuf, size_t nSize, const DumpOutcome& outcome);
