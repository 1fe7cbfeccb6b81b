// The seven bytes of the script-command site: which form of code they hold, where it leads, and
// who holds the site; and which build of the game runs, from the word that tells the builds apart.
// Portable: works on the bytes and words it is handed.
#pragma once

#include <cstddef>
#include <cstdint>

#include "host/HostContract.h"

enum class SiteForm : uint8_t {
    ORIGINAL,       // the game's own increment of the counter
    CALL_REL,       // call rel32, at the start or after mov ecx, reg; the rest padding
    JUMP_REL,       // jmp rel32, the same way; at the first byte also with any two bytes after it
    PUSH_RET,       // push imm32; ret, then padding: a jump to the imm32
    MOV_EAX_CALL,   // mov eax, imm32; call eax: scmcrash's own form, or a plugin's of its kind
    UNKNOWN,        // none of these
};

struct SiteCode {
    SiteForm form;
    size_t   nTargetAt;     // the offset in the seven bytes of the four that name the target
    bool     bHaveTarget;   // the form leads somewhere (for UNKNOWN: a call or jump lies inside)
    uint32_t dwTarget;      // where it leads
    bool     bMovEcx;       // the form starts with mov ecx, reg
};

// pbSite holds SITE_BYTE_COUNT bytes, read at SCRIPT_COMMAND_SITE.
SiteCode ReadSiteCode(const uint8_t* pbSite);

// The seven bytes of a recognised form (not ORIGINAL, not UNKNOWN) aimed at dwTarget instead.
void AimSiteCode(const SiteCode& code, const uint8_t* pbSite, uint32_t dwTarget, uint8_t* pbOut);

// The seven bytes of scmcrash's own hook: mov eax, dwHook; call eax.
void OwnSiteBytes(uint32_t dwHook, uint8_t* pbOut);

// Where an address lies: in no module, the game's executable, scmcrash itself, or another module.
enum class TargetOwner : uint8_t { NO_MODULE, HOST, SCMCRASH, OTHER };

// scmcrash's entries that the site may lead to.
struct OwnEntries {
    uint32_t dwHook;        // the hook alone: increments the counter and records the command
    uint32_t dwChain;       // records, then jumps on to the chained module's code, every register kept
    uint32_t dwChainEax;    // the same for mov eax, imm32; call eax: EAX set to that code's address
};

enum class SiteState : uint8_t {
    NOT_READ,   // the bytes could not be read: not code of the executable
    ORIGINAL,   // the game's bytes: nothing hooks the site
    OWN,        // scmcrash's hook alone
    CHAINED,    // another module's hook, aimed at scmcrash's entry, which goes on to that module
    FOREIGN,    // another module's hook in a form that scmcrash chains with, not chained yet
    UNKNOWN,    // bytes of no form scmcrash knows, or a form that leads into no other module
};

SiteState JudgeSite(const SiteCode& code, TargetOwner owner, const OwnEntries& own);

// A jump at the first byte over scmcrash's own bytes, whose last two, `call eax`, still follow it:
// a hooking library's copy of the `mov eax` before them goes on there, into scmcrash's hook.
bool RunsOwnHookAfter(const SiteCode& code, const uint8_t* pbSite);

// The entry of scmcrash that a recognised form of another module is re-aimed at.
uint32_t ChainEntryFor(const SiteCode& code, const OwnEntries& own);

// Which build of the game runs.
enum class GameBuild : uint8_t { NOT_READ, V10_US, V10_EU, V101_EU, STEAM, UNKNOWN };

// The words that tell the builds apart, each with whether it could be read.
struct BuildWords {
    bool     bHaveV101;
    uint32_t dwV101;      // at BUILD_WORD_V101_EU
    bool     bHaveV10;
    uint32_t dwV10;       // at BUILD_WORD_V10
    bool     bHaveSteam;
    uint32_t dwSteam;     // at BUILD_WORD_STEAM
};

// The first match in the order of the public tools; NOT_READ when no word could be read.
GameBuild BuildOf(const BuildWords& words);

// "v1.0 US", "v1.0 EU", "v1.01 EU", "Steam"; "" for the others.
const char* BuildName(GameBuild build);

// The routines that run commands, besides the site: their first bytes, where a mod that replaces
// one writes its jump, and their reference to the command handler table.
constexpr size_t ROUTE_ENTRY_BYTES = 8;

struct RouteEntry {
    bool     bRead;                          // the first bytes could be read
    uint8_t  abEntry[ROUTE_ENTRY_BYTES];
    bool     bHavePointed;                   // for jmp [pointer]: the pointer's value could be read
    uint32_t dwPointed;
    bool     bHaveTableRef;                  // the routine's reference to the handler table could be read
    uint32_t dwTableRef;
};

// SCRIPT_PROCESS, whose commands pass the site, then SCRIPT_ONE_COMMAND, whose commands do not.
constexpr size_t ROUTE_COUNT = 2;
struct CommandRoutes {
    RouteEntry aRoutes[ROUTE_COUNT];
};

constexpr uint32_t ROUTE_ENTRIES[ROUTE_COUNT] = { SCRIPT_PROCESS, SCRIPT_ONE_COMMAND };
constexpr uint32_t ROUTE_TABLE_REFS[ROUTE_COUNT] = { PROCESS_HANDLER_REF, ONE_COMMAND_HANDLER_REF };

// Where a jump at a routine's first bytes leads (jmp rel32, jmp [pointer], push imm32; ret,
// mov eax, imm32; jmp eax); false when the routine starts with none.
bool RouteJumpTarget(const RouteEntry& route, uint32_t dwEntry, uint32_t& dwTarget);

// Whether the first bytes are jmp [pointer], and the pointer's address: its value is read apart.
bool IsJumpThroughPointer(const uint8_t* pbEntry, uint32_t& dwPointer);

// What scmcrash did at the site, kept by the plugin while the game runs and read at the crash.
// Times count milliseconds from the process's start.
struct SiteWatch {
    bool       bInImage;                       // the site lies in the executable's image
    uint8_t    abLoadBytes[SITE_BYTE_COUNT];   // as found at load, before scmcrash wrote anything
    SiteState  loadState;
    GameBuild  loadBuild;     // the build the executable's word named at load
    bool       bHeld;         // scmcrash wrote its hook or the chain there, at load or later
    OwnEntries own;
    uint32_t   dwChained;     // the other module's code that the chained entry goes on to; 0 for none
    SiteState  keptState;     // what the keeper left at the site, or found there, at its last check
    bool       bHaveSince;    // keptState came after load, at dwSinceMs
    uint32_t   dwSinceMs;
    uint32_t   dwCheckedMs;   // the keeper's last check; 0 before the first
    // The hook's count of recorded commands when the keeper saw keptState come, and at its last
    // check, with the game's command counter then: whether the hook ran since, and whether commands
    // ran that it did not see.
    uint32_t   dwSinceCount;
    uint32_t   dwCheckedCount;
    bool       bHaveCheckedCounter;
    uint16_t   wCheckedCounter;
    CommandRoutes loadRoutes;  // as found at load
};
