// The likely culprit: the faulting module when it is a mod's, else the mod that patched the
// faulting host code, else the first mod in the call stack, else the game itself.
#include <gtest/gtest.h>

#include "core/Culprit.h"
#include "TestSnapshots.h"

namespace {

// A change to a fresh snapshot and the choice ChooseCulprit has to make from it.
struct CulpritCase {
    const char*   szWhat;
    // A plain function pointer. The lambdas in the table capture nothing, which is what lets them
    // convert to it.
    void (*pfnSetUp)(CrashSnapshot&);
    CulpritReason reason;
    // It is 0 in two situations: the host is blamed but is missing from the module list, or the
    // blamed module is no longer loaded.
    uint32_t      dwModuleBase;   // 0: no module
    // The return address that led to the choice. It is set for CALL_STACK and is 0 for the other
    // reasons.
    uint32_t      dwFrame;
};

// Appends return addresses in the order given, innermost first, which is the order in which the
// search for the first mod takes them. A second call would go on after the frames already there.
void Frames(CrashSnapshot& snap, std::initializer_list<uint32_t> dwValues)
{
    for (uint32_t dw : dwValues) {
        // The count serves as both the index and the slot number, so it goes up only afterwards.
        // Two values land at stack addresses 0x0019FE00 and 0x0019FE04.
        snap.aFrames[snap.nFrames] = { 0x0019FE00 + 4 * static_cast<uint32_t>(snap.nFrames), dw };
        ++snap.nFrames;
    }
}

// The last command ran in 'intro', a mission's thread, at mission+0x490.
void LastCommand(CrashSnapshot& snap)
{
    snap.script.nHistory = 1;
    // The thread, the instruction's address and the opcode. The expected texts print this
    // instruction as mission+0x490, which is 1168 in decimal, with the same number negated as the
    // jump.
    snap.script.aHistory[0] = { 0x00A8B5F0, 0x00A7AB30, 0x00A5, 0 };
    // The names are kept beside the history under the same index. The flag says that the name
    // could be read, and one case clears it to get "thread ?" in the text.
    snap.script.aHistoryNames[0] = { true, "intro" };
}

// The fault address compared with the file: patched, with a jump to dwTarget.
void PatchedFault(CrashSnapshot& snap, uint32_t dwStart, uint32_t dwTarget)
{
    // Takes the next free check and counts it in the same step.
    PatchCheck& check = snap.patched.aChecks[snap.patched.nChecks++];
    // The check copies EIP as it is now, so a case has to set dwEip before it calls this. The
    // bytes differ from offset 4 to offset 8, the five bytes of a relative jump, which is why the
    // jump lies at dwStart + 4.
    check = { snap.registers.general.dwEip, true, PatchState::DIFFERS, dwStart, 32, 4, 8, {}, {},
              { JumpKind::JUMP_REL, dwStart + 4, 0, true, dwTarget } };
    snap.patched.exeFile = ExeFile::COMPARED;
}

// The player ended a game whose main thread hung outside the script engine.
void HungElsewhere(CrashSnapshot& snap)
{
    // Both fields matter to the text: "fault" and "crash" become the place where the main thread
    // hangs and "freeze".
    snap.bFrozen = true;
    snap.freeze.kind = FreezeKind::HUNG_ELSEWHERE;
}

// Two DLLs unloaded before the crash: one at 0x06000000 (0x8000 bytes), and later another where
// plugins\bar.dll is loaded now (0x11000000), and a third that lay at 0x06000000 too, unloaded last.
void Unloaded(CrashSnapshot& snap)
{
    // The first and third ranges overlap: early.dll covers 0x06000000 to 0x06007FFF and later.asi
    // 0x06000000 to 0x06003FFF. An address in the lower half fits both, one in the upper half only
    // early.dll.
    snap.unloaded.aModules[0] = { 0x06000000, 0x8000, 3, "early.dll" };
    snap.unloaded.aModules[1] = { 0x11000000, 0x10000, 4, "gone.asi" };
    snap.unloaded.aModules[2] = { 0x06000000, 0x4000, 7, "later.asi" };
    snap.unloaded.nModules = 3;
}

// Several cases hold evidence for two rules, to fix which one wins. The first has a fault in one
// plugin and a frame in another, and the fault wins. A patch at the fault and an unloaded DLL also
// win over a frame, and a module loaded now wins over one unloaded from the same place. A jump
// into scmcrash or a system DLL blames nobody. In the stack, frames of the host, the system and no
// module are passed over, so 0x10000300 is picked after 0x7B600200 and 0x00401000. Address
// 0x06008000 is one past early.dll.
const CulpritCase g_culpritCases[] = {
    { "a fault in a plugin", [](CrashSnapshot& s) { s.registers.general.dwEip = 0x10000100; Frames(s, { 0x11000010 }); },
      CulpritReason::FAULTING_MODULE, 0x10000000, 0 },
    { "a fault in another module outside the game folder", [](CrashSnapshot& s) { s.registers.general.dwEip = 0x20000100; },
      CulpritReason::FAULTING_MODULE, 0x20000000, 0 },
    { "a fault in scmcrash itself", [](CrashSnapshot& s) { s.registers.general.dwEip = 0x62800100; },
      CulpritReason::FAULTING_MODULE, 0x62800000, 0 },
    { "a fault in the host, patched by a plugin",
      [](CrashSnapshot& s) { s.registers.general.dwEip = 0x00571B73; PatchedFault(s, 0x00571B63, 0x11000020); Frames(s, { 0x10000010 }); },
      CulpritReason::PATCHED_FAULT, 0x11000000, 0 },
    { "a fault in the host beside scmcrash's own site patch",
      [](CrashSnapshot& s) { s.registers.general.dwEip = SCRIPT_COMMAND_SITE + 8; PatchedFault(s, SCRIPT_COMMAND_SITE - 4, 0x62800100); },
      CulpritReason::HOST, 0x00400000, 0 },
    { "a fault in the host, patched to jump into the system",
      [](CrashSnapshot& s) { s.registers.general.dwEip = 0x00571B73; PatchedFault(s, 0x00571B63, 0x7B600020); },
      CulpritReason::HOST, 0x00400000, 0 },
    { "a plugin frame below a system DLL frame, the fault in the system",
      [](CrashSnapshot& s) { s.registers.general.dwEip = 0x7B600100; Frames(s, { 0x7B600200, 0x00401000, 0x10000300, 0x11000010 }); },
      CulpritReason::CALL_STACK, 0x10000000, 0x10000300 },
    { "a fault in no module, a plugin in the call stack",
      [](CrashSnapshot& s) { s.registers.general.dwEip = 0x00000000; Frames(s, { 0x02000000, 0x20000010 }); },
      CulpritReason::CALL_STACK, 0x20000000, 0x20000010 },
    { "a fault in the host with only the host and the system in the call stack",
      [](CrashSnapshot& s) { s.registers.general.dwEip = 0x00571B73; Frames(s, { 0x00401000, 0x7B600010 }); },
      CulpritReason::HOST, 0x00400000, 0 },
    { "a fault in no module and no frame", [](CrashSnapshot& s) { s.registers.general.dwEip = 0x06000000; },
      CulpritReason::HOST, 0x00400000, 0 },
    { "the executable not in the module list",
      [](CrashSnapshot& s) { s.registers.general.dwEip = 0x06000000; s.host.bHaveExe = false; },
      CulpritReason::HOST, 0, 0 },
    { "a fault in no module where a DLL was unloaded, a plugin in the call stack",
      [](CrashSnapshot& s) { Unloaded(s); s.registers.general.dwEip = 0x06000100; Frames(s, { 0x20000010 }); },
      CulpritReason::UNLOADED_MODULE, 0, 0 },
    { "a fault in a module loaded where one was unloaded",
      [](CrashSnapshot& s) { Unloaded(s); s.registers.general.dwEip = 0x11000100; },
      CulpritReason::FAULTING_MODULE, 0x11000000, 0 },
    { "a fault in no module past every unloaded DLL",
      [](CrashSnapshot& s) { Unloaded(s); s.registers.general.dwEip = 0x06008000; },
      CulpritReason::HOST, 0x00400000, 0 },
};

TEST(ChooseCulprit, FollowsTheRulesInTheirOrder)
{
    for (const CulpritCase& c : g_culpritCases) {
        // A new snapshot for each case, because the setup functions append frames and checks and
        // would otherwise add to those of the case before.
        std::unique_ptr<CrashSnapshot> pSnap = PartSnapshot();
        c.pfnSetUp(*pSnap);
        const Culprit culprit = ChooseCulprit(*pSnap);
        EXPECT_EQ(culprit.reason, c.reason) << c.szWhat;
        // The module may be null, so it is turned into the 0 that the table uses for no module.
        EXPECT_EQ(culprit.pModule != nullptr ? culprit.pModule->dwBase : 0, c.dwModuleBase) << c.szWhat;
        EXPECT_EQ(culprit.dwFrame, c.dwFrame) << c.szWhat;
        // Checked in both directions: an unloaded module has to be given for that reason and must
        // be absent for any other.
        EXPECT_EQ(culprit.pUnloaded != nullptr, c.reason == CulpritReason::UNLOADED_MODULE) << c.szWhat;
    }
}

// The last DLL unloaded from the address is the one named, of those that lay there.
TEST(ChooseCulprit, TheLastDllUnloadedFromTheAddress)
{
    std::unique_ptr<CrashSnapshot> pSnap = PartSnapshot();
    Unloaded(*pSnap);
    // The first and last byte of later.asi, 0x4000 bytes from 0x06000000. They lie in early.dll's
    // range too, so the first match in the list would give the wrong name.
    for (uint32_t dwEip : { 0x06000000u, 0x06003FFFu }) {
        pSnap->registers.general.dwEip = dwEip;
        EXPECT_STREQ(ChooseCulprit(*pSnap).pUnloaded->szName, "later.asi") << std::hex << dwEip;
    }
    // The first byte past later.asi and the last one of early.dll. The DLL unloaded later no
    // longer covers them, so the search has to go on to the older entry.
    for (uint32_t dwEip : { 0x06004000u, 0x06007FFFu }) {
        pSnap->registers.general.dwEip = dwEip;
        EXPECT_STREQ(ChooseCulprit(*pSnap).pUnloaded->szName, "early.dll") << std::hex << dwEip;
    }
}

// A change to a fresh snapshot and the whole text ComposeCulprit writes for it, line ends
// included.
struct CulpritTextCase {
    void (*pfnSetUp)(CrashSnapshot&);
    const char* szText;
};

// The site chained with plugins\bar.dll's call, the last command recorded; the chained code faults
// under the site's return address (the site + 7).
void ChainedWithBar(CrashSnapshot& snap)
{
    // The site's patch, the last command and the frame have to be present together: the first
    // gives the line about the hooked script site, the other two the claim that the command was
    // still running.
    PutChainedSite(snap);
    LastCommand(snap);
    // The site is at 0x00469FB0, so its return address is 0x00469FB7. That lies in the command
    // routine, which starts at 0x00469F00, and the text prints it as +0xB7.
    Frames(snap, { 0x00469FB7 });
}

// The command counts as running when the fault address or a frame lies in the command routine. Its
// first byte 0x00469F00 and last byte 0x00469FFF count, 0x00469EFF and 0x0046A000 do not. The
// advice to check the command's parameters needs both a running command and the host as culprit;
// with a mod blamed, the advice names the mod. The line about the script site appears for bar.dll,
// which hooks it, and not for foo.asi with the same site. With the Steam build, the game's
// function names and the script command line are left out, though a command was recorded.
const CulpritTextCase g_textCases[] = {
    { [](CrashSnapshot& s) { s.registers.general.dwEip = 0x10000100; },
      "Likely culprit:   scripts\\foo.asi (plugin): the fault is in its code\r\n"
      "Script command:   none ran through the hook before the crash\r\n"
      "Advice:           update or remove scripts\\foo.asi first, and send this file to its author\r\n" },
    { [](CrashSnapshot& s) { s.registers.general.dwEip = 0x00571B73; PatchedFault(s, 0x00571B63, 0x20000020); },
      "Likely culprit:   D:\\tools\\overlay.dll (other): it patched the game's code at the fault\r\n"
      "Script command:   none ran through the hook before the crash\r\n"
      "Advice:           update or remove D:\\tools\\overlay.dll first, and send this file to its author\r\n" },
    { [](CrashSnapshot& s) { s.registers.general.dwEip = 0x7B600100; Frames(s, { 0x7B600200, 0x11000010 }); },
      "Likely culprit:   plugins\\bar.dll (plugin): the first mod in the call stack,\r\n"
      "                  which returns to it at 0x11000010\r\n"
      "Script command:   none ran through the hook before the crash\r\n"
      "Advice:           update or remove plugins\\bar.dll first, and send this file to its author\r\n" },
    { [](CrashSnapshot& s) { ChainedWithBar(s); s.registers.general.dwEip = 0x11000050; },
      "Likely culprit:   plugins\\bar.dll (plugin): the fault is in its code\r\n"
      "                  it hooks the script site, which runs at every script command\r\n"
      "Script command:   the crash came while the game ran the last one: 00A5 of thread 'intro' at mission+0x490 (1168, jump -1168)\r\n"
      "                  (the return address 0x00469FB7 lies in the game's CRunningScript::Process+0xB7, the routine that runs a thread's commands)\r\n"
      "Advice:           update or remove plugins\\bar.dll first, and send this file to its author\r\n" },
    { [](CrashSnapshot& s) { ChainedWithBar(s); s.registers.general.dwEip = 0x10000100; },
      "Likely culprit:   scripts\\foo.asi (plugin): the fault is in its code\r\n"
      "Script command:   the crash came while the game ran the last one: 00A5 of thread 'intro' at mission+0x490 (1168, jump -1168)\r\n"
      "                  (the return address 0x00469FB7 lies in the game's CRunningScript::Process+0xB7, the routine that runs a thread's commands)\r\n"
      "Advice:           update or remove scripts\\foo.asi first, and send this file to its author\r\n" },
    { [](CrashSnapshot& s) { s.registers.general.dwEip = 0x00571B73; },
      "Likely culprit:   gta_sa.exe, the game's own code: it often fails on bad data from a script or mod\r\n"
      "                  the fault is inside the game's CEntity::RegisterReference+0x3\r\n"
      "Script command:   none ran through the hook before the crash\r\n"
      "Advice:           remove the mods and scripts added last, one at a time\r\n" },
    // 0x30000 into the table's largest gap, after the function at 0x00764F60.
    { [](CrashSnapshot& s) { s.registers.general.dwEip = 0x00794F60; },
      "Likely culprit:   gta_sa.exe, the game's own code: it often fails on bad data from a script or mod\r\n"
      "                  the fault is in an unnamed function after _rwD3D9VSGetRadiusInLocalSpace+0x30000 of the game\r\n"
      "Script command:   none ran through the hook before the crash\r\n"
      "Advice:           remove the mods and scripts added last, one at a time\r\n" },
    { [](CrashSnapshot& s) { s.registers.general.dwEip = 0x00401234; },
      "Likely culprit:   gta_sa.exe, the game's own code: it often fails on bad data from a script or mod\r\n"
      "Script command:   none ran through the hook before the crash\r\n"
      "Advice:           remove the mods and scripts added last, one at a time\r\n" },
    { [](CrashSnapshot& s) {
          // The fault is put in a system DLL, which is not blamed itself, so the choice falls to
          // the call stack.
          s.registers.general.dwEip = 0x7B600100;
          // This return address is also the key under which the export name below is looked up, so
          // the two have to be equal.
          Frames(s, { 0x11000010 });
          // The return address, the start of the exported function and its name. The text shows
          // the distance between the two: 0x11000010 - 0x11000000 gives InstallHooks+0x10.
          s.exports.aNames[0] = { 0x11000010, 0x11000000, "InstallHooks" };
          // The count makes the entry above part of the snapshot.
          s.exports.nNames = 1;
      },
      "Likely culprit:   plugins\\bar.dll (plugin): the first mod in the call stack,\r\n"
      "                  which returns to it at 0x11000010, bar.dll!InstallHooks+0x10\r\n"
      "Script command:   none ran through the hook before the crash\r\n"
      "Advice:           update or remove plugins\\bar.dll first, and send this file to its author\r\n" },
    { [](CrashSnapshot& s) { s.host.bHaveExe = false; },
      "Likely culprit:   the executable, the game's own code: it often fails on bad data from a script or mod\r\n"
      "Script command:   none ran through the hook before the crash\r\n"
      "Advice:           remove the mods and scripts added last, one at a time\r\n" },
    // The command routine runs from 0x00469F00 to 0x0046A000 (excluded), and the game's table names
    // the function at 0x00469F00 CRunningScript::Process: both written out here.
    { [](CrashSnapshot& s) { LastCommand(s); s.registers.general.dwEip = 0x00571B73; Frames(s, { 0x00401000, 0x00469F87, 0x0046A21B }); },
      "Likely culprit:   gta_sa.exe, the game's own code: it often fails on bad data from a script or mod\r\n"
      "                  the fault is inside the game's CEntity::RegisterReference+0x3\r\n"
      "Script command:   the crash came while the game ran the last one: 00A5 of thread 'intro' at mission+0x490 (1168, jump -1168)\r\n"
      "                  (the return address 0x00469F87 lies in the game's CRunningScript::Process+0x87, the routine that runs a thread's commands)\r\n"
      "Advice:           check that command's parameters in the script first, then remove the mods and scripts added last, one at a time\r\n" },
    { [](CrashSnapshot& s) { LastCommand(s); s.registers.general.dwEip = 0x00469FFF; },
      "Likely culprit:   gta_sa.exe, the game's own code: it often fails on bad data from a script or mod\r\n"
      "                  the fault is inside the game's CRunningScript::Process+0xFF\r\n"
      "Script command:   the crash came while the game ran the last one: 00A5 of thread 'intro' at mission+0x490 (1168, jump -1168)\r\n"
      "                  (the fault address 0x00469FFF lies in the game's CRunningScript::Process+0xFF, the routine that runs a thread's commands)\r\n"
      "Advice:           check that command's parameters in the script first, then remove the mods and scripts added last, one at a time\r\n" },
    { [](CrashSnapshot& s) { LastCommand(s); s.registers.general.dwEip = 0x00469F00; },
      "Likely culprit:   gta_sa.exe, the game's own code: it often fails on bad data from a script or mod\r\n"
      "                  the fault is inside the game's CRunningScript::Process+0x0\r\n"
      "Script command:   the crash came while the game ran the last one: 00A5 of thread 'intro' at mission+0x490 (1168, jump -1168)\r\n"
      "                  (the fault address 0x00469F00 lies in the game's CRunningScript::Process+0x0, the routine that runs a thread's commands)\r\n"
      "Advice:           check that command's parameters in the script first, then remove the mods and scripts added last, one at a time\r\n" },
    { [](CrashSnapshot& s) {
          // This has to come first, since it marks the thread's name as read and the next line
          // takes that back.
          LastCommand(s);
          // The name 'intro' is still in the entry, but the text must print "thread ?" because the
          // flag decides.
          s.script.aHistoryNames[0].bRead = false;
          // The fault is in a named function of the game outside the command routine, so the
          // frames alone decide whether the command was still running.
          s.registers.general.dwEip = 0x00571B73;
          // The byte just before the routine, the first one after it and an address further on.
          // None of them lies inside, so the text says that the crash came from elsewhere in the
          // game.
          Frames(s, { 0x00469EFF, 0x0046A000, 0x0046A21B });
      },
      "Likely culprit:   gta_sa.exe, the game's own code: it often fails on bad data from a script or mod\r\n"
      "                  the fault is inside the game's CEntity::RegisterReference+0x3\r\n"
      "Script command:   the crash came from elsewhere in the game, after the last one: 00A5 of thread ? at mission+0x490 (1168, jump -1168)\r\n"
      "Advice:           remove the mods and scripts added last, one at a time\r\n" },
    { [](CrashSnapshot& s) { LastCommand(s); s.registers.general.dwEip = 0x7B600100; Frames(s, { 0x11000010, 0x00469F87 }); },
      "Likely culprit:   plugins\\bar.dll (plugin): the first mod in the call stack,\r\n"
      "                  which returns to it at 0x11000010\r\n"
      "Script command:   the crash came while the game ran the last one: 00A5 of thread 'intro' at mission+0x490 (1168, jump -1168)\r\n"
      "                  (the return address 0x00469F87 lies in the game's CRunningScript::Process+0x87, the routine that runs a thread's commands)\r\n"
      "Advice:           update or remove plugins\\bar.dll first, and send this file to its author\r\n" },
    // A game hung outside scripts: the main thread's place, never a fault or a crash.
    { [](CrashSnapshot& s) { LastCommand(s); HungElsewhere(s); s.registers.general.dwEip = 0x10000100; },
      "Likely culprit:   scripts\\foo.asi (plugin): the main thread hangs in its code\r\n"
      "Script command:   the freeze came from elsewhere in the game, after the last one: 00A5 of thread 'intro' at mission+0x490 (1168, jump -1168)\r\n"
      "Advice:           update or remove scripts\\foo.asi first, and send this file to its author\r\n" },
    { [](CrashSnapshot& s) { LastCommand(s); HungElsewhere(s); s.registers.general.dwEip = 0x00469F00; },
      "Likely culprit:   gta_sa.exe, the game's own code: it often fails on bad data from a script or mod\r\n"
      "                  the main thread hangs inside the game's CRunningScript::Process+0x0\r\n"
      "Script command:   the freeze came while the game ran the last one: 00A5 of thread 'intro' at mission+0x490 (1168, jump -1168)\r\n"
      "                  (the address it hangs at 0x00469F00 lies in the game's CRunningScript::Process+0x0, the routine that runs a thread's commands)\r\n"
      "Advice:           check that command's parameters in the script first, then remove the mods and scripts added last, one at a time\r\n" },
    { [](CrashSnapshot& s) { HungElsewhere(s); s.registers.general.dwEip = 0x7B600100; Frames(s, { 0x11000010 }); },
      "Likely culprit:   plugins\\bar.dll (plugin): the first mod in the main thread's call stack,\r\n"
      "                  which returns to it at 0x11000010\r\n"
      "Script command:   none ran through the hook before the freeze\r\n"
      "Advice:           update or remove plugins\\bar.dll first, and send this file to its author\r\n" },
    { [](CrashSnapshot& s) { Unloaded(s); LastCommand(s); s.registers.general.dwEip = 0x06004010; },
      "Likely culprit:   code of early.dll, which was unloaded: a mod that unloads while its thread or a hook still runs\r\n"
      "                  the fault is at early.dll+0x4010, where it lay until it was unloaded\r\n"
      "Script command:   the crash came from elsewhere in the game, after the last one: 00A5 of thread 'intro' at mission+0x490 (1168, jump -1168)\r\n"
      "Advice:           update or remove early.dll first, and send this file to its author\r\n" },
    { [](CrashSnapshot& s) { LastCommand(s); s.host.build = GameBuild::STEAM; s.registers.general.dwEip = 0x00469F10; },
      "Likely culprit:   gta_sa.exe, the game's own code: it often fails on bad data from a script or mod\r\n"
      "Advice:           remove the mods and scripts added last, one at a time\r\n" },
};

// The script command and the advice depend on which culprit was chosen, so the three parts are
// checked as one text and not line by line.
TEST(ComposeCulprit, TheModuleAndTheReasonTheScriptCommandThenOneLineOfAdvice)
{
    for (const CulpritTextCase& c : g_textCases) {
        // Starts from the same base as the choice tests, so a case states only what differs from
        // it. Without a recorded command the text says that none ran through the hook.
        std::unique_ptr<CrashSnapshot> pSnap = PartSnapshot();
        c.pfnSetUp(*pSnap);
        // The comparison is exact: a change to the wording, the column of spaces after a label or
        // a line end has to be made in the table as well.
        EXPECT_EQ(ComposePart(ComposeCulprit, *pSnap), c.szText);
    }
}

} // namespace
