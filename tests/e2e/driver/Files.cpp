/*
 * Thin wrappers over the Win32 file calls that take a path, do one job and keep no state between
 * calls. WidePath sits under reading, deleting and both attribute checks, so those reach a long
 * path on a drive. Where a file is opened, the handle is closed before the function returns.
 */
#include "Files.h"

#include <windows.h>

#include <cstring>

std::string WindowsPath(const std::string& sPath)
{
    // "/tmp/a.txt" becomes "Z:\tmp\a.txt"; a path with no leading slash keeps whatever slashes it
    // has.
    if (sPath.empty() || sPath[0] != '/')
        return sPath;
    std::string s = "Z:" + sPath;
    for (char& c : s)
        if (c == '/')
            c = '\\';
    return s;
}

// The path for the wide calls, which take one longer than MAX_PATH with the prefix "\\?\".
std::wstring WidePath(const std::string& sPath)
{
    std::wstring ws(sPath.size(), L'\0');
    ws.resize(static_cast<size_t>(
        MultiByteToWideChar(CP_ACP, 0, sPath.data(), static_cast<int>(sPath.size()), ws.data(), static_cast<int>(ws.size()))));
    // MAX_PATH counts the terminating null, so a path of exactly that many characters is already
    // too long. Only a path with a drive letter gets the prefix.
    if (ws.size() >= MAX_PATH && ws.size() > 2 && ws[1] == L':')
        ws = L"\\\\?\\" + ws;
    return ws;
}

bool ReadWholeFile(const std::string& sPath, std::string& sContent)
{
    HANDLE hFile = CreateFileW(WidePath(sPath).c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                               OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (hFile == INVALID_HANDLE_VALUE)
        return false;
    sContent.clear();
    char buf[4096];
    DWORD dwRead;
    while (ReadFile(hFile, buf, sizeof buf, &dwRead, nullptr) && dwRead != 0)
        sContent.append(buf, dwRead);
    CloseHandle(hFile);
    return true;
}

bool WriteWholeFile(const std::string& sPath, const std::string& sContent)
{
    HANDLE hFile = CreateFileA(sPath.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (hFile == INVALID_HANDLE_VALUE)
        return false;
    DWORD dwWritten = 0;
    WriteFile(hFile, sContent.data(), static_cast<DWORD>(sContent.size()), &dwWritten, nullptr);
    CloseHandle(hFile);
    return dwWritten == sContent.size();
}

bool IsDirectory(const std::string& sPath)
{
    DWORD dwAttributes = GetFileAttributesW(WidePath(sPath).c_str());
    // INVALID_FILE_ATTRIBUTES has all its bits set, so without the first test a missing path would
    // pass as a directory.
    return dwAttributes != INVALID_FILE_ATTRIBUTES && (dwAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
}

bool Exists(const std::string& sPath)
{
    return GetFileAttributesW(WidePath(sPath).c_str()) != INVALID_FILE_ATTRIBUTES;
}

void RemoveFile(const std::string& sPath)
{
    DeleteFileW(WidePath(sPath).c_str());
}

bool DirectoryIsEmpty(const std::string& sPath)
{
    WIN32_FIND_DATAA find;
    HANDLE hFind = FindFirstFileA((sPath + "\\*").c_str(), &find);
    bool bEmpty = true;
    if (hFind != INVALID_HANDLE_VALUE) {
        do {
            // These two entries stand in an empty folder too, so finding something is not enough.
            if (strcmp(find.cFileName, ".") != 0 && strcmp(find.cFileName, "..") != 0)
                bEmpty = false;
        } while (FindNextFileA(hFind, &find));
        FindClose(hFind);
    }
    return bEmpty;
}
