// The module list of the snapshot: its order, the module that holds an address, and module names
// relative to the game folder. Portable: works on the snapshot's entries alone.
#pragma once

#include <cstddef>
#include <cstdint>

#include "core/Snapshot.h"

// Orders the modules by base, lowest first.
void SortModules(ModuleEntry* pModules, size_t nModules);

// The module that holds the address, in modules sorted by base; nullptr when none does.
const ModuleEntry* FindModule(const ModuleEntry* pModules, size_t nModules, uint32_t dwAddress);

// The DLL unloaded before the crash that held the address, the last one when more did; nullptr
// when none did. Only for an address that no loaded module holds: a DLL loaded later may lie where
// an unloaded one did.
const UnloadedModule* FindUnloaded(const UnloadedModules& unloaded, uint32_t dwAddress);

// The part of the path below the folder (no separator at the start), or the whole path when it does
// not lie below it. Letters are compared without case, and '/' matches '\\'.
const char* PathBelowFolder(const char* szPath, const char* szFolder);

// The file name at the end of a path.
const char* FileNameOf(const char* szPath);

// What stands where a path too long for its buffer was cut.
constexpr char PATH_CUT_MARK[] = "[...]";

// Copies the nLength bytes of a UTF-8 path into pszBuf (nSize bytes, more than the mark), always
// terminated. A path that does not fit keeps its start and its end, with the file name whole where
// it takes no more than three quarters of the room, and PATH_CUT_MARK between them; no character's
// bytes are split.
void FitPath(char* pszBuf, size_t nSize, const char* pPath, size_t nLength);
