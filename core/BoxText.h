// The text of the crash box: the report itself and, when errordump.txt could not be saved in the
// current folder of the crash, one line more that tells the player where it is, or that it could
// not be saved. The current folder is the game's folder unless the game changed it after load.
// Portable: it reads only what it is handed.
#pragma once

#include <cstddef>
#include <cstdint>

#include "core/DiskFull.h"
#include "core/ReportText.h"

constexpr size_t SAVE_PATH_SIZE = 2048;  // a full path in the user's code page: 1024 wide characters
constexpr size_t SAVE_NOTE_SIZE = SAVE_PATH_SIZE + 200;   // the extra line, with a path of up to SAVE_PATH_SIZE - 1 bytes
constexpr size_t BOX_TEXT_SIZE  = ERROR_STRING_SIZE + SAVE_NOTE_SIZE;

// Where errordump.txt was written: in the current folder of the crash, else in the game's folder of
// load time when the game has left it since, else in the temp folder. A folder that could not take
// the whole text (a full disk) counts as one that refused it. The error codes are the system's (as
// GetLastError gives them); a full disk is named in words.
struct SaveOutcome {
    enum class Place : uint8_t { CURRENT_FOLDER, GAME_FOLDER, TEMP_FOLDER, NOWHERE };
    Place       place;
    bool        bMoved;          // the current folder is not the game's folder of load time
    uint32_t    dwFolderError;   // why the current folder could not take it
    uint32_t    dwGameError;     // why the game's folder could not either (bMoved, TEMP_FOLDER or NOWHERE)
    uint32_t    dwTempError;     // why the temp folder could not either (NOWHERE only)
    const char* pszSavedFile;    // the file's full path (GAME_FOLDER, TEMP_FOLDER), shorter than SAVE_PATH_SIZE
};

// Fills pszBoxText (BOX_TEXT_SIZE bytes) with szReport (at most ERROR_STRING_SIZE - 1 characters)
// and, unless the file is in the current folder, the line that says where it is, after the end of
// the report's last line.
void ComposeBoxText(char* pszBoxText, const char* szReport, const SaveOutcome& saved);
