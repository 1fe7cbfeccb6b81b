// The box's text: the report alone when the file is in the current folder, else one line more.
#include <gtest/gtest.h>

#include <string>

#include "core/BoxText.h"
#include "TestBuffers.h"

namespace {

// This report ends with a line end and PARAM_DUMP_REPORT does not. Together they check that the
// note starts on a line of its own, with neither a missing line end nor a blank line before it.
constexpr const char* ENDED_REPORT = "Error: Unknown\r\n\r\nLast Opcode: 0001 in thread 'main' (0xA8B5C0)\r\n";
constexpr const char* PARAM_DUMP_REPORT = "Opcode Param Dump\r\n4 105 2488.5 -1666.75 13.25";
constexpr const char* TEMP_FILE = "C:\\users\\player\\Temp\\errordump.txt";
constexpr const char* GAME_FILE = "C:\\Games\\GTA San Andreas\\errordump.txt";
using Place = SaveOutcome::Place;

// The call gives ComposeBoxText no size, so the text and its terminator have to fit in
// BOX_TEXT_SIZE by the limits on the report, the path and the note. The block has just that size.
std::string BoxText(const char* szReport, const SaveOutcome& saved)
{
    auto pBox = DirtyBlock(BOX_TEXT_SIZE);
    ComposeBoxText(pBox.get(), szReport, saved);
    return TextIn(pBox.get(), BOX_TEXT_SIZE);
}

struct BoxCase {
    const char* szName;
    const char* szReport;
    // In order: the place, whether the current folder is another than the game's, three error
    // codes and the path. The first code belongs to the folder tried first, which is the current
    // one when the flag is true and the game's otherwise. The second is the game's folder after a
    // moved current one, and the third is the temp folder's. So { TEMP_FOLDER, true, 5, 32, 0 }
    // reads as error 5 in the current folder and error 32 in the game's.
    SaveOutcome saved;
    const char* szExpected;
};

// A save in the current folder leaves the report unchanged, even when the flag is true. The other
// places add one line without a line end after it. Codes 112 and 39 get words for a full disk, and
// the wording depends on the outcome: "(error 112, the disk is full)" when the file was saved
// somewhere, "error 112 (disk full)" when it was not. Codes print as unsigned decimals, so
// 0xFFFFFFFF gives 4294967295 and not -1.
const BoxCase BOX_CASES[] = {
    { "saved in the current folder", ENDED_REPORT, { Place::CURRENT_FOLDER, false, 0, 0, 0, nullptr },
      "Error: Unknown\r\n\r\nLast Opcode: 0001 in thread 'main' (0xA8B5C0)\r\n" },
    { "current folder, a report without a last line end", PARAM_DUMP_REPORT,
      { Place::CURRENT_FOLDER, false, 0, 0, 0, nullptr },
      "Opcode Param Dump\r\n4 105 2488.5 -1666.75 13.25" },
    { "current folder that the game moved to", ENDED_REPORT, { Place::CURRENT_FOLDER, true, 0, 0, 0, nullptr },
      "Error: Unknown\r\n\r\nLast Opcode: 0001 in thread 'main' (0xA8B5C0)\r\n" },
    { "temp folder", ENDED_REPORT, { Place::TEMP_FOLDER, false, 32, 0, 0, TEMP_FILE },
      "Error: Unknown\r\n\r\nLast Opcode: 0001 in thread 'main' (0xA8B5C0)\r\n"
      "Not saved in the game's folder (error 32): saved as C:\\users\\player\\Temp\\errordump.txt" },
    { "temp folder, the report's last line ended first", PARAM_DUMP_REPORT,
      { Place::TEMP_FOLDER, false, 5, 0, 0, TEMP_FILE },
      "Opcode Param Dump\r\n4 105 2488.5 -1666.75 13.25\r\n"
      "Not saved in the game's folder (error 5): saved as C:\\users\\player\\Temp\\errordump.txt" },
    { "the game's folder, the current one moved", ENDED_REPORT, { Place::GAME_FOLDER, true, 5, 0, 0, GAME_FILE },
      "Error: Unknown\r\n\r\nLast Opcode: 0001 in thread 'main' (0xA8B5C0)\r\n"
      "Not saved in the current folder (error 5): saved as C:\\Games\\GTA San Andreas\\errordump.txt" },
    { "temp folder, the current one moved", ENDED_REPORT, { Place::TEMP_FOLDER, true, 5, 32, 0, TEMP_FILE },
      "Error: Unknown\r\n\r\nLast Opcode: 0001 in thread 'main' (0xA8B5C0)\r\n"
      "Not saved in the current folder (error 5) nor in the game's folder (error 32): saved as "
      "C:\\users\\player\\Temp\\errordump.txt" },
    { "nowhere", ENDED_REPORT, { Place::NOWHERE, false, 32, 0, 3, nullptr },
      "Error: Unknown\r\n\r\nLast Opcode: 0001 in thread 'main' (0xA8B5C0)\r\n"
      "No errordump.txt could be written: error 32 in the game's folder, error 3 in the temp folder" },
    { "nowhere, the largest codes", PARAM_DUMP_REPORT, { Place::NOWHERE, false, 0xFFFFFFFF, 0, 0xFFFFFFFF, nullptr },
      "Opcode Param Dump\r\n4 105 2488.5 -1666.75 13.25\r\n"
      "No errordump.txt could be written: error 4294967295 in the game's folder, error 4294967295 in the temp folder" },
    { "nowhere, the current folder moved", ENDED_REPORT, { Place::NOWHERE, true, 5, 32, 3, nullptr },
      "Error: Unknown\r\n\r\nLast Opcode: 0001 in thread 'main' (0xA8B5C0)\r\n"
      "No errordump.txt could be written: error 5 in the current folder, error 32 in the game's folder, error 3 in "
      "the temp folder" },
    { "temp folder, the game's folder full", ENDED_REPORT, { Place::TEMP_FOLDER, false, 112, 0, 0, TEMP_FILE },
      "Error: Unknown\r\n\r\nLast Opcode: 0001 in thread 'main' (0xA8B5C0)\r\n"
      "Not saved in the game's folder (error 112, the disk is full): saved as C:\\users\\player\\Temp\\errordump.txt" },
    { "the game's folder, the current one's quota full", ENDED_REPORT, { Place::GAME_FOLDER, true, 39, 0, 0, GAME_FILE },
      "Error: Unknown\r\n\r\nLast Opcode: 0001 in thread 'main' (0xA8B5C0)\r\n"
      "Not saved in the current folder (error 39, the disk is full): saved as C:\\Games\\GTA San Andreas\\errordump.txt" },
    { "temp folder, the current one refuses, the game's full", ENDED_REPORT,
      { Place::TEMP_FOLDER, true, 5, 112, 0, TEMP_FILE },
      "Error: Unknown\r\n\r\nLast Opcode: 0001 in thread 'main' (0xA8B5C0)\r\n"
      "Not saved in the current folder (error 5) nor in the game's folder (error 112, the disk is full): saved as "
      "C:\\users\\player\\Temp\\errordump.txt" },
    { "nowhere, both full", ENDED_REPORT, { Place::NOWHERE, false, 112, 0, 112, nullptr },
      "Error: Unknown\r\n\r\nLast Opcode: 0001 in thread 'main' (0xA8B5C0)\r\n"
      "No errordump.txt could be written: error 112 (disk full) in the game's folder, error 112 (disk full) in the "
      "temp folder" },
    { "nowhere, the current folder moved, the game's full", ENDED_REPORT, { Place::NOWHERE, true, 32, 112, 3, nullptr },
      "Error: Unknown\r\n\r\nLast Opcode: 0001 in thread 'main' (0xA8B5C0)\r\n"
      "No errordump.txt could be written: error 32 in the current folder, error 112 (disk full) in the game's folder, "
      "error 3 in the temp folder" },
};

TEST(ComposeBoxText, TheReportAndWhereTheFileWent)
{
    // szName goes into the failure message, since many of the expected texts start with the same
    // report.
    for (const BoxCase& c : BOX_CASES)
        EXPECT_EQ(BoxText(c.szReport, c.saved), c.szExpected) << c.szName;
}

// The longest report, the longest path and the longest line still fit, and the note is whole after
// the report.
TEST(ComposeBoxText, TheLongestReportAndPathFit)
{
    // One character less than ERROR_STRING_SIZE, which leaves room for the terminator. The report
    // has no line end, so the note has to add its own two characters as well.
    const std::string sReport(ERROR_STRING_SIZE - 1, 'r');
    // The drive prefix is 3 characters, so the path has 3 + SAVE_PATH_SIZE - 4 = SAVE_PATH_SIZE -
    // 1 of them, again with one left for the terminator.
    const std::string sPath = "C:\\" + std::string(SAVE_PATH_SIZE - 4, 'p');
    EXPECT_EQ(BoxText(sReport.c_str(), { Place::TEMP_FOLDER, false, 183, 0, 0, sPath.c_str() }),
              sReport + "\r\nNot saved in the game's folder (error 183): saved as " + sPath);
    // Two folders are named here, both with ten-digit codes, the longest that a 32-bit number can
    // print.
    EXPECT_EQ(BoxText(sReport.c_str(), { Place::TEMP_FOLDER, true, 0xFFFFFFFF, 0xFFFFFFFF, 0, sPath.c_str() }),
              sReport + "\r\nNot saved in the current folder (error 4294967295) nor in the game's folder (error "
                        "4294967295): saved as " + sPath);
    // The words for a full disk take more room than large codes do: "112, the disk is full" is 21
    // characters and the one with 39 is 20, against 10 for each code above. A change to that
    // wording has to be weighed against BOX_TEXT_SIZE.
    EXPECT_EQ(BoxText(sReport.c_str(), { Place::TEMP_FOLDER, true, 112, 39, 0, sPath.c_str() }),
              sReport + "\r\nNot saved in the current folder (error 112, the disk is full) nor in the game's folder "
                        "(error 39, the disk is full): saved as " + sPath);
}

} // namespace
