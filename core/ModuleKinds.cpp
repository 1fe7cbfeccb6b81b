#include "core/ModuleKinds.h"

#include <cstring>

#include "core/Modules.h"

namespace {

char Lower(char ch)
{
    return ch >= 'A' && ch <= 'Z' ? static_cast<char>(ch - 'A' + 'a') : ch;
}

bool EndsWithNoCase(const char* sz, const char* szEnd)
{
    const size_t n = strlen(sz);
    const size_t nEnd = strlen(szEnd);
    if (n < nEnd)
        return false;
    for (size_t i = 0; i < nEnd; ++i)
        if (Lower(sz[n - nEnd + i]) != Lower(szEnd[i]))
            return false;
    return true;
}

// A relative name that starts with the folder and a separator.
bool InFolder(const char* szName, const char* szFolder)
{
    return PathBelowFolder(szName, szFolder) != szName;
}

} // namespace

ModuleKind KindOf(const ModuleEntry& module, const CrashSnapshot& snap)
{
    if (snap.host.bHaveExe && module.dwBase == snap.detail.dwImageBase)
        return ModuleKind::HOST;
    if (snap.detail.szWindowsFolder[0] != '\0' && InFolder(module.szName, snap.detail.szWindowsFolder))
        return ModuleKind::SYSTEM;
    // A full path here lies outside the game folder: only a relative one can be below scripts\.
    if (EndsWithNoCase(module.szName, ".asi") || InFolder(module.szName, "scripts") || InFolder(module.szName, "plugins"))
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
