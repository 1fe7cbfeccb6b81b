/*
 * Turns the crash snapshot into the lines that name the game's build and tell who held the
 * script-command site. ComposeSiteLines runs the helpers in print order: the build, a build word
 * that changed since load, the site by its state, then the other command routes. A site whose
 * state is NOT_READ ends the text before the routes. The helpers keep no state between calls: each
 * formats into stack buffers and writes to the sink at once, so an indented line belongs to the
 * labelled one before it, and moving a call moves its text.
 */
#include "core/SiteText.h"

#include "core/HookOwners.h"
#include "core/Modules.h"
#include "core/TextFormat.h"

namespace {

// Two hex digits and a space for each byte; the last byte has no space, and its place goes to the
// terminator: seven bytes make 20 characters and the null, 21 in all.
constexpr size_t BYTES_TEXT_SIZE = SITE_BYTE_COUNT * 3;

// No size is passed, so psz must have room for BYTES_TEXT_SIZE characters. The format names seven
// bytes one by one and has to change together with SITE_BYTE_COUNT.
void BytesText(char* psz, const uint8_t* pb)
{
    FormatText(psz, BYTES_TEXT_SIZE, "%02X %02X %02X %02X %02X %02X %02X", pb[0], pb[1], pb[2], pb[3], pb[4], pb[5],
               pb[6]);
}

// "h:mm:ss.mmm" after the process's start.
void TimeText(char* psz, size_t nSize, uint32_t dwMs)
{
    // 3723004 ms gives 1:02:03.004. Hours are not wrapped into days; the largest 32-bit value
    // gives 1193:02:47.295, which still fits the callers' 32 characters.
    FormatText(psz, nSize, "%u:%02u:%02u.%03u", dwMs / 3600000, dwMs / 60000 % 60, dwMs / 1000 % 60, dwMs % 1000);
}

const char* FormWords(const SiteCode& code)
{
    // With no default, a compiler can warn when a new form is missing here. ORIGINAL and UNKNOWN
    // leave the switch for the neutral word "code", which still reads well after a module's name.
    switch (code.form) {
    case SiteForm::CALL_REL:     return code.bMovEcx ? "mov ecx and call" : "call";
    case SiteForm::JUMP_REL:     return code.bMovEcx ? "mov ecx and jump" : "jump";
    case SiteForm::PUSH_RET:     return "push and ret";
    case SiteForm::MOV_EAX_CALL: return "mov eax and call eax";
    case SiteForm::ORIGINAL:
    case SiteForm::UNKNOWN:      break;
    }
    return "code";
}

void ComposeBuild(TextSink& sink, const HostBuild& host)
{
    // The two v1.0 builds share one address and differ in the value there; the other two have an
    // address of their own. The line prints the table's value, as host.build already tells that it
    // matched.
    static const struct {
        GameBuild build;
        uint32_t  dwAddress;
        uint32_t  dwValue;
    } s_words[] = {
        { GameBuild::V10_US, BUILD_WORD_V10, BUILD_VALUE_V10_US },
        { GameBuild::V10_EU, BUILD_WORD_V10, BUILD_VALUE_V10_EU },
        { GameBuild::V101_EU, BUILD_WORD_V101_EU, BUILD_VALUE_V101_EU },
        { GameBuild::STEAM, BUILD_WORD_STEAM, BUILD_VALUE_STEAM },
    };
    for (const auto& word : s_words) {
        if (word.build != host.build)
            continue;
        Line(sink, "  Game build:     %s (0x%08X at 0x%08X)%s", BuildName(word.build), word.dwValue, word.dwAddress,
             word.build == GameBuild::V10_US ? ", the build scmcrash is made for"
                                             : "; scmcrash is made for v1.0 US: the script part is left out");
        return;
    }
    // Reached only when no row matched. An unreadable word has no value to print, so it gets its
    // own text; otherwise the word at the v1.0 address is shown as a sample of what was found.
    if (host.build == GameBuild::NOT_READ)
        Line(sink, "  Game build:     not known: the words that tell the builds apart could not be read");
    else
        Line(sink, "  Game build:     not known: 0x%08X at 0x%08X, no build's word; scmcrash is made for v1.0 US",
             host.words.dwV10, BUILD_WORD_V10);
}

// The word read at load named another build than at the crash: something wrote over it.
void ComposeLoadBuild(TextSink& sink, const HostBuild& host)
{
    const GameBuild loadBuild = host.site.watch.loadBuild;
    // Equal also covers a word that was unreadable both times, or unknown both times: the build
    // line has said it already. BuildName below is then asked only for a build that was told at
    // load.
    if (loadBuild == host.build)
        return;
    Line(sink, "                  at load the word named %s", loadBuild == GameBuild::NOT_READ ? "no build: it could not be read"
                                                          : loadBuild == GameBuild::UNKNOWN ? "no build it knows"
                                                                                            : BuildName(loadBuild));
}

// Where the site's code leads, as an indented line.
void ComposeTarget(TextSink& sink, const CrashSnapshot& snap, const SiteCode& code, const char* szWhat)
{
    if (!code.bHaveTarget)
        return;
    // Holds the location to half a line, so that a long module path cannot crowd out the address
    // before it.
    char szWhere[LINE_SIZE / 2];
    ModuleOffsetText(szWhere, sizeof szWhere, snap, code.dwTarget);
    Line(sink, "                  %s to 0x%08X, %s", szWhat, code.dwTarget, szWhere);
}

// The module whose code the site leads into, by name, or "another module".
const char* HolderName(const CrashSnapshot& snap)
{
    const ModuleEntry* pModule = SiteModule(snap);
    return pModule != nullptr ? pModule->szName : "another module";
}

// For a site that scmcrash held and no longer does: its holder's code leads on to the hook, which
// still records, or since when the hook has not run.
void ComposeHookLost(TextSink& sink, const CrashSnapshot& snap)
{
    const SiteRecord& site = snap.host.site;
    const SiteWatch& watch = site.watch;
    char szTime[32];
    // The hook may have lost the site's bytes and still run, because the new holder passes control
    // on. That case returns early: the closing line about the last recorded command would be false
    // for it.
    if (HookRanSince(site)) {
        // What scmcrash wrote last is what the holder's copy of the bytes it displaced runs.
        Line(sink, "                  its code leads on to scmcrash's hook, which still records the commands: %s's %s, then scmcrash's %s",
             HolderName(snap), FormWords(site.code), watch.dwChained != 0 ? "chain" : "hook");
        TimeText(szTime, sizeof szTime, watch.dwSinceMs);
        Line(sink, "                  since %s after the start (h:mm:ss): the module hooked the site then", szTime);
        return;
    }
    // The kept time dates the change only if the state kept with it is the one found at the crash.
    // If the site changed again afterwards, that time belongs to an earlier state.
    if (watch.keptState == site.state && watch.bHaveSince) {
        TimeText(szTime, sizeof szTime, watch.dwSinceMs);
        Line(sink, "                  scmcrash's hook has not run since %s after the start (h:mm:ss):", szTime);
    } else if (watch.dwCheckedMs != 0) {
        // Without a matching time, the last check serves as a lower bound, hence "some time
        // after". With no check time either, only load is left to name.
        TimeText(szTime, sizeof szTime, watch.dwCheckedMs);
        Line(sink, "                  scmcrash's hook has not run since some time after %s after the start (h:mm:ss):",
             szTime);
    } else {
        Line(sink, "                  scmcrash's hook has not run since some time after load:");
    }
    Line(sink, "                  the last command shown is the last one recorded before then");
}

// A site that scmcrash does not hold: since when its hook has not run, or that it never did.
void ComposeLeftAlone(TextSink& sink, const CrashSnapshot& snap)
{
    // bHeld parts a site that was lost from one that was never taken; only the first has a time to
    // tell and earlier commands to point to.
    if (snap.host.site.watch.bHeld)
        ComposeHookLost(sink, snap);
    else
        Line(sink, "                  found so at load: nothing written, no command recorded");
}

// Where the site leads to scmcrash's hook: commands that the game counted and the hook did not see.
void ComposeMissedCommands(TextSink& sink, const SiteRecord& site)
{
    if (!CommandsMissedHook(site))
        return;
    char szTime[32];
    TimeText(szTime, sizeof szTime, site.watch.dwCheckedMs);
    // One sentence over two lines: the time ends the first, and the second goes on with "after the
    // start". The counters are 16 bits wide, hence four hex digits.
    Line(sink, "                  commands ran without passing the site: the game's counter went from 0x%04X to 0x%04X after %s",
         site.watch.wCheckedCounter, site.wCounter, szTime);
    Line(sink, "                  after the start (h:mm:ss), and scmcrash's hook recorded none of them");
}

// A mod's jump over the first bytes of a routine that runs commands, and a handler table of a
// module's own: where commands run that the site does not see.
void ComposeRoutes(TextSink& sink, const CrashSnapshot& snap)
{
    // Both text tables are indexed by route, in the order of ROUTE_ENTRIES and ROUTE_TABLE_REFS. A
    // new route needs a text in each, or a null pointer reaches %s.
    static const char* const s_aszRoutine[ROUTE_COUNT] = {
        "the routine that runs a thread's commands: the commands it runs do not pass the site and are not recorded",
        "the routine that runs one command: its commands pass no site, and are not recorded either way",
    };
    static const char* const s_aszTable[ROUTE_COUNT] = {
        "the commands still pass the site and are recorded",
        "the commands of that routine are not recorded either way",
    };
    char szWhere[LINE_SIZE / 2];
    for (size_t i = 0; i < ROUTE_COUNT; ++i) {
        uint32_t dwTarget;
        uint32_t dwLoadTarget;
        // Asked first because both branches below need it. dwLoadTarget is read only where bAtLoad
        // is true, so the && further down must keep its order.
        const bool bAtLoad = RouteReplaced(snap, i, true, dwLoadTarget);
        if (RouteReplaced(snap, i, false, dwTarget)) {
            const ModuleEntry* pModule = FindModule(snap.aModules, snap.nModules, dwTarget);
            ModuleOffsetText(szWhere, sizeof szWhere, snap, dwTarget);
            Line(sink, "  Command route:  %s's jump replaces 0x%08X, %s", pModule != nullptr ? pModule->szName : "another module",
                 ROUTE_ENTRIES[i], s_aszRoutine[i]);
            // "written after load" also covers an entry that had a jump at load and now has one to
            // a different target.
            Line(sink, "                  jump to 0x%08X, %s, %s", dwTarget, szWhere,
                 bAtLoad && dwLoadTarget == dwTarget ? "found so at load" : "written after load");
        } else if (bAtLoad) {
            ModuleOffsetText(szWhere, sizeof szWhere, snap, dwLoadTarget);
            Line(sink, "  Command route:  0x%08X started with a jump to 0x%08X, %s, at load; no longer at the crash",
                 ROUTE_ENTRIES[i], dwLoadTarget, szWhere);
        }
        const RouteEntry& route = snap.host.site.routes.aRoutes[i];
        // Checked apart from the jump: a route may get a line for each, or for the table alone. A
        // reference that could not be read gives no line.
        if (route.bHaveTableRef && route.dwTableRef != HANDLER_TABLE) {
            ModuleOffsetText(szWhere, sizeof szWhere, snap, route.dwTableRef);
            Line(sink, "  Command route:  the handler table's reference at 0x%08X reads 0x%08X, %s, not the game's 0x%08X:",
                 ROUTE_TABLE_REFS[i], route.dwTableRef, szWhere, HANDLER_TABLE);
            Line(sink, "                  %s", s_aszTable[i]);
        }
    }
}

} // namespace

