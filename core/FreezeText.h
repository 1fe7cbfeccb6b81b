// The text of a freeze: the report's error line, the question box and the section's freeze part.
// Portable: writes text from FreezeFacts.
#pragma once

#include <cstddef>

#include "core/FreezeFacts.h"
#include "core/SectionText.h"

constexpr const char* FREEZE_BOX_TITLE = "The game froze";
constexpr size_t FREEZE_BOX_SIZE = 2048;

// Where the game stands, in one sentence: the loop's thread and its first and last command, or the
// function the main thread hangs in.
void FreezeErrorText(char* pszBuf, size_t nSize, const FreezeFacts& facts);

// The question: end the game and save the report, or keep waiting. The same text however long
// the game stood when the box came: at least FREEZE_MS.
void ComposeFreezeBox(char* pszBuf, size_t nSize, const FreezeFacts& facts);

// The section's culprit of a script loop: the thread and where it loops, with the advice; false,
// and nothing written, for a game hung elsewhere, whose culprit is the module that EIP lies in.
bool ComposeFreezeCulprit(TextSink& sink, const FreezeFacts& facts);

// The section's part: how long the game stood, and the loop's commands one a line with their
// locations, or the main thread's place.
void ComposeFreezePart(TextSink& sink, const FreezeFacts& facts);
