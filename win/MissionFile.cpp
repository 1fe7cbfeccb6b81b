/*
 * Takes a snapshot whose script has mission places, looks up the mission's entry in main.scm and
 * appends the composed places to the saved report. The whole file is read into pages of its own,
 * searched together with a copy of the mission block from the game's memory, and released before
 * any text is composed. A failed read still yields text, from the state, size and error gathered
 * so far. The text and block buffers are static, so one call at a time may use them.
 */
#include "win/MissionFile.h"

#include <windows.h>

#include <cstring>
#include <cwchar>

#include "core/MissionFile.h"
#include "win/CheckedRead.h"
#include "win/ReportFile.h"

namespace {

constexpr size_t MISSION_TEXT_SIZE = 16 * 1024;   // the part: a heading, a line per mission place
constexpr wchar_t MAIN_SCM_PATH[] = L"data\\script\\main.scm";

char g_szText[MISSION_TEXT_SIZE];
uint8_t g_abBlock[MISSION_BLOCK_SIZE];

// The game's folder, from the executable's path, with the file's path inside it; false when it
// does not fit.
bool MainScmPath(wchar_t* pwszPath, size_t nChars)
{
    const DWORD nLength = GetModuleFileNameW(nullptr, pwszPath, static_cast<DWORD>(nChars));
    // A result of 0 is a failure, and one equal to nChars is a path cut short; neither is used.
    wchar_t* pwszName = nLength != 0 && nLength < nChars ? wcsrchr(pwszPath, L'\\') : nullptr;
    // Using >= leaves room for the terminator: with 260 characters and the 20 of MAIN_SCM_PATH,
    // the folder may take 239 with its backslash.
    if (pwszName == nullptr || static_cast<size_t>(pwszName + 1 - pwszPath) + wcslen(MAIN_SCM_PATH) >= nChars)
        return false;
    wcscpy(pwszName + 1, MAIN_SCM_PATH);
    return true;
}

// Reads the whole file into memory of its own, once; nullptr with the reason when it cannot.
uint8_t* ReadMainScm(HANDLE hFile, MissionFileState& state, uint32_t& dwSize, uint32_t& dwError)
{
    LARGE_INTEGER size;
    if (!GetFileSizeEx(hFile, &size)) {
        dwError = GetLastError();
        return nullptr;
    }
    if (size.QuadPart > MAX_MAIN_SCM_BYTES) {
        state = MissionFileState::TOO_LARGE;
        // A size beyond 32 bits is capped: 5 GB is passed on as 4294967295.
        dwSize = size.QuadPart > UINT32_MAX ? UINT32_MAX : static_cast<uint32_t>(size.QuadPart);
        return nullptr;
    }
    dwSize = static_cast<uint32_t>(size.QuadPart);
    // The extra byte keeps the request above zero for an empty file, as VirtualAlloc refuses a
    // size of 0.
    auto* pbFile = static_cast<uint8_t*>(VirtualAlloc(nullptr, dwSize + 1, MEM_RESERVE | MEM_COMMIT, PAGE_READWRITE));
    DWORD dwRead = 0;
    if (pbFile == nullptr || !ReadFile(hFile, pbFile, dwSize, &dwRead, nullptr) || dwRead != dwSize) {
        dwError = GetLastError();
        if (pbFile != nullptr)
            VirtualFree(pbFile, 0, MEM_RELEASE);
        return nullptr;
    }
    state = MissionFileState::READ;
    return pbFile;
}

} // namespace

void AppendMissionPlaces(const CrashSnapshot& snap, const char* szText)
{
    if (snap.host.build != GameBuild::V10_US || !HasMissionPlaces(snap.script))
        return;
    MissionFileState state = MissionFileState::NOT_READ;
    uint32_t dwSize = 0, dwError = ERROR_FILE_NOT_FOUND;
    // Stays at the table's size, one past its last index, when the file was not read.
    size_t iEntry = MISSION_TABLE_SIZE;
    wchar_t wszPath[MAX_PATH];
    HANDLE hFile = MainScmPath(wszPath, MAX_PATH)
                       ? CreateFileW(wszPath, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                                     FILE_ATTRIBUTE_NORMAL, nullptr)
                       : INVALID_HANDLE_VALUE;
    if (hFile == INVALID_HANDLE_VALUE) {
        dwError = GetLastError();
    } else {
        if (uint8_t* pbFile = ReadMainScm(hFile, state, dwSize, dwError)) {
            // nBlock may be less than the whole block, so the search gets the count actually
            // copied.
            const size_t nBlock = CopyReadable(MISSION_BLOCK, g_abBlock, sizeof g_abBlock);
            iEntry = FindMissionEntry(snap.script, pbFile, dwSize, g_abBlock, nBlock);
            VirtualFree(pbFile, 0, MEM_RELEASE);
        }
        CloseHandle(hFile);
    }
    TextSink sink = EmptySink(g_szText, sizeof g_szText);
    ComposeMissionPlaces(sink, snap.script, state, dwSize, dwError, iEntry);
    // Only to the file of this crash's text, after the dump's note.
    AppendToSavedReport(g_szText, strlen(szText), SIZE_MAX);
}
