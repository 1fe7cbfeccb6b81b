// errordump.txt, written at crash time with the native file calls on paths made at load time:
// Win32's CreateFile takes the process heap to turn a path into a native one, and another thread
// may hold the heap's lock when the process crashes.
#pragma once

#include "core/BoxText.h"

// At load: the file's full path in the current folder (the game's) and in the user's temp folder.
void PrepareReportFile();

// Creates the file, replacing an older one, in the game's folder or, when that fails, in the temp
// folder; says where it went.
SaveOutcome OpenReportFile();

// Appends the text to the open file; nothing when no file could be opened.
void AppendToReportFile(const char* szText);

void CloseReportFile();

// The file that OpenReportFile created, as a Win32 path; empty when it created none.
const wchar_t* ReportFilePath();

// After the crash path has closed the file: appends szText to it when its size lies between nMinSize
// and nMaxSize, so that only the file that holds this crash's text takes it, not an older report
// that could not be replaced, nor one that took it already.
void AppendToSavedReport(const char* szText, size_t nMinSize, size_t nMaxSize);
