// The system's codes of a disk, or a quota, with no room left, which the texts name in words.
// Portable: codes only.
#pragma once

#include <cstdint>

constexpr uint32_t ERROR_DISK_FULL_CODE = 112;          // ERROR_DISK_FULL
constexpr uint32_t ERROR_HANDLE_DISK_FULL_CODE = 39;    // ERROR_HANDLE_DISK_FULL
constexpr uint32_t WIN32_RESULT_FACILITY = 0x80070000;  // an HRESULT that carries a system error code

// Either code, as GetLastError gives it or wrapped in an HRESULT (as the dump writer gives it).
constexpr bool IsDiskFull(uint32_t dwError)
{
    const uint32_t dwCode = (dwError & 0xFFFF0000u) == WIN32_RESULT_FACILITY ? dwError & 0xFFFFu : dwError;
    return dwCode == ERROR_DISK_FULL_CODE || dwCode == ERROR_HANDLE_DISK_FULL_CODE;
}
