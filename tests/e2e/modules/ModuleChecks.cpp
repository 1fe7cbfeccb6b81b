/*
 * Prints a test program's verdict lines, counts its failures for the exit code, and makes and
 * removes its scratch folder. BeginChecks comes first, since the module's name it stores goes into
 * the printed lines and the folder's name.
 */
#include "ModuleChecks.h"

#include <windows.h>

#include <cstdio>

namespace {

constexpr int MAX_FOLDER_DEPTH = 8;   // the scratch folders are shallow; deeper ones stay

const char* g_szModule = "";
int g_nFailed = 0;

// A missing folder is passed over silently. A directory met at depth 8 goes to DeleteFileW, which
// fails on it, so its parents stay too.
void RemoveTree(const std::wstring& sFolder, int nDepth)
{
    WIN32_FIND_DATAW found;
    HANDLE hFind = FindFirstFileW((sFolder + L"\\*").c_str(), &found);
    if (hFind != INVALID_HANDLE_VALUE) {
        do {
            const std::wstring sName = found.cFileName;
            if (sName == L"." || sName == L"..")
                continue;
            const std::wstring sPath = sFolder + L"\\" + sName;
            if ((found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0 && nDepth < MAX_FOLDER_DEPTH)
                RemoveTree(sPath, nDepth + 1);
            else
                DeleteFileW(sPath.c_str());
        } while (FindNextFileW(hFind, &found));
        // Closed first, since an open search can keep the folder from being removed.
        FindClose(hFind);
    }
    RemoveDirectoryW(sFolder.c_str());
}

} // namespace

void BeginChecks(const char* szModule)
{
    // Unbuffered, so lines already printed survive a crash or ExitProcess.
    setvbuf(stdout, nullptr, _IONBF, 0);
    g_szModule = szModule;
}

void Check(bool bOk, const char* szCase, const char* szWhat, uint32_t dwGot)
{
    if (bOk)
        printf("PASS %s: %s: %s\n", g_szModule, szCase, szWhat);
    else
        printf("FAIL %s: %s: %s (got %u = 0x%X)\n", g_szModule, szCase, szWhat, dwGot, dwGot);
    g_nFailed += bOk ? 0 : 1;
}

void Require(bool bOk, const char* szWhat)
{
    if (bOk)
        return;
    // GetLastError is evaluated before printf runs, which could change it.
    printf("FAIL %s: set-up: %s (error %lu)\n", g_szModule, szWhat, GetLastError());
    ExitProcess(2);
}

int EndChecks()
{
    return g_nFailed == 0 ? 0 : 1;
}

std::wstring MakeScratchFolder()
{
    wchar_t wszTemp[MAX_PATH + 1];
    const DWORD nChars = GetTempPathW(MAX_PATH + 1, wszTemp);
    Require(nChars != 0 && nChars <= MAX_PATH, "the temp folder");
    const std::string sModule = g_szModule;
    const std::wstring sFolder = std::wstring(wszTemp) + L"scmcrash-" + std::wstring(sModule.begin(), sModule.end()) +
                                 L"-" + std::to_wstring(GetCurrentProcessId());
    // A process id can recur, and a folder left under it would make CreateDirectoryW fail.
    RemoveTree(sFolder, 0);
    Require(CreateDirectoryW(sFolder.c_str(), nullptr) != 0, "a scratch folder");
    return sFolder;
}

void RemoveScratchFolder(const std::wstring& sFolder)
{
    RemoveTree(sFolder, 0);
}
