// What every part of the host double shares: the game's addresses, access to the memory at them,
// the PASS and FAIL lines of its checks, and the facts of the loaded plugin's image.
#pragma once

#include <windows.h>

#include <cstddef>
#include <cstdint>
#include <string>

#include "MachineCode.h"

// The game's addresses, written out here as the game has them.
constexpr uint32_t SCRIPT_COMMAND_SITE = 0x00469FB0;
constexpr uint32_t SCRIPT_PROCESS      = 0x00469F00;   // runs a thread's commands; the site lies in it
constexpr uint32_t SCRIPT_ONE_COMMAND  = 0x00469EB0;   // runs one command, with its own increment
constexpr uint32_t HANDLER_TABLE       = 0x008A6168;
// The two routines' references to the handler table, in their calls of a command's handler.
constexpr uint32_t PROCESS_HANDLER_REF = 0x00469FEE;
constexpr uint32_t ONE_COMMAND_HANDLER_REF = 0x00469EF0;
constexpr uint32_t SCRIPT_PARAMS       = 0x00A43C78;
constexpr uint32_t COMMAND_COUNTER     = 0x00A447F4;
constexpr uint32_t CAMERA_OBJECT       = 0x00B6F980;
constexpr uint32_t SCRIPT_CODE         = 0x00A49960;   // the threads' instructions
constexpr uint32_t THREAD_INTRO        = 0x00A8B5F0;   // record 2 of the thread array (records of 0xE0 bytes)
constexpr uint32_t THREAD_OTHER        = 0x00A8B6D0;   // record 3
constexpr uint32_t MODEL_INFO_400      = 0x00A9B708;   // entry 400 of the model-information table
// The word of the executable that tells the builds apart, and the values of two builds there.
constexpr uint32_t BUILD_WORD          = 0x008A4004;
constexpr uint32_t BUILD_VALUE_V10_US  = 0x008339CA;
constexpr uint32_t STEAM_BUILD_WORD    = 0x00913000;
constexpr uint32_t STEAM_BUILD_VALUE   = 0x008A5B0C;

// Pages of game data that the double writes: parameter slots, counter, script code, threads.
constexpr uint32_t HOST_DATA_BEGIN = 0x00A43000;
constexpr uint32_t HOST_DATA_END   = 0x00A91000;
constexpr CrashStack CRASH_STACK   = { 0x00C00000, 0x00F00000 };
constexpr uint32_t CRASH_DLL_BASE  = 0x30000000;   // the crash DLL's preferred base, kept free here

constexpr uint8_t ORIGINAL_SITE_BYTES[7] = { 0x66, 0xFF, 0x05, 0xF4, 0x47, 0xA4, 0x00 };   // inc word [COMMAND_COUNTER]
constexpr uint32_t SITE_PROTECTION = PAGE_EXECUTE_READ;
constexpr uint32_t EFLAGS_PLAIN    = 0x00000202;
constexpr uint32_t EFLAGS_OVERFLOW = 0x00000A02;
constexpr DWORD EXIT_SETUP_FAILED  = 2;

extern const char* g_szPluginPath;
extern HMODULE g_hPlugin;
extern volatile uint32_t g_dwEspAtSiteReturn;   // written by the site's code at +7

template <typename T>
T& At(uint32_t dwAddress)
{
    return *reinterpret_cast<T*>(static_cast<uintptr_t>(dwAddress));
}

void Check(bool bOk, const std::string& sWhat, const std::string& sDetail = "");
std::string Hex(uint32_t dwValue, int nDigits = 8);
std::string BytesAt(uint32_t dwAddress, size_t nCount);
[[noreturn]] void SetupFailed(const char* szWhat);

// Code at a game address: writable for the write, then executable and read-only as code is.
void WriteCode(uint32_t dwAddress, const void* pBytes, size_t nSize, DWORD dwProtection = SITE_PROTECTION);

// The game's data pages and crash stack made writable, its routine put at the site, and the
// word of v1.0 US where the builds are told apart.
void PrepareHostMemory();

// A 32-bit word of the game's image, written as the build's executable holds it.
void WriteImageWord(uint32_t dwAddress, uint32_t dwValue);

const IMAGE_NT_HEADERS32& NtHeaders(const void* pImage);
bool InPlugin(uint32_t dwAddress);
DWORD ProtectionAt(uint32_t dwAddress);
LPTOP_LEVEL_EXCEPTION_FILTER CurrentFilter();
