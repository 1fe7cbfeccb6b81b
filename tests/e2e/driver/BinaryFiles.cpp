// The PE and minidump readers of the end-to-end checks. The offsets are those of the published
// formats, written out here, so that the checks depend on no header that the plugin also uses.
#include "BinaryFiles.h"

#include <cstring>

namespace {

// PE: the DOS header's pointer to the NT headers, then the file header and the optional header.
constexpr uint32_t DOS_NT_OFFSET = 0x3C;
// These offsets count from the start of the NT headers, not of the file, so every read adds dwNt:
// the time stamp, for one, is at dwNt + 8.
constexpr uint32_t FILE_HEADER = 4;                      // after "PE\0\0"
constexpr uint32_t FILE_SECTION_COUNT = FILE_HEADER + 2;
constexpr uint32_t FILE_TIME_STAMP = FILE_HEADER + 4;
constexpr uint32_t FILE_SYMBOL_TABLE = FILE_HEADER + 8;
constexpr uint32_t FILE_SYMBOL_COUNT = FILE_HEADER + 12;
constexpr uint32_t FILE_OPTIONAL_SIZE = FILE_HEADER + 16;
constexpr uint32_t OPTIONAL_HEADER = FILE_HEADER + 20;
// This place and width hold for 32-bit images; a PE32+ image keeps an 8-byte base at another
// offset, which is why the magic is checked before this field is read.
constexpr uint32_t OPTIONAL_IMAGE_BASE = OPTIONAL_HEADER + 28;
constexpr uint32_t OPTIONAL_IMAGE_SIZE = OPTIONAL_HEADER + 56;
constexpr uint16_t PE32_MAGIC = 0x10B;
constexpr uint32_t SECTION_HEADER_SIZE = 40;
constexpr uint32_t SECTION_VIRTUAL_ADDRESS = 12;
// COFF symbols: the name (inline, or 0 and an offset into the string table), the value relative to
// the section, the section's number from 1, then the count of auxiliary records that follow.
constexpr uint32_t SYMBOL_SIZE = 18;
constexpr uint32_t SYMBOL_VALUE = 8;
constexpr uint32_t SYMBOL_SECTION = 12;
constexpr uint32_t SYMBOL_AUX_COUNT = 17;
constexpr size_t SYMBOL_SHORT_NAME = 8;

// Minidump: the header, a directory of streams, and the three streams that the checks read.
constexpr uint32_t DUMP_STREAM_COUNT = 8;
constexpr uint32_t DUMP_DIRECTORY = 12;
constexpr uint32_t DIRECTORY_ENTRY_SIZE = 12;            // type, size, position
constexpr uint32_t THREAD_LIST_STREAM = 3;
constexpr uint32_t MODULE_LIST_STREAM = 4;
constexpr uint32_t EXCEPTION_STREAM = 6;
constexpr uint32_t EXCEPTION_CODE = 8;                   // after the thread id and an alignment word
constexpr uint32_t EXCEPTION_ADDRESS = 24;
constexpr uint32_t THREAD_SIZE = 48;
constexpr uint32_t THREAD_STACK = 24;   // its stack's start in memory, then its size and RVA in the file
constexpr uint32_t MODULE_SIZE = 108;
constexpr uint32_t MODULE_IMAGE_SIZE = 8;
constexpr uint32_t MODULE_NAME = 20;

// A view over a file's bytes that all readers here share. It keeps a reference and copies nothing,
// so the string must outlive it and stay unchanged meanwhile.
class Bytes {
public:
    explicit Bytes(const std::string& s) : m_s(s) {}

    // The count is compared with what remains after the offset, so no sum can overflow, and the
    // first test keeps the subtraction from wrapping. With 10 bytes, offset 8 and count 4 fail
    // because 4 > 2; a count of 0 at offset 10 passes.
    bool Has(uint64_t qwOffset, uint64_t qwCount) const
    {
        return qwOffset <= m_s.size() && qwCount <= m_s.size() - qwOffset;
    }

