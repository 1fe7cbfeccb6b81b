// The plugin's read of process memory (win/CheckedRead.cpp) against pages that are unreadable,
// reserved or free, against a page whose reads fail though the query calls it readable, and against
// a page whose protection another thread flips while it reads; where committed memory ends, over a
// guard page, a reserved gap and two allocations. Run under Wine; prints a PASS or FAIL line per
// check and exits 1 when any failed.
#include <windows.h>

#include <cstdio>
#include <cstring>
#include <string>

#include "ModuleChecks.h"
#include "win/CheckedRead.h"

namespace {

constexpr uint32_t PAGE = 4096;
constexpr int FLIPPED_READS = 20000;
constexpr DWORD READ_DEADLINE_MS = 10000;   // a read of a few pages takes microseconds, even on a loaded machine

uint32_t AddressOf(const void* p)
{
    return static_cast<uint32_t>(reinterpret_cast<uintptr_t>(p));
}

// Three committed pages of a known pattern, followed by a reserved page.
uint8_t* g_pPages;

void FillPattern(uint8_t* pDest, size_t nBytes)
{
    for (size_t i = 0; i < nBytes; ++i)
        pDest[i] = static_cast<uint8_t>(i * 7 + 3);
}

bool HoldsPattern(const uint8_t* pBytes, size_t nBytes)
{
    for (size_t i = 0; i < nBytes; ++i)
        if (pBytes[i] != static_cast<uint8_t>(i * 7 + 3))
            return false;
    return true;
}

void Protect(size_t nPage, DWORD dwProtection)
{
    DWORD dwOld;
    Require(VirtualProtect(g_pPages + nPage * PAGE, PAGE, dwProtection, &dwOld) != 0, "VirtualProtect");
}

uint8_t g_abCopy[4 * PAGE];

void ReadsOfFixedPages()
{
    const uint32_t dwBase = AddressOf(g_pPages);
    size_t n = CopyReadable(dwBase, g_abCopy, 3 * PAGE);
    Check(n == 3 * PAGE && HoldsPattern(g_abCopy, n), "fixed pages", "three committed pages are copied whole", n);

    n = CopyReadable(dwBase + 100, g_abCopy, 4 * PAGE - 100);
    Check(n == 3 * PAGE - 100 && memcmp(g_abCopy, g_pPages + 100, n) == 0, "fixed pages",
          "a copy stops where the reserved page begins", n);
    // Wine's read of process memory takes a reserved page as zeros; Windows' stops before it.
    n = ReadMemory(dwBase + 100, g_abCopy, 4 * PAGE - 100);
    Check((n == 3 * PAGE - 100 || n == 4 * PAGE - 100) && memcmp(g_abCopy, g_pPages + 100, 3 * PAGE - 100) == 0,
          "fixed pages", "the read itself comes back over a reserved page, with the committed bytes", n);

    Protect(1, PAGE_NOACCESS);
    n = CopyReadable(dwBase + 10, g_abCopy, 3 * PAGE - 10);
    Check(n == PAGE - 10, "fixed pages", "a copy stops before a PAGE_NOACCESS page", n);
    Protect(1, PAGE_READWRITE | PAGE_GUARD);
    n = CopyReadable(dwBase, g_abCopy, 3 * PAGE);
    Check(n == PAGE, "fixed pages", "a copy stops before a guard page", n);
    Protect(1, PAGE_READWRITE);

    n = CopyReadable(dwBase + 3 * PAGE, g_abCopy, 16);
    Check(n == 0, "fixed pages", "nothing is copied from a reserved page", n);
    n = CopyReadable(0xFFFFFFF0u, g_abCopy, 64);
    Check(n == 0, "fixed pages", "nothing is copied at the top of the address space", n);
    n = ReadMemory(0x00000010u, g_abCopy, 64);
    Check(n == 0, "fixed pages", "nothing is read from the free page at address 0", n);
}

using ReadFunction = BOOL(WINAPI*)(HANDLE, LPCVOID, LPVOID, SIZE_T, SIZE_T*);

ReadFunction g_pfnSystemRead;
uint32_t g_dwFailingPage;

// Fails every read that touches g_dwFailingPage, and says nothing of how far it came. Wine's read of
// its own process's memory fails on no committed page; on Windows a view of a file on a share whose
// server has gone fails so, and the query still calls it readable.
BOOL WINAPI FailingRead(HANDLE hProcess, LPCVOID pFrom, LPVOID pTo, SIZE_T nBytes, SIZE_T* pnRead)
{
    const uint32_t dwFrom = AddressOf(pFrom);
    if (nBytes == 0 || dwFrom >= g_dwFailingPage + PAGE || dwFrom + nBytes <= g_dwFailingPage)
        return g_pfnSystemRead(hProcess, pFrom, pTo, nBytes, pnRead);
    if (pnRead != nullptr)
        *pnRead = 0;
    SetLastError(ERROR_PARTIAL_COPY);
    return FALSE;
}

// The module calls ReadProcessMemory through this program's import of it: the slot that holds it.
ReadFunction* ReadImportSlot()
{
    auto* pbImage = reinterpret_cast<uint8_t*>(GetModuleHandleW(nullptr));
    const LONG nNtHeaders = reinterpret_cast<IMAGE_DOS_HEADER*>(pbImage)->e_lfanew;
    const auto& nt = *reinterpret_cast<IMAGE_NT_HEADERS32*>(pbImage + nNtHeaders);
    const IMAGE_DATA_DIRECTORY& imports = nt.OptionalHeader.DataDirectory[IMAGE_DIRECTORY_ENTRY_IAT];
    const ReadFunction pfnSystem = ReadProcessMemory;
    auto* ppfnSlots = reinterpret_cast<ReadFunction*>(pbImage + imports.VirtualAddress);
    for (size_t i = 0; i < imports.Size / sizeof(ReadFunction); ++i)
        if (ppfnSlots[i] == pfnSystem)
            return &ppfnSlots[i];
    return nullptr;
}

void SetReadFunction(ReadFunction* ppfnSlot, ReadFunction pfnRead)
{
    DWORD dwOld;
    Require(VirtualProtect(ppfnSlot, sizeof *ppfnSlot, PAGE_READWRITE, &dwOld) != 0, "the import's slot writable");
    *ppfnSlot = pfnRead;
    VirtualProtect(ppfnSlot, sizeof *ppfnSlot, dwOld, &dwOld);
}

struct FailingCase {
    const char* szCase;
    size_t (*pfnRead)(uint32_t, void*, size_t);
    uint32_t dwOffset;   // where the read begins in the first page; it runs to the end of the third
    uint32_t nFailingPage;
    size_t nWanted;
};

const FailingCase g_aFailingCases[] = {
    { "a read from 100 bytes in whose third page fails", ReadMemory, 100, 2, 2 * PAGE - 100 },
    { "a copy whose second page, readable to the query, fails", CopyReadable, 0, 1, PAGE },
};

struct PendingRead {
    const FailingCase* pCase;
    size_t nDone;
};

DWORD WINAPI RunRead(LPVOID pRead)
{
    PendingRead& read = *static_cast<PendingRead*>(pRead);
    const FailingCase& failing = *read.pCase;
    read.nDone = failing.pfnRead(AddressOf(g_pPages) + failing.dwOffset, g_abCopy, 3 * PAGE - failing.dwOffset);
    return 0;
}

// Each read on a thread of its own, so that one that never stops fails its check instead of the run.
void ReadsOfAFailingPage()
{
    ReadFunction* ppfnSlot = ReadImportSlot();
    Require(ppfnSlot != nullptr, "the import of ReadProcessMemory");
    g_pfnSystemRead = *ppfnSlot;
    for (const FailingCase& failing : g_aFailingCases) {
        g_dwFailingPage = AddressOf(g_pPages) + failing.nFailingPage * PAGE;
        SetReadFunction(ppfnSlot, FailingRead);
        memset(g_abCopy, 0, sizeof g_abCopy);
        PendingRead read = { &failing, 0 };
        HANDLE hReader = CreateThread(nullptr, 0, RunRead, &read, 0, nullptr);
        Require(hReader != nullptr, "the reading thread");
        const bool bBack = WaitForSingleObject(hReader, READ_DEADLINE_MS) == WAIT_OBJECT_0;
        Check(bBack, "a failing page", (std::string(failing.szCase) + ": comes back within 10 s").c_str());
        if (!bBack)
            ExitProcess(EndChecks());
        CloseHandle(hReader);
        SetReadFunction(ppfnSlot, g_pfnSystemRead);
        Check(read.nDone == failing.nWanted && memcmp(g_abCopy, g_pPages + failing.dwOffset, read.nDone) == 0,
              "a failing page", (std::string(failing.szCase) + ": the bytes before that page, as written").c_str(),
              read.nDone);
    }
}

// ---- Kept reads ----

LONG g_nSystemReads;

BOOL WINAPI CountedRead(HANDLE hProcess, LPCVOID pFrom, LPVOID pTo, SIZE_T nBytes, SIZE_T* pnRead)
{
    ++g_nSystemReads;
    return FailingRead(hProcess, pFrom, pTo, nBytes, pnRead);
}

// Four committed pages at a 64 KiB boundary, so one aligned block of four; each page's bytes are its
// number plus the round's, read back by small copies (which ask the query first) while the pages are
// kept.
struct KeptCase {
    const char* szCase;
    DWORD adwProtect[4];
    int nFailingPage;      // -1: none; a page whose system read fails though the query calls it readable
    LONG nSystemReads;     // the reads the system gets for one small read of each page, first to last
    bool abKept[4];        // whether the page's first bytes come back from the copy the first read took
};

const KeptCase g_aKeptCases[] = {
    { "four pages of one region", { PAGE_READWRITE, PAGE_READWRITE, PAGE_READWRITE, PAGE_READWRITE }, -1, 1,
      { true, true, true, true } },
    { "a PAGE_NOACCESS page ends the block", { PAGE_READWRITE, PAGE_NOACCESS, PAGE_READWRITE, PAGE_READWRITE }, -1, 2,
      { true, false, true, true } },
    { "a guard page is read by no block", { PAGE_READWRITE, PAGE_READWRITE | PAGE_GUARD, PAGE_READWRITE, PAGE_READWRITE },
      -1, 2, { true, false, true, true } },
    { "a region that begins within the block", { PAGE_READONLY, PAGE_READWRITE, PAGE_READWRITE, PAGE_READWRITE }, -1, 2,
      { true, true, true, true } },
    // Each page: its block, which fails, then the page alone.
    { "a page whose read fails leaves the others read alone", { PAGE_READWRITE, PAGE_READWRITE, PAGE_READWRITE,
      PAGE_READWRITE }, 2, 8, { true, true, false, true } },
};

void KeptReads()
{
    ReadFunction* ppfnSlot = ReadImportSlot();
    Require(ppfnSlot != nullptr, "the import of ReadProcessMemory");
    g_pfnSystemRead = *ppfnSlot;
    uint8_t bRound = 0;
    for (const KeptCase& kept : g_aKeptCases) {
        ++bRound;
        // Fresh pages for each case: the platform may keep a page its own region once its protection
        // was changed.
        uint8_t* pBlock = static_cast<uint8_t*>(VirtualAlloc(nullptr, 4 * PAGE, MEM_RESERVE | MEM_COMMIT, PAGE_READWRITE));
        Require(pBlock != nullptr, "four pages");
        const uint32_t dwBlock = AddressOf(pBlock);
        DWORD dwOld;
        for (uint32_t i = 0; i < 4; ++i)
            memset(pBlock + i * PAGE, bRound * 16 + i, PAGE);
        for (uint32_t i = 0; i < 4; ++i)
            Require(VirtualProtect(pBlock + i * PAGE, PAGE, kept.adwProtect[i], &dwOld) != 0, "a page's protection");
        g_dwFailingPage = kept.nFailingPage < 0 ? 0 : dwBlock + static_cast<uint32_t>(kept.nFailingPage) * PAGE;
        g_nSystemReads = 0;
        SetReadFunction(ppfnSlot, CountedRead);
        KeepReadPages(true);
        uint8_t abFirst[4][8] = {};
        size_t anRead[4];
        for (uint32_t i = 0; i < 4; ++i)
            anRead[i] = CopyReadable(dwBlock + i * PAGE + 100, abFirst[i], sizeof abFirst[i]);
        const LONG nReads = g_nSystemReads;
        // A page changed after its block was read comes back as the block had it.
        for (uint32_t i = 0; i < 4; ++i)
            if (kept.abKept[i] && (kept.adwProtect[i] & PAGE_READWRITE) != 0)
                pBlock[i * PAGE + 100] = 0xEE;
        uint8_t abAgain[4] = {};
        for (uint32_t i = 0; i < 4; ++i)
            CopyReadable(dwBlock + i * PAGE + 100, &abAgain[i], 1);
        KeepReadPages(false);
        uint8_t bAfter = 0;
        CopyReadable(dwBlock + 3 * PAGE + 100, &bAfter, 1);
        SetReadFunction(ppfnSlot, g_pfnSystemRead);
        Check(nReads == kept.nSystemReads, "kept reads", (std::string(kept.szCase) + ": the system's reads").c_str(),
              static_cast<size_t>(nReads));
        bool bBytes = true;
        for (uint32_t i = 0; i < 4; ++i) {
            const uint8_t bWritten = static_cast<uint8_t>(bRound * 16 + i);
            const bool bReadable = kept.abKept[i];
            bBytes = bBytes && anRead[i] == (bReadable ? sizeof abFirst[i] : 0) &&
                     (!bReadable || (abFirst[i][0] == bWritten && abFirst[i][7] == bWritten && abAgain[i] == bWritten));
        }
        Check(bBytes, "kept reads", (std::string(kept.szCase) + ": each page's bytes as first read, or none").c_str());
        Check(bAfter == 0xEE, "kept reads", (std::string(kept.szCase) + ": given up, a read sees the page now").c_str(),
              bAfter);
        MEMORY_BASIC_INFORMATION mbi;
        Require(VirtualQuery(pBlock + PAGE, &mbi, sizeof mbi) != 0, "VirtualQuery");
        if ((kept.adwProtect[1] & PAGE_GUARD) != 0)
            Check((mbi.Protect & PAGE_GUARD) != 0, "kept reads", "the guard page is one still", mbi.Protect);
        Require(VirtualFree(pBlock, 0, MEM_RELEASE) != 0, "the four pages freed");
    }
}

volatile LONG g_bStop;

DWORD WINAPI FlipMiddlePage(LPVOID)
{
    DWORD dwOld;
    while (g_bStop == 0) {
        VirtualProtect(g_pPages + PAGE, PAGE, PAGE_NOACCESS, &dwOld);
        VirtualProtect(g_pPages + PAGE, PAGE, PAGE_READWRITE, &dwOld);
    }
    return 0;
}

// Every read must come back, with the first page at least and never a wrong byte; the page in the
// middle is there or not, as its protection stood at that moment.
void ReadsOfAFlippingPage()
{
    HANDLE hFlipper = CreateThread(nullptr, 0, FlipMiddlePage, nullptr, 0, nullptr);
    Require(hFlipper != nullptr, "the flipping thread");
    const uint32_t dwBase = AddressOf(g_pPages);
    size_t nBad = 0;
    size_t nWhole = 0;
    size_t nShort = 0;
    size_t nLast = 0;
    for (int i = 0; i < FLIPPED_READS; ++i) {
        memset(g_abCopy, 0, sizeof g_abCopy);
        const size_t n = (i & 1) == 0 ? CopyReadable(dwBase, g_abCopy, 3 * PAGE) : ReadMemory(dwBase, g_abCopy, 3 * PAGE);
        if ((n != PAGE && n != 3 * PAGE) || !HoldsPattern(g_abCopy, n)) {
            ++nBad;
            nLast = n;
        }
        (n == 3 * PAGE ? nWhole : nShort) += 1;
    }
    InterlockedExchange(&g_bStop, 1);
    WaitForSingleObject(hFlipper, INFINITE);
    Check(nBad == 0, "a flipping page",
          "20000 reads of three pages while the middle one flips: each one page or all three, as written",
          nLast);
    printf("  while flipping: %u reads whole, %u up to the flipped page\n", static_cast<unsigned>(nWhole),
           static_cast<unsigned>(nShort));
}

void CommittedEnds()
{
    const uint32_t dwBase = AddressOf(g_pPages);
    Protect(1, PAGE_NOACCESS);   // committed all the same
    uint32_t dwEnd = CommittedEnd(dwBase + 8, dwBase + 64 * PAGE);
    Check(dwEnd == dwBase + 3 * PAGE, "CommittedEnd", "committed memory ends where the reserved page begins", dwEnd);
    dwEnd = CommittedEnd(dwBase + 8, dwBase + 2 * PAGE);
    Check(dwEnd == dwBase + 2 * PAGE, "CommittedEnd", "the end asked for bounds the committed end", dwEnd);
    dwEnd = CommittedEnd(dwBase + 3 * PAGE, dwBase + 64 * PAGE);
    Check(dwEnd == dwBase + 3 * PAGE, "CommittedEnd", "reserved memory has no committed run", dwEnd);
    Protect(1, PAGE_READWRITE);

    // Two allocations side by side, both committed: a stack lies in one of them. Allocations begin
    // on 64 KiB boundaries.
    constexpr uint32_t GRANULE = 0x10000;
    uint8_t* pBoth = static_cast<uint8_t*>(VirtualAlloc(nullptr, 2 * GRANULE, MEM_RESERVE, PAGE_NOACCESS));
    Require(pBoth != nullptr && VirtualFree(pBoth, 0, MEM_RELEASE) &&
                VirtualAlloc(pBoth, GRANULE, MEM_RESERVE | MEM_COMMIT, PAGE_READWRITE) == pBoth &&
                VirtualAlloc(pBoth + GRANULE, GRANULE, MEM_RESERVE | MEM_COMMIT, PAGE_READWRITE) == pBoth + GRANULE,
            "two allocations side by side");
    dwEnd = CommittedEnd(AddressOf(pBoth) + 8, AddressOf(pBoth) + 2 * GRANULE);
    Check(dwEnd == AddressOf(pBoth) + GRANULE, "CommittedEnd",
          "committed memory of the next allocation is not the stack's", dwEnd);
    dwEnd = CommittedEnd(AddressOf(pBoth) + GRANULE + 8, AddressOf(pBoth) + 4 * GRANULE);
    Check(dwEnd == AddressOf(pBoth) + 2 * GRANULE, "CommittedEnd", "a run in the second allocation ends with it",
          dwEnd);
}

// A guard page is committed memory: the run goes on through it, and leaves it a guard page.
void CommittedEndOverAGuardPage()
{
    const uint32_t dwBase = AddressOf(g_pPages);
    Protect(1, PAGE_READWRITE | PAGE_GUARD);
    uint32_t dwEnd = CommittedEnd(dwBase + 8, dwBase + 64 * PAGE);
    Check(dwEnd == dwBase + 3 * PAGE, "CommittedEnd", "a guard page on the way ends no run", dwEnd);
    dwEnd = CommittedEnd(dwBase + PAGE + 8, dwBase + 64 * PAGE);
    Check(dwEnd == dwBase + 3 * PAGE, "CommittedEnd", "a run that begins on a guard page", dwEnd);
    MEMORY_BASIC_INFORMATION mbi;
    Require(VirtualQuery(g_pPages + PAGE, &mbi, sizeof mbi) != 0, "VirtualQuery");
    Check((mbi.Protect & PAGE_GUARD) != 0, "CommittedEnd", "the guard page is one still", mbi.Protect);
    Protect(1, PAGE_READWRITE);
}

// One allocation of four pages whose second one is only reserved.
void CommittedEndAtAGap()
{
    uint8_t* pGap = static_cast<uint8_t*>(VirtualAlloc(nullptr, 4 * PAGE, MEM_RESERVE, PAGE_NOACCESS));
    Require(pGap != nullptr && VirtualAlloc(pGap, PAGE, MEM_COMMIT, PAGE_READWRITE) != nullptr &&
                VirtualAlloc(pGap + 2 * PAGE, 2 * PAGE, MEM_COMMIT, PAGE_READWRITE) != nullptr,
            "an allocation with a reserved gap");
    const uint32_t dwGap = AddressOf(pGap);
    uint32_t dwEnd = CommittedEnd(dwGap + 8, dwGap + 4 * PAGE);
    Check(dwEnd == dwGap + PAGE, "CommittedEnd", "a run ends at a reserved gap of its allocation", dwEnd);
    dwEnd = CommittedEnd(dwGap + PAGE + 16, dwGap + 4 * PAGE);
    Check(dwEnd == dwGap + PAGE + 16, "CommittedEnd", "the gap itself has no committed run", dwEnd);
    dwEnd = CommittedEnd(dwGap + 2 * PAGE + 8, dwGap + 4 * PAGE);
    Check(dwEnd == dwGap + 4 * PAGE, "CommittedEnd", "a run after the gap ends with the allocation", dwEnd);
    Require(VirtualFree(pGap, 0, MEM_RELEASE) != 0, "the allocation with a gap freed");
}

void ImageHeaders()
{
    IMAGE_NT_HEADERS32 nt;
    const uint32_t dwExe = AddressOf(GetModuleHandleA(nullptr));
    Check(ReadImageHeaders(dwExe, nt) && nt.FileHeader.Machine == IMAGE_FILE_MACHINE_I386, "image headers",
          "this program's headers are read");
    Check(!ReadImageHeaders(AddressOf(g_pPages), nt), "image headers", "a page of other bytes has no headers");
}

} // namespace

int main()
{
    BeginChecks("CheckedRead");
    g_pPages = static_cast<uint8_t*>(VirtualAlloc(nullptr, 4 * PAGE, MEM_RESERVE, PAGE_NOACCESS));
    Require(g_pPages != nullptr && VirtualAlloc(g_pPages, 3 * PAGE, MEM_COMMIT, PAGE_READWRITE) != nullptr,
            "VirtualAlloc");
    FillPattern(g_pPages, 3 * PAGE);
    ReadsOfFixedPages();
    CommittedEnds();
    CommittedEndOverAGuardPage();
    CommittedEndAtAGap();
    ImageHeaders();
    ReadsOfAFailingPage();
    KeptReads();
    ReadsOfAFlippingPage();
    return EndChecks();
}
