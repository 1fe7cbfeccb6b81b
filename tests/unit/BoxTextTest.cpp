// The box's text: the report alone when the file is in the game's folder, else one line more.
#include <gtest/gtest.h>

#include <string>

#include "core/BoxText.h"
#include "TestBuffers.h"

namespace {

constexpr const char* ENDED_REPORT = "Error: Unknown\r\n\r\nLast Opcode: 0001 in thread 'main' (0xA8B5C0)\r\n";
constexpr const char* DUMP_REPORT = "Opcode Param Dump\r\n4 105 2488.5 -1666.75 13.25";
constexpr const char* TEMP_FILE = "C:\\users\\player\\Temp\\errordump.txt";

std::string BoxText(const char* szReport, const SaveOutcome& saved)
{
    auto pBox = DirtyBlock(BOX_TEXT_SIZE);
    ComposeBoxText(pBox.get(), szReport, saved);
    return TextIn(pBox.get(), BOX_TEXT_SIZE);
}

struct BoxCase {
    const char* szName;
    const char* szReport;
    SaveOutcome saved;
    const char* szExpected;
};

const BoxCase BOX_CASES[] = {
    { "saved in the game's folder", ENDED_REPORT, { SaveOutcome::Place::GAME_FOLDER, 0, 0, nullptr },
      "Error: Unknown\r\n\r\nLast Opcode: 0001 in thread 'main' (0xA8B5C0)\r\n" },
    { "game's folder, a report without a last line end", DUMP_REPORT,
      { SaveOutcome::Place::GAME_FOLDER, 0, 0, nullptr },
      "Opcode Param Dump\r\n4 105 2488.5 -1666.75 13.25" },
    { "temp folder", ENDED_REPORT, { SaveOutcome::Place::TEMP_FOLDER, 32, 0, TEMP_FILE },
      "Error: Unknown\r\n\r\nLast Opcode: 0001 in thread 'main' (0xA8B5C0)\r\n"
      "Not saved in the game's folder (error 32): saved as C:\\users\\player\\Temp\\errordump.txt" },
    { "temp folder, the report's last line ended first", DUMP_REPORT,
      { SaveOutcome::Place::TEMP_FOLDER, 5, 0, TEMP_FILE },
      "Opcode Param Dump\r\n4 105 2488.5 -1666.75 13.25\r\n"
      "Not saved in the game's folder (error 5): saved as C:\\users\\player\\Temp\\errordump.txt" },
    { "nowhere", ENDED_REPORT, { SaveOutcome::Place::NOWHERE, 32, 3, nullptr },
      "Error: Unknown\r\n\r\nLast Opcode: 0001 in thread 'main' (0xA8B5C0)\r\n"
      "No errordump.txt could be written: error 32 in the game's folder, error 3 in the temp folder" },
    { "nowhere, the largest codes", DUMP_REPORT, { SaveOutcome::Place::NOWHERE, 0xFFFFFFFF, 0xFFFFFFFF, nullptr },
      "Opcode Param Dump\r\n4 105 2488.5 -1666.75 13.25\r\n"
      "No errordump.txt could be written: error 4294967295 in the game's folder, error 4294967295 in the temp folder" },
};

TEST(ComposeBoxText, TheReportAndWhereTheFileWent)
{
    for (const BoxCase& c : BOX_CASES)
        EXPECT_EQ(BoxText(c.szReport, c.saved), c.szExpected) << c.szName;
}

// The longest report and the longest path still fit, and the note is whole after the report.
TEST(ComposeBoxText, TheLongestReportAndPathFit)
{
    const std::string sReport(ERROR_STRING_SIZE - 1, 'r');
    const std::string sPath = "C:\\" + std::string(SAVE_PATH_SIZE - 4, 'p');
    const std::string sText = BoxText(sReport.c_str(), { SaveOutcome::Place::TEMP_FOLDER, 183, 0, sPath.c_str() });
    EXPECT_EQ(sText, sReport + "\r\nNot saved in the game's folder (error 183): saved as " + sPath);
}

} // namespace