    template <typename T>
    bool Read(uint64_t qwOffset, T& value) const
    {
        if (!Has(qwOffset, sizeof value))
            return false;
        // A copy instead of a pointer cast, as fields may be unaligned: COFF symbols are 18 bytes
        // apart. On failure value stays as it was, so callers must test the result before using
        // it.
        memcpy(&value, m_s.data() + qwOffset, sizeof value);
        return true;
    }

    // Does no bounds check: call Has, or Read over the same bytes, first.
    const char* At(uint64_t qwOffset) const { return m_s.data() + qwOffset; }

private:
    const std::string& m_s;
};

bool ReadNtHeaders(const Bytes& bytes, uint32_t& dwNt)
{
    uint16_t wMagic;
    // The order matters: the signature is compared after Has has found its four bytes, and the
    // magic is read after the signature matches. dwNt may be set even when the result is false.
    return bytes.Read(DOS_NT_OFFSET, dwNt) && bytes.Has(dwNt, 4) && memcmp(bytes.At(dwNt), "PE\0\0", 4) == 0 &&
           bytes.Read(dwNt + OPTIONAL_HEADER, wMagic) && wMagic == PE32_MAGIC;
}

// A symbol's name: inline when its first four bytes are not zero, else in the string table.
bool SymbolName(const Bytes& bytes, uint64_t qwSymbol, uint64_t qwStrings, std::string& sName)
{
    uint32_t dwInline;
    uint32_t dwOffset;
    if (!bytes.Read(qwSymbol, dwInline) || !bytes.Read(qwSymbol + 4, dwOffset))
        return false;
    if (dwInline != 0) {
        const char* p = bytes.At(qwSymbol);
        // A name of exactly eight characters has no terminator, hence the limit. The two reads
        // above have already proved these eight bytes to be in the file.
        sName.assign(p, strnlen(p, SYMBOL_SHORT_NAME));
        return true;
    }
    // The offset counts from the table's start, its leading size field included. With the table at
    // 1000 and offset 4, the scan starts at 1004, and a zero at 1010 gives a length of 6. A name
    // without a terminator runs to the end of the file and fails.
    for (uint64_t q = qwStrings + dwOffset; bytes.Has(q, 1); ++q) {
        if (*bytes.At(q) == '\0') {
            sName.assign(bytes.At(qwStrings + dwOffset), q - (qwStrings + dwOffset));
            return true;
        }
    }
    return false;
}

// Stream positions and sizes by type: the first stream of each type.
bool FindStream(const Bytes& bytes, uint32_t dwType, uint32_t& dwPosition, uint32_t* pdwSize = nullptr)
{
    uint32_t dwCount;
    uint32_t dwDirectory;
    if (!bytes.Read(DUMP_STREAM_COUNT, dwCount) || !bytes.Read(DUMP_DIRECTORY, dwDirectory))
        return false;
    for (uint32_t i = 0; i < dwCount; ++i) {
        uint32_t dwEntryType;
        // The product is taken in 64 bits, so a huge count from a broken file cannot wrap back to
        // valid entries; the loop stops at the first entry that lies past the end.
        const uint64_t qwEntry = dwDirectory + uint64_t{ DIRECTORY_ENTRY_SIZE } * i;
        if (!bytes.Read(qwEntry, dwEntryType))
            return false;
        // Just the directory entry is checked here, not that the stream's own bytes are in the
        // file; that is left to the callers' reads.
        if (dwEntryType == dwType)
            return bytes.Read(qwEntry + 8, dwPosition) && (pdwSize == nullptr || bytes.Read(qwEntry + 4, *pdwSize));
    }
    return false;
}

// A MINIDUMP_STRING: its length in bytes, then UTF-16.
bool DumpString(const Bytes& bytes, uint32_t dwPosition, std::string& s)
{
    uint32_t dwLength;
    // The whole text is checked here, which is why the loop below can ignore the result of Read.
    // An odd length cannot be UTF-16 and is refused.
    if (!bytes.Read(dwPosition, dwLength) || dwLength % 2 != 0 || !bytes.Has(dwPosition + uint64_t{ 4 }, dwLength))
        return false;
    s.clear();
    for (uint32_t i = 0; i < dwLength; i += 2) {
        uint16_t wUnit;
        bytes.Read(dwPosition + uint64_t{ 4 } + i, wUnit);
        // Works by code unit, so a character stored as a surrogate pair becomes two question
        // marks.
        s += wUnit < 0x80 ? static_cast<char>(wUnit) : '?';
    }
    return true;
}

} // namespace

