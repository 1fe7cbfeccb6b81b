// A folder's path in the form that the system takes at any length, "\\?\C:\folder\" or
// "\\?\UNC\server\share\folder\", always ending in a backslash: the folders of the crash's files,
// which a game may keep deeper than MAX_PATH. Portable: a template over each build's 16-bit
// character type (wchar_t on Windows).
#pragma once

#include <cstddef>

// Writes the long form of the folder pPath (nChars characters, not terminated, with or without its
// last backslash) into pOut, nRoom characters with the terminator; returns its length, 0 when
// nChars is 0 or the long form does not fit.
template <typename Char>
size_t LongFolderPath(const Char* pPath, size_t nChars, Char* pOut, size_t nRoom)
{
    // \\server\share becomes \\?\UNC\server\share: the prefix takes the place of one backslash.
    const bool bUnc = nChars > 2 && pPath[0] == Char('\\') && pPath[1] == Char('\\');
    const char* szPrefix = bUnc ? "\\\\?\\UNC" : "\\\\?\\";
    const size_t nSkip = bUnc ? 1 : 0;
    size_t nPrefix = 0;
    while (szPrefix[nPrefix] != '\0')
        ++nPrefix;
    const bool bEnded = nChars > 0 && pPath[nChars - 1] == Char('\\');
    const size_t nLength = nPrefix + nChars - nSkip + (bEnded ? 0 : 1);
    if (nChars == 0 || nLength >= nRoom)
        return 0;
    for (size_t i = 0; i < nPrefix; ++i)
        pOut[i] = Char(szPrefix[i]);
    for (size_t i = nSkip; i < nChars; ++i)
        pOut[nPrefix + i - nSkip] = pPath[i];
    if (!bEnded)
        pOut[nLength - 1] = Char('\\');
    pOut[nLength] = Char('\0');
    return nLength;
}
