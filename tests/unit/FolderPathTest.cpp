// The long form of a folder's path: a drive, a UNC share, with and without the last backslash,
// and paths that do not fit.
#include <gtest/gtest.h>

#include <string>

#include "core/FolderPath.h"

namespace {

// The long form as a string; "(none)" when LongFolderPath refuses.
std::u16string LongForm(const std::u16string& sPath, size_t nRoom = 64)
{
    std::u16string sOut(nRoom, u'#');
    const size_t nLength = LongFolderPath(sPath.data(), sPath.size(), sOut.data(), nRoom);
    if (nLength == 0)
        return u"(none)";
    EXPECT_EQ(sOut[nLength], u'\0');
    return sOut.substr(0, nLength);
}

struct FolderCase {
    const char* szName;
    std::u16string sPath;
    size_t nRoom;
    std::u16string sExpected;
};

const FolderCase FOLDER_CASES[] = {
    { "drive", u"C:\\Games\\GTA San Andreas", 64, u"\\\\?\\C:\\Games\\GTA San Andreas\\" },
    { "drive, with the last backslash", u"C:\\Games\\", 64, u"\\\\?\\C:\\Games\\" },
    { "a drive's root", u"C:\\", 64, u"\\\\?\\C:\\" },
    { "UNC share", u"\\\\server\\share\\GTA", 64, u"\\\\?\\UNC\\server\\share\\GTA\\" },
    { "UNC share, with the last backslash", u"\\\\server\\share\\", 64, u"\\\\?\\UNC\\server\\share\\" },
    // "\\?\C:\ab\" is 10 characters: with the terminator, 11; "\\?\UNC\s\t\" is 12.
    { "exactly the room", u"C:\\ab", 11, u"\\\\?\\C:\\ab\\" },
    { "one character short of the room", u"C:\\ab", 10, u"(none)" },
    { "UNC, one character short", u"\\\\s\\t", 12, u"(none)" },
    { "UNC, exactly the room", u"\\\\s\\t", 13, u"\\\\?\\UNC\\s\\t\\" },
    { "empty", u"", 64, u"(none)" },
};

TEST(LongFolderPath, PrefixAndLastBackslash)
{
    for (const FolderCase& c : FOLDER_CASES)
        EXPECT_EQ(LongForm(c.sPath, c.nRoom), c.sExpected) << c.szName;
}

// A folder far longer than MAX_PATH keeps every character.
TEST(LongFolderPath, LongerThanMaxPath)
{
    const std::u16string sDeep = u"D:\\" + std::u16string(900, u'f');
    EXPECT_EQ(LongForm(sDeep, 1000), u"\\\\?\\" + sDeep + u"\\");
}

} // namespace
