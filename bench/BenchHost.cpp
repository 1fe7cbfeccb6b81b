// The host's memory in this program's image: site, counter, script code and thread records.
#include "bench/BenchHost.h"

#include <windows.h>

#include <cstdio>
#include <cstring>
#include <initializer_list>

namespace {

// The range is half-open and spans 0x60000 bytes. The counter, the script code and the thread
// records lie inside it, so one protection change in PrepareBenchHost makes them writable for the
// plain stores further down.
constexpr uint32_t HOST_DATA_BEGIN = 0x00A40000; // counter, parameter slots, script code, threads
constexpr uint32_t HOST_DATA_END   = 0x00AA0000;
constexpr int SITE_TAIL_SIZE = 6;                 // room for mov edx, imm32; ret

// MEM_IMAGE rules out heap blocks and ordinary mappings that happen to occupy the address. A
// failed query counts as no.
bool IsImageMemory(uint32_t dwAddress)
{
    MEMORY_BASIC_INFORMATION info;
    if (VirtualQuery(HostAddress(dwAddress), &info, sizeof info) != sizeof info)
        return false;
    return info.State == MEM_COMMIT && info.Type == MEM_IMAGE;
}

// Writes host code with the page made writable for the write and put back after it.
void WriteHostCode(uint32_t dwAddress, const uint8_t* pbyCode, size_t nSize)
{
    DWORD dwProtect;
    // dwProtect receives the old protection, which the second VirtualProtect call puts back.
    // Failure ends the process, so callers get no result to check.
    if (!VirtualProtect(HostAddress(dwAddress), nSize, PAGE_EXECUTE_READWRITE, &dwProtect)) {
        printf("bench host: cannot write code at 0x%08X\n", static_cast<unsigned>(dwAddress));
        ExitProcess(3);
    }
    memcpy(HostAddress(dwAddress), pbyCode, nSize);
    VirtualProtect(HostAddress(dwAddress), nSize, dwProtect, &dwProtect);
    // The processor may still hold the old instructions, so changed code is flushed before it can
    // be run.
    FlushInstructionCache(GetCurrentProcess(), HostAddress(dwAddress), nSize);
}

// T must match the width of the value at the address: the foreground flag is one byte, the other
// loop globals are four.
template <typename T>
T& HostValue(uint32_t dwAddress)
{
    return *static_cast<T*>(HostAddress(dwAddress));
}

} // namespace

void* HostAddress(uint32_t dwAddress)
{
    return reinterpret_cast<void*>(static_cast<uintptr_t>(dwAddress));
}

bool PrepareBenchHost()
{
    // The end is exclusive, so the probe takes its last byte, 0x00A9FFFF.
    for (uint32_t dwAddress : { SCRIPT_COMMAND_SITE, HOST_DATA_BEGIN, HOST_DATA_END - 1,
                                CAMERA_CRASH_SITE, BUILD_WORD }) {
        if (!IsImageMemory(dwAddress)) {
            printf("bench host: 0x%08X is not committed image memory\n",
                   static_cast<unsigned>(dwAddress));
            return false;
        }
    }
    DWORD dwProtect;
    // This call fails if a page between the two probed ends is not committed.
    if (!VirtualProtect(HostAddress(HOST_DATA_BEGIN), HOST_DATA_END - HOST_DATA_BEGIN,
                        PAGE_READWRITE, &dwProtect)) {
        printf("bench host: cannot make the host's data writable\n");
        return false;
    }
    // A host's code page: executable and read-only, as the plugin finds it.
    if (!VirtualProtect(HostAddress(SCRIPT_COMMAND_SITE), SITE_PATCH_SIZE + SITE_TAIL_SIZE,
                        PAGE_EXECUTE_READ, &dwProtect)) {
        printf("bench host: cannot make the site executable\n");
        return false;
    }
    // WriteHostCode restores the protection it finds, so the site stays execute-read after these
    // writes.
    WriteSite(ORIGINAL_SITE_BYTES);
    WriteSiteTail();
    // The build the plugin is made for: its script part and its names of the game's functions.
    const uint32_t dwBuild = BUILD_VALUE_V10_US;
    WriteHostCode(BUILD_WORD, reinterpret_cast<const uint8_t*>(&dwBuild), sizeof dwBuild);
    return true;
}

bool OpenGameWindow()
{
    DWORD dwProtect;
    // These pages stay writable, because RunGamePass increments the frame counter with a plain
    // store.
    for (uint32_t dwAddress : { FRAME_COUNTER, GAME_STATE, GAME_FOREGROUND, GAME_WINDOW })
        if (!VirtualProtect(HostAddress(dwAddress), 4, PAGE_READWRITE, &dwProtect))
            return false;
    WNDCLASSA windowClass = {};
    windowClass.lpfnWndProc = DefWindowProcA;
    windowClass.hInstance = GetModuleHandleA(nullptr);
    windowClass.lpszClassName = "ScmcrashBenchGame";
    // Registering the same class name twice fails, so a second call in one process returns false
    // and stores a zero window.
    const HWND hWindow = RegisterClassA(&windowClass) != 0
                             ? CreateWindowA("ScmcrashBenchGame", "GTA: San Andreas", WS_POPUP | WS_VISIBLE, 0, 0, 64, 48,
                                             nullptr, nullptr, windowClass.hInstance, nullptr)
                             : nullptr;
    HostValue<uint32_t>(GAME_WINDOW) = static_cast<uint32_t>(reinterpret_cast<uintptr_t>(hWindow));
    HostValue<uint32_t>(FRAME_COUNTER) = 0;
    HostValue<int32_t>(GAME_STATE) = IN_GAME;
    HostValue<uint8_t>(GAME_FOREGROUND) = 1;
    return hWindow != nullptr;
}