bool ReadPeFacts(const std::string& sImage, PeFacts& facts)
{
    const Bytes bytes(sImage);
    uint32_t dwNt;
    // The fields are filled one after another, so facts may be partly set when this returns false.
    return ReadNtHeaders(bytes, dwNt) && bytes.Read(dwNt + OPTIONAL_IMAGE_BASE, facts.dwImageBase) &&
           bytes.Read(dwNt + OPTIONAL_IMAGE_SIZE, facts.dwImageSize) &&
           bytes.Read(dwNt + FILE_TIME_STAMP, facts.dwTimeStamp);
}

bool FindPeSymbol(const std::string& sImage, const std::string& sName, uint32_t& dwAddress)
{
    const Bytes bytes(sImage);
    uint32_t dwNt;
    uint32_t dwImageBase;
    uint16_t wSections;
    uint16_t wOptionalSize;
    uint32_t dwTable;
    uint32_t dwSymbols;
    if (!ReadNtHeaders(bytes, dwNt) || !bytes.Read(dwNt + OPTIONAL_IMAGE_BASE, dwImageBase) ||
        !bytes.Read(dwNt + FILE_SECTION_COUNT, wSections) || !bytes.Read(dwNt + FILE_OPTIONAL_SIZE, wOptionalSize) ||
        !bytes.Read(dwNt + FILE_SYMBOL_TABLE, dwTable) || !bytes.Read(dwNt + FILE_SYMBOL_COUNT, dwSymbols) ||
        dwTable == 0)
        return false;
    // The section headers follow the optional header, whose size the file itself gives: with dwNt
    // 0x80 and size 0xE0 they start at 0x80 + 24 + 0xE0 = 0x178.
    const uint64_t qwSectionHeaders = uint64_t{ dwNt } + OPTIONAL_HEADER + wOptionalSize;
    // The string table has no pointer of its own: it begins right after the last symbol record,
    // auxiliary records counted.
    const uint64_t qwStrings = dwTable + uint64_t{ SYMBOL_SIZE } * dwSymbols;

    // Declared outside the loop because the step uses it: a symbol at index 5 with 2 auxiliary
    // records is followed by index 8. Without the skip, auxiliary data would be read as symbols.
    uint8_t bAux = 0;
    for (uint32_t i = 0; i < dwSymbols; i += 1 + bAux) {
        const uint64_t qwSymbol = dwTable + uint64_t{ SYMBOL_SIZE } * i;
        uint32_t dwValue;
        int16_t nSection;
        std::string sSymbol;
        if (!bytes.Read(qwSymbol + SYMBOL_VALUE, dwValue) || !bytes.Read(qwSymbol + SYMBOL_SECTION, nSection) ||
            !bytes.Read(qwSymbol + SYMBOL_AUX_COUNT, bAux) || !SymbolName(bytes, qwSymbol, qwStrings, sSymbol))
            return false;
        // Section numbers of 0 and below mark undefined, absolute and debug symbols, which have no
        // section address. The search goes on, since a later symbol of the same name may lie in a
        // section.
        if (sSymbol != sName || nSection < 1 || nSection > wSections)
            continue;
        uint32_t dwSectionAddress;
        if (!bytes.Read(qwSectionHeaders + uint64_t{ SECTION_HEADER_SIZE } * (nSection - 1) + SECTION_VIRTUAL_ADDRESS,
                        dwSectionAddress))
            return false;
        // For example, base 0x400000, section 0x1000 and value 0x20 give 0x401020.
        dwAddress = dwImageBase + dwSectionAddress + dwValue;
        return true;
    }
    return false;
}

