/*
 * Finds the PDBs of a crash's modules, tests them and adds a section of symbols to the saved
 * report. AppendDebugSymbols first fills g_aPdbModules and leaves when nothing was found; then it
 * takes the loader lock, resolves dbghelp's functions and has LookUp write the PDBs and the
 * addresses they cover into g_szText. The text reaches the file in one append at the end, also
 * when the lookup could not be made, with the reason in it. The static buffers, and dbghelp
 * itself, which is single-threaded, allow one caller at a time.
 */
#include "win/DebugSymbols.h"

#include <windows.h>

#include <dbghelp.h>

#include <cstdint>
#include <cstring>

#include "core/ModuleKinds.h"
#include "core/Modules.h"
#include "core/SectionText.h"
#include "core/TextFormat.h"
#include "win/CheckedRead.h"
#include "win/FileAt.h"
#include "win/LoaderLock.h"
#include "win/Minidump.h"
#include "win/ReportFile.h"

namespace {

constexpr size_t MAX_PDB_MODULES = 16;
constexpr size_t MAX_DEBUG_ENTRIES = 16;
constexpr uint32_t CODEVIEW_PDB70 = 0x53445352;   // "RSDS": GUID, age, then the PDB's path
constexpr size_t SYMBOL_NAME_UNITS = 256;
constexpr size_t SYMBOLS_TEXT_SIZE = 16384;

using SymSetOptionsFunction = DWORD(WINAPI*)(DWORD);
using SymInitializeWFunction = BOOL(WINAPI*)(HANDLE, PCWSTR, BOOL);
using SymLoadModuleExWFunction = DWORD64(WINAPI*)(HANDLE, HANDLE, PCWSTR, PCWSTR, DWORD64, DWORD, PMODLOAD_DATA, DWORD);
using SymFromAddrWFunction = BOOL(WINAPI*)(HANDLE, DWORD64, PDWORD64, PSYMBOL_INFOW);
using SymGetLineFromAddrW64Function = BOOL(WINAPI*)(HANDLE, DWORD64, PDWORD, PIMAGEHLP_LINEW64);
using SymCleanupFunction = BOOL(WINAPI*)(HANDLE);

struct SymbolLibrary {
    SymSetOptionsFunction pSetOptions;
    SymInitializeWFunction pInitialize;
    SymLoadModuleExWFunction pLoadModule;
    SymFromAddrWFunction pFromAddress;
    SymGetLineFromAddrW64Function pLine;
    SymCleanupFunction pCleanup;
};

struct PdbModule {
    // Points into the snapshot's own module array. AddressLine compares it with the pointer that
    // FindModule returns, so both must come from the same snapshot, which has to outlive the
    // lookup.
    const ModuleEntry* pModule;
    wchar_t wszModule[MAX_PATH];
    wchar_t wszPdb[MAX_PATH];
    char szFault[96];   // why the PDB is not used; empty for a sound one
};

// The head of a PDB, the multi-stream file of MSF 7.00: blocks of one size, the directory's size
// and the block that lists the directory's blocks.
struct MsfHead {
    char     szMagic[32];
    uint32_t dwBlockSize;
    uint32_t dwFreeMapBlock;
    uint32_t nBlocks;
    uint32_t dwDirectoryBytes;
    uint32_t dwUnknown;
    uint32_t dwDirectoryMap;
};
// The literal is split after \x1a because D is a hex digit and would be read as part of the
// escape. With its closing zero it fills exactly 32 bytes, all of which CheckPdb compares.
constexpr char MSF_MAGIC[32] = "Microsoft C/C++ MSF 7.00\r\n\x1a" "DS\0\0";
// 1024 numbers of 4 bytes are 4096 bytes, the largest block size that CheckPdb accepts, so a list
// that fits in one block also fits in this array.
constexpr size_t MAX_DIRECTORY_BLOCKS = 1024;
uint32_t g_adwDirectoryBlocks[MAX_DIRECTORY_BLOCKS];

// About 18 KB (16 entries of 1140 bytes), which as a local would weigh on the thread's stack.
PdbModule g_aPdbModules[MAX_PDB_MODULES];
// A PDB path has at most 259 characters, plus one separator, so 16 of them and the final zero fit
// even before LookUp cuts the file names off.
wchar_t g_wszSearchPath[MAX_PDB_MODULES * MAX_PATH];
char g_szText[SYMBOLS_TEXT_SIZE];

template <typename T>
void Resolve(HMODULE hLibrary, const char* szName, T& pFunction)
{
    // The step through void (*)() avoids the warning that some compilers give for a cast between
    // unlike function types. A name that the library does not export leaves a null pointer.
    pFunction = reinterpret_cast<T>(reinterpret_cast<void (*)()>(GetProcAddress(hLibrary, szName)));
}

bool LoadSymbolLibrary(SymbolLibrary& library)
{
    HMODULE hLibrary = LoadSystemDbghelp();
    if (hLibrary == nullptr)
        return false;
    Resolve(hLibrary, "SymSetOptions", library.pSetOptions);
    Resolve(hLibrary, "SymInitializeW", library.pInitialize);
    Resolve(hLibrary, "SymLoadModuleExW", library.pLoadModule);
    Resolve(hLibrary, "SymFromAddrW", library.pFromAddress);
    Resolve(hLibrary, "SymGetLineFromAddrW64", library.pLine);
    Resolve(hLibrary, "SymCleanup", library.pCleanup);
    // One missing function rejects the whole library, so LookUp and AddressLine call through the
    // pointers without testing them.
    return library.pSetOptions != nullptr && library.pInitialize != nullptr && library.pLoadModule != nullptr &&
           library.pFromAddress != nullptr && library.pLine != nullptr && library.pCleanup != nullptr;
}

// The PDB's path from the module's CodeView record in its debug directory, as the linker wrote it.
bool PdbNameOf(uint32_t dwBase, char* pszPdb, size_t nSize)
{
    IMAGE_DATA_DIRECTORY directory;
    if (!ReadImageDirectory(dwBase, IMAGE_DIRECTORY_ENTRY_DEBUG, directory))
        return false;
    const size_t nEntries = directory.Size / sizeof(IMAGE_DEBUG_DIRECTORY);
    for (size_t i = 0; i < nEntries && i < MAX_DEBUG_ENTRIES; ++i) {
        IMAGE_DEBUG_DIRECTORY entry;
        uint32_t dwSignature;
        // The path starts after 24 bytes: 4 of signature, 16 of GUID and 4 of age, so a record of
        // 24 bytes or fewer has none. An address of 0 means that the data is not mapped into
        // memory. An entry that fails a test is passed over and the next one is tried.
        if (!ReadStruct(dwBase + directory.VirtualAddress + static_cast<uint32_t>(i * sizeof entry), entry) ||
            entry.Type != IMAGE_DEBUG_TYPE_CODEVIEW || entry.AddressOfRawData == 0 || entry.SizeOfData <= 24 ||
            !ReadStruct(dwBase + entry.AddressOfRawData, dwSignature) || dwSignature != CODEVIEW_PDB70)
            continue;
        // Leaves one byte for the zero set below. With a buffer of 260 bytes, a record of 100
        // gives 76 bytes to copy and one of 400 is cut to 259.
        const size_t nWanted = entry.SizeOfData - 24 < nSize - 1 ? entry.SizeOfData - 24 : nSize - 1;
        const size_t nRead = CopyReadable(dwBase + entry.AddressOfRawData + 24, pszPdb, nWanted);
        pszPdb[nRead] = '\0';
        return pszPdb[0] != '\0';
    }
    return false;
}

bool FileExists(const wchar_t* wszPath)
{
    const DWORD dwAttributes = GetFileAttributesW(wszPath);
    return dwAttributes != INVALID_FILE_ATTRIBUTES && (dwAttributes & FILE_ATTRIBUTE_DIRECTORY) == 0;
}

// The PDB beside the module, by the file name that its record names, or else at the recorded path.
bool FindPdb(const ModuleEntry& module, PdbModule& pdb)
{
    char szRecorded[MAX_PATH];
    wchar_t wszRecorded[MAX_PATH];
    const DWORD nModule = GetModuleFileNameW(reinterpret_cast<HMODULE>(AddressPointer(module.dwBase)), pdb.wszModule, MAX_PATH);
    // GetModuleFileNameW returns the buffer's size when the path was cut, so MAX_PATH counts as a
    // failure like 0. The conversion takes the closing zero along and returns 0 when the wide text
    // does not fit.
    if (nModule == 0 || nModule >= MAX_PATH || !PdbNameOf(module.dwBase, szRecorded, sizeof szRecorded) ||
        MultiByteToWideChar(CP_UTF8, 0, szRecorded, -1, wszRecorded, MAX_PATH) == 0)
        return false;
    // Ends up after the last separator of either kind, or at the start when there is none:
    // C:\build\mod.pdb leaves mod.pdb.
    const wchar_t* pwszPdbName = wszRecorded;
    for (const wchar_t* pwch = wszRecorded; *pwch != L'\0'; ++pwch)
        if (*pwch == L'\\' || *pwch == L'/')
            pwszPdbName = pwch + 1;
    wcscpy(pdb.wszPdb, pdb.wszModule);
    wchar_t* pwszSlash = wcsrchr(pdb.wszPdb, L'\\');
    // The length of the module's folder with its backslash, where the PDB's name replaces the
    // module's: D:\game\mod.dll has a folder of 8 characters and becomes D:\game\mod.pdb.
    const size_t nFolder = pwszSlash == nullptr ? 0 : static_cast<size_t>(pwszSlash - pdb.wszPdb) + 1;
    if (nFolder + wcslen(pwszPdbName) < MAX_PATH) {
        wcscpy(pdb.wszPdb + nFolder, pwszPdbName);
        if (FileExists(pdb.wszPdb))
            return true;
    }
    // Overwrites the first candidate, so wszPdb holds the path that was found whenever this
    // function returns true.
    wcscpy(pdb.wszPdb, wszRecorded);
    return FileExists(pdb.wszPdb);
}

// The system's symbol library parses a PDB on the thread that asks, and a broken one (cut short by a
// download, or bytes of something else under its name) can fault inside the system where nothing
// catches it: only a PDB whose head, size and directory's blocks agree is handed to it. Writes why
// not into pdb.szFault.
void CheckPdb(PdbModule& pdb)
{
    pdb.szFault[0] = '\0';
    // Writing is not shared, so the open fails while another program holds the PDB open for
    // writing, and a file still being filled is not examined halfway.
    HANDLE hFile = CreateFileW(pdb.wszPdb, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                               FILE_ATTRIBUTE_NORMAL, nullptr);
    if (hFile == INVALID_HANDLE_VALUE) {
        FormatText(pdb.szFault, sizeof pdb.szFault, "it could not be opened (error %lu)", GetLastError());
        return;
    }
    DWORD dwHigh = 0;
    const DWORD dwSize = GetFileSize(hFile, &dwHigh);
    MsfHead head;
    // A head that could not be read whole gives a block size of 0. The test below checks that
    // before it compares the magic, so the unfilled head is not looked at.
    const uint32_t dwBlock = ReadFileAt(hFile, 0, &head, sizeof head) ? head.dwBlockSize : 0;
    // Rounds up to whole blocks: a directory of 5000 bytes in blocks of 4096 gives 9095 / 4096,
    // which is 2.
    const uint32_t nDirectoryBlocks = dwBlock != 0 ? (head.dwDirectoryBytes + dwBlock - 1) / dwBlock : 0;
    // The order of this chain matters: the block size, the count of directory blocks and the
    // file's size are settled before the directory's list is read into the fixed array. The first
    // failed test writes its text and ends the chain.
    if (dwHigh != 0 || dwSize == INVALID_FILE_SIZE || dwBlock == 0 || memcmp(head.szMagic, MSF_MAGIC, sizeof MSF_MAGIC) != 0)
        FormatText(pdb.szFault, sizeof pdb.szFault, "not a PDB of the MSF 7.00 form");
    else if ((dwBlock != 512 && dwBlock != 1024 && dwBlock != 2048 && dwBlock != 4096) ||
             (head.dwFreeMapBlock != 1 && head.dwFreeMapBlock != 2) || head.dwDirectoryMap >= head.nBlocks ||
             head.dwDirectoryBytes == 0 || nDirectoryBlocks > MAX_DIRECTORY_BLOCKS ||
             nDirectoryBlocks * sizeof(uint32_t) > dwBlock)
        FormatText(pdb.szFault, sizeof pdb.szFault, "its head is broken");
    else if (static_cast<uint64_t>(head.nBlocks) * dwBlock != dwSize)
        FormatText(pdb.szFault, sizeof pdb.szFault, "cut short or padded: %lu bytes, its head says %llu", dwSize,
                   static_cast<unsigned long long>(head.nBlocks) * dwBlock);
    else if (!ReadFileAt(hFile, head.dwDirectoryMap * dwBlock, g_adwDirectoryBlocks, nDirectoryBlocks * sizeof(uint32_t)))
        FormatText(pdb.szFault, sizeof pdb.szFault, "its directory could not be read");
    // Runs only when the chain above found no fault, since the list is filled only then, and stops
    // at the first bad number. Block 0 holds the head, so the directory cannot lie there.
    for (uint32_t i = 0; pdb.szFault[0] == '\0' && i < nDirectoryBlocks; ++i)
        if (g_adwDirectoryBlocks[i] == 0 || g_adwDirectoryBlocks[i] >= head.nBlocks)
            FormatText(pdb.szFault, sizeof pdb.szFault, "its directory names a block past its end");
    CloseHandle(hFile);
}

size_t FindPdbModules(const CrashSnapshot& snap)
{
    size_t nFound = 0;
    for (size_t i = 0; i < snap.nModules && nFound < MAX_PDB_MODULES; ++i) {
        if (KindOf(snap.aModules[i], snap) == ModuleKind::SYSTEM)
            continue;
        g_aPdbModules[nFound].pModule = &snap.aModules[i];
        // The slot counts only when a PDB was found; otherwise the next module reuses it. A PDB
        // that CheckPdb rejects still counts, so that the report can say why it was not used.
        if (FindPdb(snap.aModules[i], g_aPdbModules[nFound])) {
            CheckPdb(g_aPdbModules[nFound]);
            ++nFound;
        }
    }
    return nFound;
}

void Utf8(const wchar_t* wszText, char* pszBuf, int nSize)
{
    // The conversion fails when the buffer is too small. One UTF-16 unit takes at most three UTF-8
    // bytes, hence the callers' buffers of three times the wide length.
    if (WideCharToMultiByte(CP_UTF8, 0, wszText, -1, pszBuf, nSize, nullptr, nullptr) == 0)
        strcpy(pszBuf, "?");
}

// One address of the section in a module with a PDB: its symbol and offset, and the source line.
void AddressLine(TextSink& sink, const SymbolLibrary& library, const CrashSnapshot& snap, size_t nPdbModules,
                 const char* szLabel, uint32_t dwAddress)
{
    const ModuleEntry* pModule = FindModule(snap.aModules, snap.nModules, dwAddress);
    bool bHasPdb = false;
    // Only a module whose PDB passed CheckPdb counts. Any other address leaves no line at all,
    // which keeps stack values that are not code of these modules out of the section.
    for (size_t i = 0; i < nPdbModules; ++i)
        bHasPdb = bHasPdb || (g_aPdbModules[i].pModule == pModule && g_aPdbModules[i].szFault[0] == '\0');
    if (pModule == nullptr || !bHasPdb)
        return;

    // SYMBOL_INFOW ends in a name of one character, and dbghelp writes the rest of the name past
    // the structure, so the buffer adds room for it. MaxNameLen tells dbghelp how much it may use.
    alignas(SYMBOL_INFOW) uint8_t abSymbol[sizeof(SYMBOL_INFOW) + SYMBOL_NAME_UNITS * sizeof(wchar_t)] = {};
    SYMBOL_INFOW* pSymbol = reinterpret_cast<SYMBOL_INFOW*>(abSymbol);
    pSymbol->SizeOfStruct = sizeof(SYMBOL_INFOW);
    pSymbol->MaxNameLen = SYMBOL_NAME_UNITS - 1;
    DWORD64 qwOffset = 0;
    char szWhere[3 * MAX_PATH];
    char szName[3 * SYMBOL_NAME_UNITS];
    // An address without a symbol still gets a line, since its module has a usable PDB and the
    // source line is asked for separately below.
    if (library.pFromAddress(GetCurrentProcess(), dwAddress, &qwOffset, pSymbol)) {
        Utf8(pSymbol->Name, szName, sizeof szName);
        FormatText(szWhere, sizeof szWhere, "0x%08X, %s!%s+0x%X", dwAddress, FileNameOf(pModule->szName), szName,
                   static_cast<unsigned>(qwOffset));
    } else {
        FormatText(szWhere, sizeof szWhere, "0x%08X, %s: no symbol", dwAddress, FileNameOf(pModule->szName));
    }

    IMAGEHLP_LINEW64 line = {};
    line.SizeOfStruct = sizeof line;
    DWORD dwColumn = 0;
    char szSource[3 * MAX_PATH + 16] = "";
    if (library.pLine(GetCurrentProcess(), dwAddress, &dwColumn, &line) && line.FileName != nullptr) {
        char szFile[3 * MAX_PATH];
        Utf8(line.FileName, szFile, sizeof szFile);
        FormatText(szSource, sizeof szSource, ", %s:%lu", szFile, line.LineNumber);
    }
    // Gives for example "0x10001234, mod.dll!Update+0x24, C:\src\mod.cpp:57" after the label;
    // without line data, szSource is empty and the text ends after the offset.
    Line(sink, "  %-15s %s%s", szLabel, szWhere, szSource);
}

void LookUp(TextSink& sink, const SymbolLibrary& library, const CrashSnapshot& snap, size_t nPdbModules)
{
    g_wszSearchPath[0] = L'\0';
    for (size_t i = 0; i < nPdbModules; ++i) {
        char szModule[3 * MAX_PATH];
        char szPdb[3 * MAX_PATH];
        Utf8(g_aPdbModules[i].wszModule, szModule, sizeof szModule);
        Utf8(g_aPdbModules[i].wszPdb, szPdb, sizeof szPdb);
        if (g_aPdbModules[i].szFault[0] != '\0') {
            Line(sink, "  PDB:            %s, %s: not used, %s", FileNameOf(szModule), szPdb, g_aPdbModules[i].szFault);
            continue;
        }
        Line(sink, "  PDB:            %s, %s", FileNameOf(szModule), szPdb);
        // Joins the folders with semicolons. The PDB's whole path is added first and then cut at
        // the last backslash, which is always within the part just added: D:\game\a.pdb and
        // C:\sym\b.pdb give D:\game;C:\sym.
        wcscat(g_wszSearchPath, g_wszSearchPath[0] == L'\0' ? L"" : L";");
        wcscat(g_wszSearchPath, g_aPdbModules[i].wszPdb);
        *wcsrchr(g_wszSearchPath, L'\\') = L'\0';
    }
    HANDLE hProcess = GetCurrentProcess();
    // Set before the library starts, so that the options hold for every module loaded below. The
    // last two keep it from showing error boxes or prompts, which would stall this thread.
    library.pSetOptions(SYMOPT_UNDNAME | SYMOPT_LOAD_LINES | SYMOPT_FAIL_CRITICAL_ERRORS | SYMOPT_NO_PROMPTS);
    // FALSE keeps dbghelp from loading symbols for every module of the process by itself;
    // otherwise PDBs that CheckPdb rejected or never saw could be parsed.
    if (!library.pInitialize(hProcess, g_wszSearchPath, FALSE)) {
        Line(sink, "  Not looked up:  the symbol library could not start");
        return;
    }
    // Each module is registered at the base it really has in memory, so the crash's addresses can
    // be looked up unchanged. A failed load is not reported here; its addresses then show as
    // having no symbol.
    for (size_t i = 0; i < nPdbModules; ++i)
        if (g_aPdbModules[i].szFault[0] == '\0')
            library.pLoadModule(hProcess, nullptr, g_aPdbModules[i].wszModule, nullptr, g_aPdbModules[i].pModule->dwBase,
                            g_aPdbModules[i].pModule->dwSize, nullptr, 0);

    AddressLine(sink, library, snap, nPdbModules, "Fault address:", snap.registers.general.dwEip);
    for (size_t i = 0; i < snap.nFrames; ++i) {
        char szLabel[24];
        // The label is the place on the stack, while the address looked up is the value found
        // there.
        FormatText(szLabel, sizeof szLabel, "0x%08X:", snap.aFrames[i].dwStackAddress);
        AddressLine(sink, library, snap, nPdbModules, szLabel, snap.aFrames[i].dwValue);
    }
    // Every general register but EIP, the fault address above.
    for (size_t i = 0; i + 1 < sizeof GENERAL_REGISTERS / sizeof GENERAL_REGISTERS[0]; ++i) {
        char szLabel[8];
        FormatText(szLabel, sizeof szLabel, "%s:", GENERAL_REGISTERS[i].szName);
        AddressLine(sink, library, snap, nPdbModules, szLabel, snap.registers.general.*GENERAL_REGISTERS[i].pdwValue);
    }
    library.pCleanup(hProcess);
}

} // namespace

