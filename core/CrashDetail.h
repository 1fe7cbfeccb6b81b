// What the extended section says beyond where the crash happened: the exception in detail, the
// registers, the code around EIP, the host code compared with its file, the address space and
// what the module kinds are judged by. Plain data, filled at crash time with checked reads.
#pragma once

#include <cstddef>
#include <cstdint>

#include "core/Registers.h"

constexpr size_t MAX_EXCEPTION_PARAMS = 15;     // the platform's EXCEPTION_MAXIMUM_PARAMETERS
constexpr size_t THROW_TYPE_SIZE      = 128;    // a decorated type name, cut to this
constexpr size_t FOLDER_SIZE          = 260;
constexpr size_t CODE_BYTES_BEFORE    = 16;
constexpr size_t CODE_BYTES_AFTER     = 16;
constexpr size_t CODE_BYTES           = CODE_BYTES_BEFORE + 1 + CODE_BYTES_AFTER;   // the byte at EIP between
constexpr size_t PATCH_WINDOW_BEFORE  = 16;     // bytes compared before an address, and from it on
constexpr size_t PATCH_WINDOW         = 2 * PATCH_WINDOW_BEFORE;
constexpr size_t MAX_PATCH_CHECKS     = 16;     // the fault address and the first host frames
constexpr size_t MAX_EXPORT_NAMES     = 64;     // the section's code addresses in mods: EIP, frames, registers, jumps
constexpr size_t EXPORT_NAME_SIZE     = 96;     // an exported name, cut to this

// What the exception's throw information gave for a C++ exception of MSVC-built code.
enum class ThrowType : uint8_t {
    NOT_CXX,      // another exception code
    READ,         // szThrowType holds the decorated name of the first catchable type
    UNREADABLE,   // a record of the chain could not be read, or held no name
};

struct ExceptionFacts {
    bool      bHave;
    uint32_t  dwCode;
    uint32_t  nParams;                     // at most MAX_EXCEPTION_PARAMS kept
    uint32_t  adwParams[MAX_EXCEPTION_PARAMS];
    ThrowType throwType;
    char      szThrowType[THROW_TYPE_SIZE];
};

struct CodeAroundEip {
    uint8_t abBytes[CODE_BYTES];           // from EIP - CODE_BYTES_BEFORE
    bool    abReadable[CODE_BYTES];
};

enum class PatchState : uint8_t {
    SAME,           // memory holds the file's bytes
    DIFFERS,        // the bytes from nFirst to nLast differ
    NO_FILE_BYTES,  // the window lies in no section's raw data of the file
    UNREADABLE,     // the memory or the file could not be read
};

enum class JumpKind : uint8_t { NONE, CALL_REL, JUMP_REL, CALL_POINTER, JUMP_POINTER, PUSH_RET };

// A jump or call found in patched bytes, and where it leads.
struct JumpFound {
    JumpKind kind;
    uint32_t dwAt;          // address of the instruction
    uint32_t dwPointer;     // for the forms through a pointer: the pointer's address
    bool     bHaveTarget;   // false when the pointer could not be read
    uint32_t dwTarget;
};

struct PatchCheck {
    uint32_t   dwAddress;       // the fault address or a frame's return address
    bool       bFault;
    PatchState state;
    uint32_t   dwStart;         // address of the first byte compared
    size_t     nBytes;          // bytes compared
    size_t     nFirst;          // the first and last differing byte, offsets from dwStart
    size_t     nLast;
    uint8_t    abMemory[PATCH_WINDOW];
    uint8_t    abFile[PATCH_WINDOW];
    JumpFound  jump;
};

enum class ExeFile : uint8_t {
    NOT_NEEDED,     // no address to compare lay in the executable
    COMPARED,
    UNREADABLE,     // its path, or its headers on disk, could not be read
    RELOCATED,      // loaded away from the file's base: bytes would differ by relocation alone
};

struct PatchedCode {
    ExeFile    exeFile;
    uint32_t   dwFileBase;      // the image base that the file names
    size_t     nChecks;
    PatchCheck aChecks[MAX_PATCH_CHECKS];
};

struct MemoryFacts {
    bool     bHaveWalk;
    bool     bWalkCut;          // the walk's bound of regions was reached
    uint32_t dwTotal;           // from the lowest to the highest address a program may use
    uint32_t dwFree;
    uint32_t dwLargestFree;
    uint32_t dwLargestFreeBase;
    uint32_t dwPrivate;         // committed private memory: heaps, stacks, allocations
};

// The exported function of a mod that holds a code address of the section: the nearest export at
// or below it, read from the module's export table.
struct ExportName {
    uint32_t dwAddress;
    uint32_t dwStart;                      // the exported function's address
    char     szName[EXPORT_NAME_SIZE];     // its name, or "#" and its ordinal when it has none
};

struct ExportNames {
    size_t     nNames;
    ExportName aNames[MAX_EXPORT_NAMES];
};

struct CrashDetail {
    uint32_t       dwImageBase;               // the host executable's, from the process block (TakeCrashSnapshot)
    char           szWindowsFolder[FOLDER_SIZE];
    ExceptionFacts exception;
    RegisterFacts  registers;
    CodeAroundEip  code;
    PatchedCode    patched;
    MemoryFacts    memory;
    ExportNames    exports;
};
