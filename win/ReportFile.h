// errordump.txt, written at crash time with the native file calls: Win32's CreateFile takes the
// process heap to turn a path into a native one, and another thread may hold the heap's lock when
// the process crashes. The file goes to the current folder of the crash, opened through the handle
// that the process's parameters keep of it, with no lock taken; else to the game's folder as it was
// at load, when the game has left it since; else to the user's temp folder. Folders of up to 1000
// characters work, far beyond MAX_PATH.
#pragma once

#include "core/BoxText.h"
#include "core/DumpType.h"

// At load: the full paths of the file in the current folder (the game's) and in the temp folder.
void PrepareReportFile();

// Creates the file, replacing an older one, in the first of the three folders that takes it; says
// where it went.
SaveOutcome OpenReportFile();

// Appends szText, which stays in place until the file is closed, to the open file; nothing when no
// file could be opened. Where the folder cannot take it whole (a full disk), the file there is
// removed and every text appended so far goes to the next folder.
void AppendToReportFile(const char* szText);

// Says where the whole text went: the place that OpenReportFile said, or a later one.
SaveOutcome CloseReportFile();

// The folder of the crash's files, as a Win32 path that ends in a backslash: the report's, or, when
// none could be written, the current folder of the crash. Empty before OpenReportFile.
const wchar_t* CrashFilesFolder();

// After the crash path has closed the file: appends szText to it when its size lies between nMinSize
// and nMaxSize, so that only the file that holds this crash's text takes it, not an older report
// that could not be replaced, nor one that took it already. A text that does not fit whole is cut
// off again: the file keeps what it held.
void AppendToSavedReport(const char* szText, size_t nMinSize, size_t nMaxSize);

// Removes the file that OpenReportFile made, by its path: a report written while the player was
// asked at a freeze, withdrawn when the game moved again or the player said No. With the native
// calls, as the two below: the game's frozen thread may hold the heap's lock.
void RemoveSavedReport();

// Around a freeze's report, which stands for the report while the player is asked: an older
// errordump.txt in the current folder, which it would replace, is renamed errordump-older.txt before
// it is written, and given its name back once it is withdrawn; where the player ends the game, the
// older report stays under that name.
void SetOlderReportAside();
void PutOlderReportBack();

// The note on the dump's outcome, appended only to the file that holds this crash's text of
// nTextSize bytes and nothing more.
void AppendDumpNote(const DumpOutcome& outcome, size_t nTextSize);
