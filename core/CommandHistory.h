// The ring of the last script commands that the hook keeps beside the last-command record: its
// layout, which the hook's machine code spells out, and the order in which a reader takes it.
#pragma once

#include <cstddef>
#include <cstdint>

constexpr size_t HISTORY_LENGTH = 32;   // a power of two: the hook masks the count to a slot
static_assert((HISTORY_LENGTH & (HISTORY_LENGTH - 1)) == 0);

// One command as the hook saw it. 16 bytes, so that a slot's offset is a shift of its number.
struct HistoryEntry {
    uint32_t dwThread;        // host address of the ScriptThread; 0 in a slot never written
    uint32_t dwInstruction;   // the command's instruction address
    uint32_t dwOpcode;        // its 16-bit opcode word, zero-extended
    uint32_t dwUnused;        // 0: keeps the slot 16 bytes long
};
static_assert(sizeof(HistoryEntry) == 16);

// Written only by the hook: the slot dwCount % HISTORY_LENGTH, then dwCount + 1. All zero at load.
struct CommandHistory {
    HistoryEntry aEntries[HISTORY_LENGTH];
    uint32_t     dwCount;     // commands recorded, modulo 2^32
};
static_assert(offsetof(CommandHistory, dwCount) == HISTORY_LENGTH * sizeof(HistoryEntry));

// The slots oldest first: copies into pOldest the written ones (dwThread not 0), starting at the
// slot the next command would overwrite, and returns how many.
size_t HistoryOldestFirst(const CommandHistory& history, HistoryEntry* pOldest);