// The streams are read in the order exception, threads, modules, and the first problem ends the
// work, so sError names one fault and facts may be partly filled.
bool ReadMinidump(const std::string& sDump, MinidumpFacts& facts, std::string& sError)
{
    const Bytes bytes(sDump);
    if (!bytes.Has(0, 4) || memcmp(bytes.At(0), "MDMP", 4) != 0) {
        sError = "no minidump signature";
        return false;
    }

    uint32_t dwException;
    if (!FindStream(bytes, EXCEPTION_STREAM, dwException) || !bytes.Read(dwException, facts.dwExceptionThreadId) ||
        !bytes.Read(dwException + EXCEPTION_CODE, facts.dwExceptionCode) ||
        !bytes.Read(dwException + EXCEPTION_ADDRESS, facts.qwExceptionAddress)) {
        sError = "no exception stream, or a short one";
        return false;
    }

    uint32_t dwThreads;
    uint32_t dwThreadCount;
    if (!FindStream(bytes, THREAD_LIST_STREAM, dwThreads) || !bytes.Read(dwThreads, dwThreadCount)) {
        sError = "no thread list";
        return false;
    }
    // Emptied so that a reused facts object does not mix two dumps.
    facts.threadIds.clear();
    facts.stacks.clear();
    for (uint32_t i = 0; i < dwThreadCount; ++i) {
        // The entries start right after the 4-byte count. With the list at 200, the entry of index
        // 1 is at 252, its stack's start at 276, size at 284 and RVA at 288.
        const uint64_t qwThread = dwThreads + uint64_t{ 4 } + uint64_t{ THREAD_SIZE } * i;
        uint32_t dwId;
        DumpStack stack;
        if (!bytes.Read(qwThread, dwId) || !bytes.Read(qwThread + THREAD_STACK, stack.qwStart) ||
            !bytes.Read(qwThread + THREAD_STACK + 8, stack.dwSize) || !bytes.Read(qwThread + THREAD_STACK + 12, stack.dwRva)) {
            sError = "the thread list is cut short";
            return false;
        }
        // Both lists grow together, after the entire entry has been read, so one index serves for
        // both.
        facts.threadIds.push_back(dwId);
        facts.stacks.push_back(stack);
    }

    uint32_t dwModules;
    uint32_t dwModuleCount;
    if (!FindStream(bytes, MODULE_LIST_STREAM, dwModules) || !bytes.Read(dwModules, dwModuleCount)) {
        sError = "no module list";
        return false;
    }
    facts.modules.clear();
    for (uint32_t i = 0; i < dwModuleCount; ++i) {
        const uint64_t qwModule = dwModules + uint64_t{ 4 } + uint64_t{ MODULE_SIZE } * i;
        DumpModule module;
        uint32_t dwName;
        // The entry holds the name's position in the file, not its text, so DumpString follows it
        // elsewhere.
        if (!bytes.Read(qwModule, module.qwBase) || !bytes.Read(qwModule + MODULE_IMAGE_SIZE, module.dwSize) ||
            !bytes.Read(qwModule + MODULE_NAME, dwName) || !DumpString(bytes, dwName, module.sName)) {
            sError = "the module list is cut short or a module's name is broken";
            return false;
        }
        facts.modules.push_back(module);
    }
    return true;
}

bool ReadDumpStream(const std::string& sDump, uint32_t dwType, std::string& sBytes)
{
    const Bytes bytes(sDump);
    uint32_t dwPosition;
    uint32_t dwSize;
    // dwPosition and dwSize get their values from FindStream, so the bounds check must come after
    // it.
    if (!bytes.Has(0, 4) || memcmp(bytes.At(0), "MDMP", 4) != 0 || !FindStream(bytes, dwType, dwPosition, &dwSize) ||
        !bytes.Has(dwPosition, dwSize))
        return false;
    // Copied by length, so zero bytes inside the stream are kept. On failure sBytes is left as it
    // was.
    sBytes.assign(bytes.At(dwPosition), dwSize);
    return true;
}
