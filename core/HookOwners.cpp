/*
 * Sorts code addresses by the module that holds them and derives from this who controls the
 * script-command site. JudgeCrashSite decodes the site's bytes and stores its verdict in
 * snap.host.site.state; SiteModule, HookRanSince, IsOwnSitePatch and HookingModule read that
 * field, so it has to run before them. The module list must already be sorted by base, since
 * FindModule searches it by halves.
 */
#include "core/HookOwners.h"

#include "core/ModuleKinds.h"
#include "core/Modules.h"

TargetOwner OwnerOf(const CrashSnapshot& snap, uint32_t dwAddress)
{
    const ModuleEntry* pModule = FindModule(snap.aModules, snap.nModules, dwAddress);
    if (pModule == nullptr)
        return TargetOwner::NO_MODULE;
    if (snap.host.bHaveExe && pModule->dwBase == snap.dwImageBase)
        return TargetOwner::HOST;
    const uint32_t dwHook = snap.host.site.watch.own.dwHook;
    // scmcrash's module is known by holding its own hook's address. The unsigned difference tests
    // both ends at once: with base 0x10000000 and size 0x5000, a hook at 0x10001200 gives 0x1200
    // and matches, while one at 0x0FFFF000 wraps to 0xFFFFF000 and does not.
    return dwHook - pModule->dwBase < pModule->dwSize ? TargetOwner::SCMCRASH : TargetOwner::OTHER;
}

void JudgeCrashSite(CrashSnapshot& snap)
{
    SiteRecord& site = snap.host.site;
    if (!site.bRead) {
        site.state = SiteState::NOT_READ;
        return;
    }
    site.code = ReadSiteCode(site.abBytes);
    // Without a decoded target there is no address to look up, so NO_MODULE is passed in its
    // place.
    site.state = JudgeSite(site.code, site.code.bHaveTarget ? OwnerOf(snap, site.code.dwTarget) : TargetOwner::NO_MODULE,
                           site.watch.own);
}

const ModuleEntry* SiteModule(const CrashSnapshot& snap)
{
    const SiteRecord& site = snap.host.site;
    uint32_t dwCode = 0;
    // A chained hook's address comes from the watch record, because the site's own target then
    // leads into scmcrash.
    if (site.state == SiteState::CHAINED)
        dwCode = site.watch.dwChained;
    else if (site.state == SiteState::FOREIGN || (site.state == SiteState::UNKNOWN && site.code.bHaveTarget))
        dwCode = site.code.dwTarget;
    else
        return nullptr;
    return OwnerOf(snap, dwCode) == TargetOwner::OTHER ? FindModule(snap.aModules, snap.nModules, dwCode) : nullptr;
}

bool HookRanSince(const SiteRecord& site)
{
    const SiteWatch& watch = site.watch;
    // The since-count belongs to the state the keeper last kept, so it says nothing when the state
    // at the crash is a different one.
    return watch.keptState == site.state && watch.bHaveSince && site.dwHistoryCount != watch.dwSinceCount;
}

bool CommandsMissedHook(const SiteRecord& site)
{
    const SiteWatch& watch = site.watch;
    return watch.dwCheckedMs != 0 && watch.bHaveCheckedCounter && site.bHaveCounter &&
           site.wCounter != watch.wCheckedCounter && site.dwHistoryCount == watch.dwCheckedCount;
}

bool RouteReplaced(const CrashSnapshot& snap, size_t nRoute, bool bAtLoad, uint32_t& dwTarget)
{
    const CommandRoutes& routes = bAtLoad ? snap.host.site.watch.loadRoutes : snap.host.site.routes;
    // nRoute indexes the routes and ROUTE_ENTRIES alike and is not checked here, so the caller
    // must keep it in range.
    if (!RouteJumpTarget(routes.aRoutes[nRoute], ROUTE_ENTRIES[nRoute], dwTarget))
        return false;
    const TargetOwner owner = OwnerOf(snap, dwTarget);
    // A target in no module counts as a replacement too, such as a jump into allocated memory.
    return owner == TargetOwner::OTHER || owner == TargetOwner::NO_MODULE;
}

bool InScriptSite(uint32_t dwFirst, uint32_t dwLast)
{
    // dwLast is the last byte itself, not one past it: with seven bytes, site + 6 is inside and
    // site + 7 is not.
    return dwFirst >= SCRIPT_COMMAND_SITE && dwLast < SCRIPT_COMMAND_SITE + SITE_BYTE_COUNT;
}

bool IsOwnSitePatch(const CrashSnapshot& snap, uint32_t dwFirst, uint32_t dwLast)
{
    return snap.host.site.state == SiteState::OWN && InScriptSite(dwFirst, dwLast);
}

const ModuleEntry* HookingModule(const CrashSnapshot& snap, const PatchCheck& check)
{
    const uint32_t dwFirst = check.dwStart + static_cast<uint32_t>(check.nFirst);
    const uint32_t dwLast = check.dwStart + static_cast<uint32_t>(check.nLast);
    if (check.state != PatchState::DIFFERS || IsOwnSitePatch(snap, dwFirst, dwLast))
        return nullptr;
    // The chained module's call or jump leads into scmcrash now; the module is the one it named.
    if (InScriptSite(dwFirst, dwLast) && snap.host.site.state == SiteState::CHAINED)
        return SiteModule(snap);
    if (check.jump.kind == JumpKind::NONE || !check.jump.bHaveTarget)
        return nullptr;
    const ModuleEntry* pModule = FindModule(snap.aModules, snap.nModules, check.jump.dwTarget);
    return pModule != nullptr && IsCandidate(KindOf(*pModule, snap)) ? pModule : nullptr;
}
