// The extended section as it grows in its buffer, line by line, and the module+offset text that
// its parts share. Portable: writes text only.
#pragma once

#include <cstddef>
#include <cstdint>

#include "core/Snapshot.h"

constexpr size_t LINE_SIZE = 512;          // one line of the section, longer than any it writes
constexpr size_t CUT_NOTE_ROOM = 80;       // kept free for the line that says the section was cut

// The section in the caller's buffer. Only whole lines land; the first line that does not fit ends
// the section with the cut note, which always has room.
struct TextSink {
    char*  pszBuf;
    size_t nSize;
    size_t nLength;
    bool   bCut;
};

// A sink over the caller's buffer, empty.
TextSink EmptySink(char* pszBuf, size_t nSize);

void Line(TextSink& sink, const char* szFormat, ...) __attribute__((format(printf, 2, 3)));
void EmptyLine(TextSink& sink);

// "name+0x1234", "no module", or that there was no module list to look in.
void ModuleOffsetText(char* pszBuf, size_t nSize, const CrashSnapshot& snap, uint32_t dwAddress);

const char* Plural(unsigned nCount);