void RunGamePass()
{
    MSG msg;
    // A null window takes messages for the calling thread's windows, so this must run on the
    // thread that called OpenGameWindow. An empty queue does not block, and the frame still
    // counts.
    while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE))
        DispatchMessageA(&msg);
    ++HostValue<uint32_t>(FRAME_COUNTER);
}

void WriteSite(const uint8_t* pbySite)
{
    WriteHostCode(SCRIPT_COMMAND_SITE, pbySite, SITE_PATCH_SIZE);
}

void WriteSiteTail()
{
    const uint8_t byRet = 0xC3;
    // One byte at 0x00469FB7 is enough: whatever a longer marker tail left behind it is not
    // reached.
    WriteHostCode(SCRIPT_COMMAND_SITE + SITE_PATCH_SIZE, &byRet, 1);
}

void WriteSiteTailMarker(uint32_t dwMarker)
{
    uint8_t abyTail[SITE_TAIL_SIZE] = { 0xBA, 0, 0, 0, 0, 0xC3 };
    // The marker is stored little-endian: 0x11223344 gives BA 44 33 22 11 C3.
    memcpy(abyTail + 1, &dwMarker, 4);
    WriteHostCode(SCRIPT_COMMAND_SITE + SITE_PATCH_SIZE, abyTail, sizeof abyTail);
}

void WriteCameraCrashSite()
{
    // The load is the first instruction, so the fault address is the site's own address.
    const uint8_t abyCode[] = { 0x8B, 0x00, 0xC3 };
    WriteHostCode(CAMERA_CRASH_SITE, abyCode, sizeof abyCode);
}

// Needs PrepareBenchHost first, and both addresses inside the writable data. Threads given the
// same dwInstruction share one opcode word.
void SetScriptThread(uint32_t dwThread, const uint8_t* pbyName, uint8_t byAfterName,
                     uint32_t dwInstruction, uint16_t wOpcode)
{
    uint8_t* pbyThread = static_cast<uint8_t*>(HostAddress(dwThread));
    memcpy(pbyThread + THREAD_NAME_OFFSET, pbyName, 8);
    // This byte sits directly after the name, so a copy that runs past eight bytes picks it up.
    pbyThread[THREAD_NAME_OFFSET + 8] = byAfterName;
    memcpy(pbyThread + THREAD_IP_OFFSET, &dwInstruction, 4);
    memcpy(HostAddress(dwInstruction), &wOpcode, 2);
}

// The count wraps at 65536: from 0, 4,000,000 commands leave 2304, so comparisons must be made in
// 16 bits.
uint16_t& CommandCounter()
{
    return *static_cast<uint16_t*>(HostAddress(COMMAND_COUNTER));
}

uint16_t CounterNeighbour(int nSide)
{
    // For -1 the unsigned sum wraps to the intended 0x00A447F2; 0 would read the counter itself.
    return *static_cast<const uint16_t*>(HostAddress(COMMAND_COUNTER + 2 * nSide));
}

void SetCounterNeighbours(uint16_t wBelow, uint16_t wAbove)
{
    *static_cast<uint16_t*>(HostAddress(COMMAND_COUNTER - 2)) = wBelow;
    *static_cast<uint16_t*>(HostAddress(COMMAND_COUNTER + 2)) = wAbove;
}

CommandRecord ExpectedRecord(uint32_t dwThread)
{
    const uint8_t* pbyThread = static_cast<const uint8_t*>(HostAddress(dwThread));
    // Zeroing supplies the padding that SameRecord compares: the bytes 'a', 'b', 'c', 0, 1, 1, 1,
    // 1 must give "abc" and five zeros.
    CommandRecord record = {};
    record.dwThread = dwThread;
    uint32_t dwInstruction;
    memcpy(&dwInstruction, pbyThread + THREAD_IP_OFFSET, 4);
    memcpy(&record.wOpcode, HostAddress(dwInstruction), 2);
    // The bounded copy of 8: bytes up to the first NUL, NUL after it.
    for (int i = 0; i < 8 && pbyThread[THREAD_NAME_OFFSET + i] != 0; ++i)
        record.abyName[i] = pbyThread[THREAD_NAME_OFFSET + i];
    return record;
}

RingEntry ExpectedRingEntry(uint32_t dwThread)
{
    RingEntry entry = {};
    entry.dwThread = dwThread;
    memcpy(&entry.dwInstruction, static_cast<const uint8_t*>(HostAddress(dwThread)) + THREAD_IP_OFFSET, 4);
    // Two bytes go into the low half of a zeroed field, so opcode 0x0A1B becomes 0x00000A1B.
    memcpy(&entry.dwOpcode, HostAddress(entry.dwInstruction), 2);
    return entry;
}

CommandRecord ReadRecord(const void* pRecord)
{
    const uint8_t* pbyRecord = static_cast<const uint8_t*>(pRecord);
    CommandRecord record;
    // Copying by field reads exactly 14 bytes and needs no alignment, whereas the padded struct is
    // larger.
    memcpy(&record.dwThread, pbyRecord, 4);
    memcpy(&record.wOpcode, pbyRecord + 4, 2);
    memcpy(record.abyName, pbyRecord + 6, 8);
    return record;
}

bool SameRecord(const CommandRecord& a, const CommandRecord& b)
{
    // Fields are compared one by one because the struct's trailing padding is not set by
    // ReadRecord.
    return a.dwThread == b.dwThread && a.wOpcode == b.wOpcode
        && memcmp(a.abyName, b.abyName, 8) == 0;
}
