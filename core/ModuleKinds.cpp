#include "core/ModuleKinds.h"

#include <cstring>

#include "core/Modules.h"

namespace {

// Whether the name ends in ".asi", in any case.
bool IsAsi(const char* szName)
{
    const size_t n = strlen(szName);
    return n >= 4 && szName[n - 4] == '.' && (szName[n - 3] | 0x20) == 'a' && (szName[n - 2] | 0x20) == 's' &&
           (szName[n - 1] | 0x20) == 'i';
}

// A relative name that starts with the folder and a separator.
bool InFolder(const char* szName, const char* szFolder)
{
    return PathBelowFolder(szName, szFolder) != szName;
}

} // namespace

ModuleKind KindOf(const ModuleEntry& module, const CrashSnapshot& snap)
{
    if (snap.host.bHaveExe && module.dwBase == snap.dwImageBase)
        return ModuleKind::HOST;
    if (snap.szWindowsFolder[0] != '\0' && InFolder(module.szName, snap.szWindowsFolder))
        return ModuleKind::SYSTEM;
    // A full path here lies outside the game folder: only a relative one can be below scripts\.
    if (IsAsi(module.szName) || InFolder(module.szName, "scripts") || InFolder(module.szName, "plugins"))
        return ModuleKind::PLUGIN;
    return ModuleKind::OTHER;
}

const char* KindName(ModuleKind kind)
{
    switch (kind) {
    case ModuleKind::HOST:   return "host";
    case ModuleKind::PLUGIN: return "plugin";
    case ModuleKind::SYSTEM: return "system";
    case ModuleKind::OTHER:  break;
    }
    return "other";
}

bool IsCandidate(ModuleKind kind)
{
    return kind == ModuleKind::PLUGIN || kind == ModuleKind::OTHER;
}
