// The look-up of mods' exported names (win/ExportNames.cpp) on an export table that the test lays
// out itself: a block of executable memory with a module's headers, an export directory, its
// functions, names and ordinals, listed as a plugin in a CrashSnapshot's modules. Each case puts
// one address at EIP, sometimes after spoiling the table, and checks the name that it is given.
#include <windows.h>

#include <cstdio>
#include <cstring>

#include "ModuleChecks.h"
#include "win/ExportNames.h"

namespace {

constexpr uint32_t PAGE = 4096;
constexpr uint32_t BLOCK = 0x10000;               // committed; the block after it stays reserved
constexpr uint32_t NT_HEADERS_RVA = 0x80;
constexpr uint32_t DIRECTORY_RVA = 0x1000;
// The directory covers 0x1000 to 0x10FF. An export whose address falls in that range is a
// forwarder by the PE format, which is how Gamma at 0x1080 becomes one.
constexpr uint32_t DIRECTORY_SIZE = 0x100;
constexpr uint32_t FORWARDER_RVA = 0x1080;        // inside the directory: a forwarder's text
constexpr uint32_t FUNCTIONS_RVA = 0x3000;
constexpr uint32_t NAMES_RVA = 0x4000;
constexpr uint32_t ORDINALS_RVA = 0x4800;
constexpr uint32_t TEXTS_RVA = 0x5000;
constexpr uint32_t CUT_PAGE = 0x7000;
constexpr uint32_t DATA_PAGE = 0xA000;
// Not zero, so that an ordinal differs from an index: index 0 is ordinal 5 and index 5 is ordinal
// 10, the "#5" and "#10" of the cases.
constexpr uint32_t ORDINAL_BASE = 5;

struct Export {
    uint32_t dwRva;
    const char* szName;   // nullptr: exported by ordinal only
};

// In the table's order, which is not the order of the addresses.
const Export g_aExports[] = {
    { 0x8000, "Alpha" },
    { 0x8300, "Delta" },
    { FORWARDER_RVA, "Gamma" },
    { 0, nullptr },                 // an empty slot
    { 0x8100, "Beta" },
    { 0x8400, nullptr },            // ordinal 10
    { 0x8600, "Bad\x01Name" },
};
constexpr uint32_t FUNCTIONS = sizeof g_aExports / sizeof g_aExports[0];
// The entries of g_aExports that have a name; LayOutImage stops the test if the two drift apart.
constexpr uint32_t NAMES = 5;
// Just past the table's counts, in both tables: what a look-up one entry too far would find.
constexpr Export DECOY = { 0x8700, "Decoy" };
// An index into the functions, that of the nameless one at 0x8400. A look-up that reads one name
// too many would call 0x8450 "Decoy" instead of "#10".
constexpr uint16_t DECOY_ORDINAL = 5;

// Set anew by RunCase for each case and freed at its end. At and AddressOf count from it, so they
// are of use only in between.
uint8_t* g_pBlock;
CrashSnapshot g_snap;

uint32_t AddressOf(uint32_t dwRva)
{
    return static_cast<uint32_t>(reinterpret_cast<uintptr_t>(g_pBlock)) + dwRva;
}

template <typename T>
T& At(uint32_t dwRva)
{
    return *reinterpret_cast<T*>(g_pBlock + dwRva);
}

IMAGE_EXPORT_DIRECTORY& Exports()
{
    return At<IMAGE_EXPORT_DIRECTORY>(DIRECTORY_RVA);
}

// Relies on a freshly committed block, which Windows fills with zeros: fields not written here are
// zero.
void LayOutImage()
{
    At<IMAGE_DOS_HEADER>(0).e_magic = IMAGE_DOS_SIGNATURE;
    At<IMAGE_DOS_HEADER>(0).e_lfanew = NT_HEADERS_RVA;
    IMAGE_NT_HEADERS32& nt = At<IMAGE_NT_HEADERS32>(NT_HEADERS_RVA);
    nt.Signature = IMAGE_NT_SIGNATURE;
    nt.FileHeader.Machine = IMAGE_FILE_MACHINE_I386;
    nt.FileHeader.SizeOfOptionalHeader = sizeof nt.OptionalHeader;
    nt.OptionalHeader.Magic = IMAGE_NT_OPTIONAL_HDR32_MAGIC;
    nt.OptionalHeader.SizeOfImage = BLOCK;
    nt.OptionalHeader.NumberOfRvaAndSizes = IMAGE_NUMBEROF_DIRECTORY_ENTRIES;
    nt.OptionalHeader.DataDirectory[IMAGE_DIRECTORY_ENTRY_EXPORT] = { DIRECTORY_RVA, DIRECTORY_SIZE };

    IMAGE_EXPORT_DIRECTORY& exports = Exports();
    exports.Base = ORDINAL_BASE;
    exports.NumberOfFunctions = FUNCTIONS;
    exports.NumberOfNames = NAMES;
    exports.AddressOfFunctions = FUNCTIONS_RVA;
    exports.AddressOfNames = NAMES_RVA;
    exports.AddressOfNameOrdinals = ORDINALS_RVA;
    strcpy(&At<char>(FORWARDER_RVA), "OTHER.Forwarded");

    uint32_t nName = 0;
    uint32_t dwText = TEXTS_RVA;
    // One name takes an entry at the same place in two tables, its text's address and its
    // function's index without the ordinal base. Beta is name 3 but function 4, because the empty
    // slot has no name.
    auto addName = [&](const char* szName, uint16_t wIndex) {
        At<uint32_t>(NAMES_RVA + nName * 4) = dwText;
        At<uint16_t>(ORDINALS_RVA + nName * 2) = wIndex;
        strcpy(&At<char>(dwText), szName);
        dwText += static_cast<uint32_t>(strlen(szName)) + 1;
        ++nName;
    };
    for (uint32_t i = 0; i < FUNCTIONS; ++i) {
        At<uint32_t>(FUNCTIONS_RVA + i * 4) = g_aExports[i].dwRva;
        if (g_aExports[i].szName != nullptr)
            addName(g_aExports[i].szName, static_cast<uint16_t>(i));
    }
    Require(nName == NAMES, "the names of the table");
    // Written after the counts, which stay at 7 functions and 5 names. It also has to follow the
    // check above, since addName raises nName once more.
    At<uint32_t>(FUNCTIONS_RVA + FUNCTIONS * 4) = DECOY.dwRva;
    addName(DECOY.szName, DECOY_ORDINAL);
}

// Takes the whole page: at NAMES_RVA that includes the ordinals at 0x4800.
void Unreadable(uint32_t dwPage)
{
    DWORD dwOld;
    Require(VirtualProtect(g_pBlock + dwPage, PAGE, PAGE_NOACCESS, &dwOld) != 0, "an unreadable page");
}

// Counts that no module has, over tables that end where the block does.
void AbsurdFunctionCount()
{
    // 7 entries of 4 bytes start at 0xFFE4 and end at 0x10000, where the reserved memory begins;
    // reading an eighth would fault. The count times 4 does not fit in 32 bits either.
    const uint32_t dwTable = BLOCK - FUNCTIONS * 4;
    memcpy(&At<uint32_t>(dwTable), &At<uint32_t>(FUNCTIONS_RVA), FUNCTIONS * 4);
    Exports().AddressOfFunctions = dwTable;
    Exports().NumberOfFunctions = 0xFFFFFFFF;
}

void AbsurdNameCount()
{
    // 5 entries of 2 bytes start at 0xFFF6. The decoy's ordinal is not copied, so the nameless
    // function must still come out as "#10".
    const uint32_t dwTable = BLOCK - NAMES * 2;
    memcpy(&At<uint16_t>(dwTable), &At<uint16_t>(ORDINALS_RVA), NAMES * 2);
    Exports().AddressOfNameOrdinals = dwTable;
    Exports().NumberOfNames = 0xFFFFFFFF;
}

// The first name's text runs up to an unreadable page, without its zero.
void NameCutByPage()
{
    // The letters fill 0x6FFD to 0x6FFF, and the case expects just these three as the name.
    memcpy(&At<char>(CUT_PAGE - 3), "Alp", 3);
    At<uint32_t>(NAMES_RVA) = CUT_PAGE - 3;
    Unreadable(CUT_PAGE);
}

void NoExportDirectory()
{
    At<IMAGE_NT_HEADERS32>(NT_HEADERS_RVA).OptionalHeader.DataDirectory[IMAGE_DIRECTORY_ENTRY_EXPORT] = {};
}

// Takes away the right to execute. The address lies above the last function, where 0x8750 in
// executable memory still gets a name.
void DataPage()
{
    DWORD dwOld;
    Require(VirtualProtect(g_pBlock + DATA_PAGE, PAGE, PAGE_READWRITE, &dwOld) != 0, "a page of data");
}

struct NameCase {
    const char* szCase;
    void (*pSpoil)();          // nullptr: the table as laid out
    uint32_t dwRva;            // of the address at EIP
    const char* szName;        // nullptr: not named
    uint32_t dwStartRva;
};

// The name expected is that of the nearest start at or below the address, whatever the table's
// order: 0x82FF lies between 0x8100 and 0x8300, so it is Beta. Where the function is found but its
// name cannot be read, # and the ordinal stand in.
const NameCase g_aCases[] = {
    { "inside an exported function", nullptr, 0x8010, "Alpha", 0x8000 },
    { "at a function's first byte", nullptr, 0x8100, "Beta", 0x8100 },
    { "the last byte before the next function", nullptr, 0x82FF, "Beta", 0x8100 },
    { "in a function without a name", nullptr, 0x8450, "#10", 0x8400 },
    { "in a function whose name holds a control character", nullptr, 0x8650, "Bad?Name", 0x8600 },
    { "past the last function of the table", nullptr, 0x8750, "Bad?Name", 0x8600 },
    { "just past a forwarded export", nullptr, FORWARDER_RVA + 0x10, nullptr, 0 },
    { "below every function", nullptr, 0x7000, nullptr, 0 },
    { "in a page of data", DataPage, DATA_PAGE + 0x10, nullptr, 0 },
    { "an absurd count of functions, the last one read", AbsurdFunctionCount, 0x8750, "Bad?Name", 0x8600 },
    { "an absurd count of functions, one inside", AbsurdFunctionCount, 0x8350, "Delta", 0x8300 },
    { "an absurd count of names, one without", AbsurdNameCount, 0x8450, "#10", 0x8400 },
    { "an absurd count of names, the first", AbsurdNameCount, 0x8010, "Alpha", 0x8000 },
    { "unreadable headers", [] { Unreadable(0); }, 0x8010, nullptr, 0 },
    { "an unreadable export directory", [] { Unreadable(DIRECTORY_RVA); }, 0x8010, nullptr, 0 },
    { "an unreadable table of functions", [] { Unreadable(FUNCTIONS_RVA); }, 0x8010, nullptr, 0 },
    { "an unreadable table of names", [] { Unreadable(NAMES_RVA); }, 0x8010, "#5", 0x8000 },
    { "unreadable names' texts", [] { Unreadable(TEXTS_RVA); }, 0x8010, "#5", 0x8000 },
    { "a name cut by an unreadable page", NameCutByPage, 0x8010, "Alp", 0x8000 },
    { "no export directory", NoExportDirectory, 0x8010, nullptr, 0 },
};

// Each case gets a block of its own, because the spoiling changes tables and page rights that the
// next case needs whole.
void RunCase(const NameCase& nameCase)
{
    // Reserves twice the size and commits the first half, so a read past the module's end faults
    // instead of reaching someone else's memory.
    g_pBlock = static_cast<uint8_t*>(VirtualAlloc(nullptr, 2 * BLOCK, MEM_RESERVE, PAGE_NOACCESS));
    Require(g_pBlock != nullptr && VirtualAlloc(g_pBlock, BLOCK, MEM_COMMIT, PAGE_EXECUTE_READWRITE) != nullptr,
            "the module's block");
    LayOutImage();
    // After the layout, since the layout writes to pages that the spoiling may lock.
    if (nameCase.pSpoil != nullptr)
        nameCase.pSpoil();

    // Emptied so that no name from the case before is counted. The module and EIP must be set
    // before the call that looks them up.
    g_snap = CrashSnapshot{};
    g_snap.nModules = 1;
    g_snap.aModules[0].dwBase = AddressOf(0);
    g_snap.aModules[0].dwSize = BLOCK;
    strcpy(g_snap.aModules[0].szName, "scripts\\mod.asi");
    g_snap.registers.general.dwEip = AddressOf(nameCase.dwRva);
    TakeExportNames(g_snap);

    const ExportNames& names = g_snap.exports;
    const auto nNames = static_cast<uint32_t>(names.nNames);
    // The count is tested first, so the entry is compared only when there is exactly one.
    const bool bNamed = nNames == 1 && names.aNames[0].dwAddress == AddressOf(nameCase.dwRva);
    if (nameCase.szName == nullptr) {
        Check(nNames == 0, nameCase.szCase, "not named", nNames);
    } else {
        Check(bNamed, nameCase.szCase, "named", nNames);
        if (bNamed) {
            // The base is taken off the address found, so that the value handed on compares with
            // dwStartRva.
            Check(names.aNames[0].dwStart == AddressOf(nameCase.dwStartRva), nameCase.szCase, "the function's address",
                  names.aNames[0].dwStart - AddressOf(0));
            const bool bName = strcmp(names.aNames[0].szName, nameCase.szName) == 0;
            if (!bName)
                printf("  %s: named \"%s\", not \"%s\"\n", nameCase.szCase, names.aNames[0].szName, nameCase.szName);
            Check(bName, nameCase.szCase, "the function's name");
        }
    }
    // MEM_RELEASE wants a size of 0 and gives back the whole reservation, locked pages included.
    Require(VirtualFree(g_pBlock, 0, MEM_RELEASE) != 0, "the module's block freed");
}

} // namespace

int main()
{
    BeginChecks("ExportNames");
    for (const NameCase& nameCase : g_aCases)
        RunCase(nameCase);
    return EndChecks();
}