void AppendDebugSymbols(const CrashSnapshot& snap, const char* szText)
{
    const size_t nPdbModules = FindPdbModules(snap);
    if (nPdbModules == 0)
        return;
    TextSink sink = EmptySink(g_szText, sizeof g_szText);
    EmptyLine(sink);
    Line(sink, "Debug symbols (from the PDBs that modules ship, looked up once the report was saved)");
    SymbolLibrary library;
    // Loading a DLL needs the loader lock and would wait for as long as another thread holds it,
    // so the lookup is given up when the lock is not to be had. Once taken, the critical section
    // can be entered again by this same thread, so loading dbghelp below does not block on it. It
    // is held until the lookup ends.
    CRITICAL_SECTION* pLoaderLock = TryTakeLoaderLock();
    if (pLoaderLock == nullptr) {
        Line(sink, "  Not looked up:  another thread holds the loader lock");
    } else {
        if (LoadSymbolLibrary(library))
            LookUp(sink, library, snap, nPdbModules);
        else
            Line(sink, "  Not looked up:  dbghelp.dll could not be loaded");
        LeaveCriticalSection(pLoaderLock);
    }
    // Only to the file of this crash's text, after the dump's note.
    AppendToSavedReport(g_szText, strlen(szText), SIZE_MAX);
}