void ComposeSiteLines(TextSink& sink, const CrashSnapshot& snap)
{
    ComposeBuild(sink, snap.host);
    ComposeLoadBuild(sink, snap.host);
    const SiteRecord& site = snap.host.site;
    const SiteWatch& watch = site.watch;
    // Leaves before the bytes are formatted, and skips the routes too.
    if (site.state == SiteState::NOT_READ) {
        Line(sink, "  Script site:    not code of the executable at load, or unreadable: left untouched");
        return;
    }
    char szBytes[BYTES_TEXT_SIZE];
    BytesText(szBytes, site.abBytes);
    char szWhere[LINE_SIZE / 2];
    switch (site.state) {
    // Handled by the return above; the case only keeps the switch complete.
    case SiteState::NOT_READ:
        break;
    case SiteState::ORIGINAL:
        Line(sink, "  Script site:    %s, the original bytes: no hook, %s", szBytes,
             watch.bHeld ? "scmcrash's own put back by another module" : "not writable at load: no command recorded");
        // A site that was never held needs no more lines here: the one above has already said that
        // no command was recorded.
        if (watch.bHeld)
            ComposeHookLost(sink, snap);
        break;
    case SiteState::OWN:
        Line(sink, "  Script site:    %s, scmcrash's hook", szBytes);
        ComposeMissedCommands(sink, site);
        break;
    case SiteState::CHAINED: {
        const ModuleEntry* pModule = SiteModule(snap);
        ModuleOffsetText(szWhere, sizeof szWhere, snap, watch.dwChained);
        Line(sink, "  Script site:    %s, %s's %s, chained: scmcrash's hook records the command, then goes on to it",
             szBytes, pModule != nullptr ? pModule->szName : "another module", FormWords(site.code));
        Line(sink, "                  chained with 0x%08X, %s", watch.dwChained, szWhere);
        char szTime[32];
        // No time of change means that the module was there first, so the text names load instead
        // of a time.
        if (!watch.bHaveSince) {
            Line(sink, "                  since load: the module hooked the site before scmcrash loaded");
        } else {
            TimeText(szTime, sizeof szTime, watch.dwSinceMs);
            Line(sink, "                  since %s after the start (h:mm:ss): the module hooked the site then", szTime);
        }
        ComposeMissedCommands(sink, site);
        break;
    }
    // The reasons are tried in order. With dwChained 0x10001000 and a target of 0x20002000,
    // another module was chained before. With nothing chained and the site once held, code that
    // runs on into scmcrash's own bytes is the reason. All else, a target equal to dwChained
    // included, reads "not chained yet".
    case SiteState::FOREIGN:
        // One module is chained at a time: a second one's code may lead back into the chain.
        Line(sink, "  Script site:    %s, %s's %s, %s", szBytes, HolderName(snap), FormWords(site.code),
             watch.dwChained != 0 && watch.dwChained != site.code.dwTarget
                 ? "not chained: scmcrash chains one module at a time and chained another before"
             : watch.bHeld && watch.dwChained == 0 && RunsOwnHookAfter(site.code, site.abBytes)
                 ? "not chained: its code goes on into scmcrash's own bytes after the jump"
                 : "not chained yet");
        ComposeTarget(sink, snap, site.code, FormWords(site.code));
        ComposeLeftAlone(sink, snap);
        break;
    case SiteState::UNKNOWN:
        // The build's word has told which build runs: under the one scmcrash is made for, the
        // bytes can only be a hook.
        Line(sink, "  Script site:    %s, unknown bytes (%s): left alone", szBytes,
             snap.host.build == GameBuild::V10_US ? "a hook of a form scmcrash does not know"
                                                  : "another build, or a hook of a form scmcrash does not know");
        // FormWords would give just "code" for an unknown form, so the words are fixed here.
        ComposeTarget(sink, snap, site.code, "call or jump");
        ComposeLeftAlone(sink, snap);
        break;
    }
    ComposeRoutes(sink, snap);
}
