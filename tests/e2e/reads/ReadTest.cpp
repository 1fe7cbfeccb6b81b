// The plugin's read of process memory (win/CheckedRead.cpp) against pages that are unreadable,
// reserved or free, and against a page whose protection another thread flips while it reads. Run
// under Wine; prints a PASS or FAIL line per check and exits 1 when any failed.
#include <windows.h>

#include <cstdio>
#include <cstring>

#include "win/CheckedRead.h"

namespace {

constexpr uint32_t PAGE = 4096;
constexpr int FLIPPED_READS = 20000;

int g_nFailed = 0;

void Check(bool bOk, const char* szWhat, size_t nGot = 0)
{
    if (bOk)
        printf("PASS %s\n", szWhat);
    else
        printf("FAIL %s (got %u)\n", szWhat, static_cast<unsigned>(nGot));
    g_nFailed += bOk ? 0 : 1;
}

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
    if (!VirtualProtect(g_pPages + nPage * PAGE, PAGE, dwProtection, &dwOld)) {
        printf("FAIL set-up: VirtualProtect\n");
        ExitProcess(2);
    }
}

uint8_t g_abCopy[4 * PAGE];

void ReadsOfFixedPages()
{
    const uint32_t dwBase = AddressOf(g_pPages);
    size_t n = CopyReadable(dwBase, g_abCopy, 3 * PAGE);
    Check(n == 3 * PAGE && HoldsPattern(g_abCopy, n), "three committed pages are copied whole", n);

    n = CopyReadable(dwBase + 100, g_abCopy, 4 * PAGE - 100);
    Check(n == 3 * PAGE - 100 && memcmp(g_abCopy, g_pPages + 100, n) == 0, "a copy stops where the reserved page begins", n);
    // Wine's read of process memory takes a reserved page as zeros; Windows' stops before it.
    n = ReadMemory(dwBase + 100, g_abCopy, 4 * PAGE - 100);
    Check((n == 3 * PAGE - 100 || n == 4 * PAGE - 100) && memcmp(g_abCopy, g_pPages + 100, 3 * PAGE - 100) == 0,
          "the read itself comes back over a reserved page, with the committed bytes", n);

    Protect(1, PAGE_NOACCESS);
    n = CopyReadable(dwBase + 10, g_abCopy, 3 * PAGE - 10);
    Check(n == PAGE - 10, "a copy stops before a PAGE_NOACCESS page", n);
    Protect(1, PAGE_READWRITE | PAGE_GUARD);
    n = CopyReadable(dwBase, g_abCopy, 3 * PAGE);
    Check(n == PAGE, "a copy stops before a guard page", n);
    Protect(1, PAGE_READWRITE);

    n = CopyReadable(dwBase + 3 * PAGE, g_abCopy, 16);
    Check(n == 0, "nothing is copied from a reserved page", n);
    n = CopyReadable(0xFFFFFFF0u, g_abCopy, 64);
    Check(n == 0, "nothing is copied at the top of the address space", n);
    n = ReadMemory(0x00000010u, g_abCopy, 64);
    Check(n == 0, "nothing is read from the free page at address 0", n);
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
    if (hFlipper == nullptr) {
        printf("FAIL set-up: the flipping thread\n");
        ExitProcess(2);
    }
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
    Check(nBad == 0, "20000 reads of three pages while the middle one flips: each one page or all three, as written", nLast);
    printf("PASS while flipping: %u reads whole, %u up to the flipped page\n", static_cast<unsigned>(nWhole),
           static_cast<unsigned>(nShort));
}

void CommittedEnds()
{
    const uint32_t dwBase = AddressOf(g_pPages);
    Protect(1, PAGE_NOACCESS);   // committed all the same
    uint32_t dwEnd = CommittedEnd(dwBase + 8, dwBase + 64 * PAGE);
    Check(dwEnd == dwBase + 3 * PAGE, "committed memory ends where the reserved page begins", dwEnd);
    dwEnd = CommittedEnd(dwBase + 8, dwBase + 2 * PAGE);
    Check(dwEnd == dwBase + 2 * PAGE, "the end asked for bounds the committed end", dwEnd);
    dwEnd = CommittedEnd(dwBase + 3 * PAGE, dwBase + 64 * PAGE);
    Check(dwEnd == dwBase + 3 * PAGE, "reserved memory has no committed run", dwEnd);
    Protect(1, PAGE_READWRITE);

    // Two allocations side by side, both committed: a stack lies in one of them. Allocations begin
    // on 64 KiB boundaries.
    constexpr uint32_t GRANULE = 0x10000;
    uint8_t* pBoth = static_cast<uint8_t*>(VirtualAlloc(nullptr, 2 * GRANULE, MEM_RESERVE, PAGE_NOACCESS));
    if (pBoth == nullptr || !VirtualFree(pBoth, 0, MEM_RELEASE) ||
        VirtualAlloc(pBoth, GRANULE, MEM_RESERVE | MEM_COMMIT, PAGE_READWRITE) != pBoth ||
        VirtualAlloc(pBoth + GRANULE, GRANULE, MEM_RESERVE | MEM_COMMIT, PAGE_READWRITE) != pBoth + GRANULE) {
        printf("FAIL set-up: two allocations side by side\n");
        ExitProcess(2);
    }
    dwEnd = CommittedEnd(AddressOf(pBoth) + 8, AddressOf(pBoth) + 2 * GRANULE);
    Check(dwEnd == AddressOf(pBoth) + GRANULE, "committed memory of the next allocation is not the stack's", dwEnd);
}

void ImageHeaders()
{
    IMAGE_NT_HEADERS32 nt;
    const uint32_t dwExe = AddressOf(GetModuleHandleA(nullptr));
    Check(ReadImageHeaders(dwExe, nt) && nt.FileHeader.Machine == IMAGE_FILE_MACHINE_I386, "this program's headers are read");
    Check(!ReadImageHeaders(AddressOf(g_pPages), nt), "a page of other bytes has no headers");
}

} // namespace

int main()
{
    setvbuf(stdout, nullptr, _IONBF, 0);
    g_pPages = static_cast<uint8_t*>(VirtualAlloc(nullptr, 4 * PAGE, MEM_RESERVE, PAGE_NOACCESS));
    if (g_pPages == nullptr || VirtualAlloc(g_pPages, 3 * PAGE, MEM_COMMIT, PAGE_READWRITE) == nullptr) {
        printf("FAIL set-up: VirtualAlloc\n");
        return 2;
    }
    FillPattern(g_pPages, 3 * PAGE);
    ReadsOfFixedPages();
    CommittedEnds();
    ImageHeaders();
    ReadsOfAFlippingPage();
    return g_nFailed == 0 ? 0 : 1;
}
