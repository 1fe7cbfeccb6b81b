#include "Files.h"

#include <windows.h>

#include <cstring>

std::string WindowsPath(const std::string& sPath)
{
    if (sPath.empty() || sPath[0] != '/')
        return sPath;
    std::string s = "Z:" + sPath;
    for (char& c : s)
        if (c == '/')
            c = '\\';
    return s;
}

bool ReadWholeFile(const std::string& sPath, std::string& sContent)
{
    HANDLE hFile = CreateFileA(sPath.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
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
    DWORD dwAttributes = GetFileAttributesA(sPath.c_str());
    return dwAttributes != INVALID_FILE_ATTRIBUTES && (dwAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
}

bool Exists(const std::string& sPath)
{
    return GetFileAttributesA(sPath.c_str()) != INVALID_FILE_ATTRIBUTES;
}

bool DirectoryIsEmpty(const std::string& sPath)
{
    WIN32_FIND_DATAA find;
    HANDLE hFind = FindFirstFileA((sPath + "\\*").c_str(), &find);
    bool bEmpty = true;
    if (hFind != INVALID_HANDLE_VALUE) {
        do {
            if (strcmp(find.cFileName, ".") != 0 && strcmp(find.cFileName, "..") != 0)
                bEmpty = false;
        } while (FindNextFileA(hFind, &find));
        FindClose(hFind);
    }
    return bEmpty;
}
