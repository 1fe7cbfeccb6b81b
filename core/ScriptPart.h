// The script part of the extended section: the command history, the last command's thread with its
// gosub stack and variables, and every running script, each address with its script location.
// Portable: writes text from the plain data of a ScriptSnapshot.
#pragma once

#include "core/ScriptSnapshot.h"
#include "core/SectionText.h"
#include "core/Snapshot.h"

// Writes the part, its first line empty, when the game's build is the expected one, whoever holds
// the script site; for any other build, one line that says the part was skipped and why. No line
// is longer than 200 characters.
void ComposeScriptPart(TextSink& sink, const ScriptSnapshot& script, GameBuild build);
