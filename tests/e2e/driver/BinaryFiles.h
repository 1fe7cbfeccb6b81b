// Readers of the binary files that the end-to-end checks look into, from their bytes: the PE
// images of the test programs (their headers and the COFF symbol table that the linker wrote) and
// the minidumps that the plugin writes. Every read checks its bounds, so a short or broken file
// makes a check fail instead of faulting the driver.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

// The facts of a 32-bit PE image that its headers hold.
struct PeFacts {
    uint32_t dwImageBase;
    uint32_t dwImageSize;
    uint32_t dwTimeStamp;
};

// false when the bytes are no 32-bit PE image.
bool ReadPeFacts(const std::string& sImage, PeFacts& facts);

// The address of a symbol of the image's COFF symbol table, at the image's preferred base; false
// when the image has no symbol table or no symbol of that name in a section.
bool FindPeSymbol(const std::string& sImage, const std::string& sName, uint32_t& dwAddress);

struct DumpModule {
    uint64_t qwBase;
    uint32_t dwSize;
    std::string sName;      // as written, UTF-16 code units above 0x7F shown as '?'
};

// The streams of a minidump that the checks read.
// A thread's stack as its entry in the thread list gives it: where in memory, and where in the file.
struct DumpStack {
    uint64_t qwStart;
    uint32_t dwSize;
    uint32_t dwRva;
};

struct MinidumpFacts {
    uint32_t dwExceptionThreadId;
    uint32_t dwExceptionCode;
    uint64_t qwExceptionAddress;
    std::vector<uint32_t> threadIds;
    std::vector<DumpStack> stacks;   // one per thread, in the order of threadIds
    std::vector<DumpModule> modules;
};

// false, with what is missing or broken in sError, when the bytes are not such a minidump.
bool ReadMinidump(const std::string& sDump, MinidumpFacts& facts, std::string& sError);

// The bytes of the first stream of the type; false when the dump has none or it runs past the end.
bool ReadDumpStream(const std::string& sDump, uint32_t dwType, std::string& sBytes);
