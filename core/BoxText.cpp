/*
 * Builds the crash box's text in one buffer: the report first, then at most one note chosen by
 * where the file was saved. The note's wording depends on whether the current folder was still the
 * game's folder, which decides how many error codes it names.
 */
#include "core/BoxText.h"

#include <cstring>

#include "core/TextFormat.h"

namespace {

bool EndsWithLineEnd(const char* szText)
{
    // The length is tested first, since with fewer than two characters the index would wrap below
    // zero.
    const size_t nLength = strlen(szText);
    return nLength >= 2 && szText[nLength - 2] == '\r' && szText[nLength - 1] == '\n';
}

const char* FullInLine(unsigned nError)
{
    return IsDiskFull(nError) ? ", the disk is full" : "";
}

const char* FullInList(unsigned nError)
{
    // Brackets instead of a comma, because the errors in these notes are themselves separated by
    // commas.
    return IsDiskFull(nError) ? " (disk full)" : "";
}

} // namespace

void ComposeBoxText(char* pszBoxText, const char* szReport, const SaveOutcome& saved)
{
    FormatText(pszBoxText, ERROR_STRING_SIZE, "%s", szReport);
    if (saved.place == SaveOutcome::Place::CURRENT_FOLDER)
        return;

    // The note overwrites the report's terminator. With at most ERROR_STRING_SIZE - 1 characters
    // before it, SAVE_NOTE_SIZE more bytes stay within BOX_TEXT_SIZE.
    char* pszNote = pszBoxText + strlen(pszBoxText);
    const char* szLineEnd = EndsWithLineEnd(pszBoxText) ? "" : "\r\n";
    const unsigned nFolder = saved.dwFolderError;
    const unsigned nGame = saved.dwGameError;
    const unsigned nTemp = saved.dwTempError;
    // When the folder has not moved, the current folder is the game's folder, so dwFolderError is
    // the error reported for it and dwGameError is not used.
    if (!saved.bMoved && saved.place == SaveOutcome::Place::TEMP_FOLDER)
        FormatText(pszNote, SAVE_NOTE_SIZE, "%sNot saved in the game's folder (error %u%s): saved as %s", szLineEnd,
                   nFolder, FullInLine(nFolder), saved.pszSavedFile);
    else if (saved.place == SaveOutcome::Place::GAME_FOLDER)
        FormatText(pszNote, SAVE_NOTE_SIZE, "%sNot saved in the current folder (error %u%s): saved as %s", szLineEnd,
                   nFolder, FullInLine(nFolder), saved.pszSavedFile);
    else if (saved.place == SaveOutcome::Place::TEMP_FOLDER)
        FormatText(pszNote, SAVE_NOTE_SIZE,
                   "%sNot saved in the current folder (error %u%s) nor in the game's folder (error %u%s): saved as %s",
                   szLineEnd, nFolder, FullInLine(nFolder), nGame, FullInLine(nGame), saved.pszSavedFile);
    else if (!saved.bMoved)
        FormatText(pszNote, SAVE_NOTE_SIZE,
                   "%sNo errordump.txt could be written: error %u%s in the game's folder, error %u%s in the temp folder",
                   szLineEnd, nFolder, FullInList(nFolder), nTemp, FullInList(nTemp));
    else
        FormatText(pszNote, SAVE_NOTE_SIZE,
                   "%sNo errordump.txt could be written: error %u%s in the current folder, error %u%s in the game's "
                   "folder, error %u%s in the temp folder",
                   szLineEnd, nFolder, FullInList(nFolder), nGame, FullInList(nGame), nTemp, FullInList(nTemp));
}
