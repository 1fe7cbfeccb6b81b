// The records of the platform's loader in a 32-bit process, as far as the crash-time code reads them:
// the thread and process blocks, the loader's module list, and resource directories.
#pragma once

#include <windows.h>

#include <cstddef>
#include <cstdint>

constexpr uint32_t TEB_PEB = 0x30;                   // the thread block's pointer to the process block
constexpr uint32_t PEB_IMAGE_BASE = 0x08;
constexpr uint32_t PEB_LOADER_DATA = 0x0C;
constexpr uint32_t PEB_PARAMETERS = 0x10;            // the process's parameters block
constexpr uint32_t PARAMETERS_CURRENT_FOLDER = 0x24; // ... its current folder: a path, then a handle
constexpr uint32_t PARAMETERS_IMAGE_PATH = 0x38;     // ... its executable's path, a UNICODE_STRING
constexpr uint32_t PEB_LOADER_LOCK = 0xA0;
constexpr uint32_t LOADER_DATA_LOAD_ORDER = 0x0C;    // list head of the modules in load order

struct LoaderEntry {
    uint32_t dwNext;            // load-order links first
    uint32_t dwPrevious;
    uint32_t adwOtherLinks[4];
    uint32_t dwBase;
    uint32_t dwEntryPoint;
    uint32_t dwSize;
    uint16_t wFullNameBytes;    // a UNICODE_STRING: length in bytes, room, buffer
    uint16_t wFullNameRoom;
    uint32_t dwFullName;
};
static_assert(offsetof(LoaderEntry, dwBase) == 0x18 && offsetof(LoaderEntry, dwFullName) == 0x28);

struct UnicodeString {
    uint16_t wBytes;
    uint16_t wRoom;
    uint32_t dwBuffer;
};

// The process's current folder as its parameters keep it: the path, which ends in a backslash, and
// an open handle of the folder.
struct CurrentFolder {
    UnicodeString path;
    uint32_t dwHandle;
};

struct ResourceDirectoryEntry {
    uint32_t dwName;            // an ID in the low 16 bits unless the high bit is set
    uint32_t dwOffset;          // from the resource root; high bit: another directory
};

// The address of the current thread's information block (TEB), where its stack limits lie.
inline uint32_t CurrentThreadBlock()
{
    // GCC takes the FS-relative read of NtCurrentTeb for an access through a null pointer.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Warray-bounds"
    return static_cast<uint32_t>(reinterpret_cast<uintptr_t>(NtCurrentTeb()));
#pragma GCC diagnostic pop
}
