// The running mission found again in main.scm: the game keeps no mission number, so the mission
// block is compared with the file's bytes at each entry of the mission table; then every mission
// place of the section as a main.scm offset, as the script editor's labels show it. Portable: the
// file's and the block's bytes come in, text goes out.
#pragma once

#include <cstddef>
#include <cstdint>

#include "core/ScriptSnapshot.h"
#include "core/SectionText.h"

constexpr uint32_t MAX_MAIN_SCM_BYTES = 16 * 1024 * 1024;   // read at most: main.scm of v1.0 is about 3 MiB

enum class MissionFileState : uint8_t {
    READ,        // the file was read whole
    NOT_READ,    // it could not be opened or read
    TOO_LARGE,   // larger than MAX_MAIN_SCM_BYTES: not read
};

// The table's entry whose bytes in the file are those of the block, as the game copies them (up
// to MISSION_BLOCK_SIZE bytes, fewer at the file's end); MISSION_TABLE_SIZE for none.
size_t FindMissionEntry(const ScriptSnapshot& script, const uint8_t* pbFile, size_t nFile, const uint8_t* pbBlock,
                        size_t nBlock);

// Whether the section holds a place in the mission block: only then is the file read.
bool HasMissionPlaces(const ScriptSnapshot& script);

// The part: its heading, the mission found or why none was, and each mission place with its file
// offset. dwError is the system's error when the file was not read.
void ComposeMissionPlaces(TextSink& sink, const ScriptSnapshot& script, MissionFileState state, uint32_t dwFileSize,
                          uint32_t dwError, size_t iEntry);
