/*
 * Compares the host executable's code in memory with the bytes of its file around the fault
 * address and the frames' addresses. PrepareHostCodeFile leaves an open handle that
 * TakePatchedCode uses later; without it the file counts as unreadable. TakePatchedCode first
 * collects the addresses inside the host module, then reads the file's headers, and compares
 * windows only when the file's preferred base is the base it is loaded at. The headers stay in a
 * static buffer that the section lookups point into, so it must not be refilled during the
 * comparison.
 */
#include "win/HostCodeFile.h"

#include <windows.h>

#include <cstring>

#include "core/Modules.h"
#include "core/CodeForms.h"
#include "win/CheckedRead.h"
#include "win/FileAt.h"
#include "win/NtLayout.h"
#include "win/ProcessBlock.h"

namespace {

constexpr size_t HEADER_BYTES = 4096;
constexpr size_t MAX_SECTIONS = 96;

wchar_t g_wszExePath[MAX_PATH + 1];
uint8_t g_abHeaders[HEADER_BYTES];
HANDLE g_hExecutable = INVALID_HANDLE_VALUE;

// The executable's path as the process was started with it, from its parameters block.
HANDLE OpenExecutable()
{
    uint32_t dwParameters;
    UnicodeString path;
    if (!CurrentProcessParameters(dwParameters) || !ReadStruct(dwParameters + PARAMETERS_IMAGE_PATH, path))
        return INVALID_HANDLE_VALUE;
    // wBytes counts bytes, not characters. The cap at MAX_PATH keeps the buffer's last element for
    // the terminator added below.
    const size_t nChars = path.wBytes / sizeof(wchar_t) < MAX_PATH ? path.wBytes / sizeof(wchar_t) : MAX_PATH;
    const size_t nRead = CopyReadable(path.dwBuffer, g_wszExePath, nChars * sizeof(wchar_t)) / sizeof(wchar_t);
    if (nRead == 0)
        return INVALID_HANDLE_VALUE;
    g_wszExePath[nRead] = L'\0';
    return CreateFileW(g_wszExePath, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                       OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
}

// The file's NT headers and section table inside g_abHeaders; nullptr when they do not fit.
const IMAGE_NT_HEADERS32* FileHeaders(HANDLE hFile)
{
    // A file shorter than the buffer is read whole.
    DWORD dwRead = 0;
    if (!ReadFile(hFile, g_abHeaders, sizeof g_abHeaders, &dwRead, nullptr) || dwRead < sizeof(IMAGE_NT_HEADERS32))
        return nullptr;
    const auto* pDos = reinterpret_cast<const IMAGE_DOS_HEADER*>(g_abHeaders);
    const uint32_t dwNt = static_cast<uint32_t>(pDos->e_lfanew);
    // The size test above keeps this subtraction from wrapping. With 4096 bytes read and 248 bytes
    // of headers, e_lfanew may be 3848 at most; a negative one turns into a huge unsigned value
    // and fails too.
    if (pDos->e_magic != IMAGE_DOS_SIGNATURE || dwNt > dwRead - sizeof(IMAGE_NT_HEADERS32))
        return nullptr;
    const auto* pNt = reinterpret_cast<const IMAGE_NT_HEADERS32*>(g_abHeaders + dwNt);
    const size_t nSections = pNt->FileHeader.NumberOfSections;
    // The section table follows the optional header, whose size the file states itself: with 224
    // bytes it starts at dwNt + 24 + 224.
    const size_t nTable = dwNt + offsetof(IMAGE_NT_HEADERS32, OptionalHeader) + pNt->FileHeader.SizeOfOptionalHeader;
    if (pNt->Signature != IMAGE_NT_SIGNATURE || nSections > MAX_SECTIONS ||
        nTable + nSections * sizeof(IMAGE_SECTION_HEADER) > dwRead)
        return nullptr;
    return pNt;
}

// The check's window clamped to the raw data of the section that holds its address, then both
// runs read and compared.
void CompareWindow(HANDLE hFile, const IMAGE_NT_HEADERS32& nt, const CrashSnapshot& snap, PatchCheck& check)
{
    const auto* pSections = reinterpret_cast<const IMAGE_SECTION_HEADER*>(
        reinterpret_cast<const uint8_t*>(&nt.OptionalHeader) + nt.FileHeader.SizeOfOptionalHeader);
    const uint32_t dwRva = check.dwAddress - snap.dwImageBase;
    // Stays so when no section's raw data holds the address, as in a zero-filled tail that exists
    // only in memory.
    check.state = PatchState::NO_FILE_BYTES;
    for (size_t i = 0; i < nt.FileHeader.NumberOfSections; ++i) {
        const IMAGE_SECTION_HEADER& section = pSections[i];
        // The smaller size counts, since bytes past VirtualSize are file padding: 0x1234 of 0x1400
        // raw bytes gives 0x1234. A VirtualSize of zero falls back to the raw size.
        const uint32_t dwRaw = section.Misc.VirtualSize != 0 && section.Misc.VirtualSize < section.SizeOfRawData
                                   ? section.Misc.VirtualSize : section.SizeOfRawData;
        // Unsigned on purpose: an address below the section wraps to a large value, so one test
        // covers both ends.
        if (dwRva - section.VirtualAddress >= dwRaw)
            continue;
        // Near the section's start the window begins at the section itself: an address 4 bytes in
        // gets at most 4 bytes before it.
        const uint32_t dwBefore = dwRva - section.VirtualAddress < PATCH_WINDOW_BEFORE ? dwRva - section.VirtualAddress
                                                                                      : PATCH_WINDOW_BEFORE;
        const uint32_t dwFrom = dwRva - dwBefore;
        const uint32_t dwLeft = section.VirtualAddress + dwRaw - dwFrom;
        check.dwStart = snap.dwImageBase + dwFrom;
        check.nBytes = dwLeft < PATCH_WINDOW ? dwLeft : PATCH_WINDOW;
        // A partial read of memory counts as a failure, so both buffers hold nBytes valid bytes
        // before they are compared.
        if (CopyReadable(check.dwStart, check.abMemory, check.nBytes) != check.nBytes ||
            !ReadFileAt(hFile, section.PointerToRawData + (dwFrom - section.VirtualAddress), check.abFile, check.nBytes)) {
            check.state = PatchState::UNREADABLE;
            return;
        }
        check.state = PatchState::SAME;
        if (!FindDifference(check.abMemory, check.abFile, check.nBytes, check.nFirst, check.nLast))
            return;
        check.state = PatchState::DIFFERS;
        check.jump = FindJump(check.abMemory, check.nBytes, check.dwStart, check.nFirst, check.nLast);
        // These two forms go through a pointer in memory, so the target has to be read from there
        // and may be missing.
        if (check.jump.kind == JumpKind::CALL_POINTER || check.jump.kind == JumpKind::JUMP_POINTER)
            check.jump.bHaveTarget = ReadStruct(check.jump.dwPointer, check.jump.dwTarget);
        return;
    }
}

void AddCheck(PatchedCode& patched, const ModuleEntry& host, uint32_t dwAddress, bool bFault)
{
    if (patched.nChecks == MAX_PATCH_CHECKS || dwAddress - host.dwBase >= host.dwSize)
        return;
    PatchCheck& check = patched.aChecks[patched.nChecks++];
    check.dwAddress = dwAddress;
    check.bFault = bFault;
}

} // namespace

void TakePatchedCode(CrashSnapshot& snap)
{
    PatchedCode& patched = snap.patched;
    const ModuleEntry* pHost = FindModule(snap.aModules, snap.nModules, snap.dwImageBase);
    if (pHost == nullptr || pHost->dwBase != snap.dwImageBase)
        return;
    // The fault goes in first, so that frames cannot use up its place in the bounded list.
    AddCheck(patched, *pHost, snap.registers.general.dwEip, true);
    for (size_t i = 0; i < snap.nFrames; ++i)
        AddCheck(patched, *pHost, snap.aFrames[i].dwValue, false);
    if (patched.nChecks == 0)
        return;

    patched.exeFile = ExeFile::UNREADABLE;
    HANDLE hFile = g_hExecutable;
    // FileHeaders reads from the current position, which earlier reads may have moved.
    if (hFile == INVALID_HANDLE_VALUE || SetFilePointer(hFile, 0, nullptr, FILE_BEGIN) != 0)
        return;
    const IMAGE_NT_HEADERS32* pNt = FileHeaders(hFile);
    if (pNt != nullptr) {
        patched.dwFileBase = pNt->OptionalHeader.ImageBase;
        // At another base the loader's relocations change addresses inside the code, and these
        // would show up as differences.
        patched.exeFile = patched.dwFileBase == snap.dwImageBase ? ExeFile::COMPARED : ExeFile::RELOCATED;
    }
    for (size_t i = 0; patched.exeFile == ExeFile::COMPARED && i < patched.nChecks; ++i)
        CompareWindow(hFile, *pNt, snap, patched.aChecks[i]);
}

void PrepareHostCodeFile()
{
    g_hExecutable = OpenExecutable();
}
