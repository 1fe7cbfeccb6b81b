// The text of the crash box: the report itself and, when errordump.txt could not be saved in the
// game's folder, one line more that tells the player where it is, or that it could not be saved.
// Portable: it reads only what it is handed.
#pragma once

#include <cstddef>
#include <cstdint>

#include "core/ReportText.h"

constexpr size_t SAVE_PATH_SIZE = 520;   // a full path in the user's code page: MAX_PATH wide characters
constexpr size_t SAVE_NOTE_SIZE = 640;   // the extra line, with a path of up to SAVE_PATH_SIZE - 1 bytes
constexpr size_t BOX_TEXT_SIZE  = ERROR_STRING_SIZE + SAVE_NOTE_SIZE;

// Where errordump.txt was written; the error codes are the system's (as GetLastError gives them).
struct SaveOutcome {
    enum class Place : uint8_t { GAME_FOLDER, TEMP_FOLDER, NOWHERE };
    Place       place;
    uint32_t    dwFolderError;   // why the game's folder could not take it
    uint32_t    dwTempError;     // why the temp folder could not either (NOWHERE only)
    const char* pszTempFile;     // the file's full path in the temp folder (TEMP_FOLDER only), shorter than SAVE_PATH_SIZE
};

// Fills pszBoxText (BOX_TEXT_SIZE bytes) with szReport (at most ERROR_STRING_SIZE - 1 characters)
// and, unless the file is in the game's folder, the line that says where it is, after the end of
// the report's last line.
void ComposeBoxText(char* pszBoxText, const char* szReport, const SaveOutcome& saved);
