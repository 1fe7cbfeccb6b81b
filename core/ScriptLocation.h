// Where an instruction address of the script engine lies, in the terms a script author reads in the
// script editor: an offset in main.scm, in the loaded mission or in a streamed script of script.img,
// each in hex and in decimal, or none of these.
#pragma once

#include <cstddef>
#include <cstdint>

#include "host/HostContract.h"

// What the game holds that says where its scripts lie, as read at the crash.
struct ScriptMemory {
    bool           bHaveMainSize;   // MAIN_SCRIPT_LOADED could be read
    uint32_t       dwMainSize;      // bytes of main.scm's main part in the script space
    bool           bHaveStreamed;   // the streamed-scripts table could be read
    StreamedScript aStreamed[STREAMED_SCRIPT_COUNT];
};

enum class ScriptArea : uint8_t {
    MAIN_SCRIPT,   // the offset is the offset in main.scm
    MISSION,       // the offset is from the mission block's start
    STREAMED,      // the offset is from the streamed script's start
    NO_CODE,       // past main.scm's loaded main part, below the mission block: the offset is the space's
    OUTSIDE,       // none of these: a script of a script extender, or a corrupt pointer
};

struct ScriptLocation {
    ScriptArea area;
    uint32_t   dwOffset;    // 0 when OUTSIDE
    size_t     nStreamed;   // for STREAMED, the entry of the table
};

ScriptLocation ScriptLocationOf(uint32_t dwAddress, const ScriptMemory& memory);

// The entry of the loaded streamed script whose code starts at dwBase; STREAMED_SCRIPT_COUNT for none.
size_t StreamedScriptAt(uint32_t dwBase, const ScriptMemory& memory);

// "main.scm+0x1A2B (6699)", "mission+0x496 (1174, jump -1174)", "script.img 'gang'+0x10 (16)",
// "in no loaded code (script space+0x2A000, 172032)" or "outside the script space".
void ScriptLocationText(char* pszBuf, size_t nSize, uint32_t dwAddress, const ScriptMemory& memory);

// At most nMax bytes of szName between quotes, with bytes that are not printable ASCII as '?': a line
// break in a corrupt name must not break a report's lines.
void QuotedName(char* pszBuf, size_t nSize, const char* szName, size_t nMax);
