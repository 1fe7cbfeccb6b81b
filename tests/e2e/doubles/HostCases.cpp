// The host double's cases of the crash report, the hook, start-up, delivery, mends and number
// formats: each a list of steps that the driver's row of the same name runs and checks.
#include "HostCases.h"

#include "HostSteps.h"

void CrashCamera()
{
    LoadPlugin();
    SetThread(THREAD_INTRO, "intro\0\0\0");
    // The slots hold raw 32-bit words, integers as they are and floats as their bit pattern:
    // 13.25f goes in as 0x41540000.
    SetSlots(4, 105, Bits(2488.5f), Bits(-1666.75f), Bits(13.25f));
    RunCommand(THREAD_INTRO, 0x0001);
    RunCommand(THREAD_INTRO, 0x00A5);
    RunCommand(THREAD_INTRO, 0x009A);
    CrashAtCamera();
}

// The crash of CrashCamera with no thread set up and no command run, so there is no command for
// the report to name.
void CrashNoCommandYet()
{
    LoadPlugin();
    CrashAtCamera();
}

void CrashScriptParsing()
{
    LoadPlugin();
    SetThread(THREAD_INTRO, "main\0\0\0\0");
    SetSlots(7, 0, 0, 0, 0);
    RunCommand(THREAD_INTRO, 0x0002);
    // The first value is EIP. At 0 the jump itself faults, as Windows keeps the lowest 64 KiB
    // unmapped; the 0xFFFF of CrashInexistentOpcode is the last byte of that range.
    Crash(Fault::JUMP_ONLY, { 0x00000000, 0x00000001, 0x00000002, THREAD_INTRO + 1, 0x00000003, THREAD_INTRO, 0x00000004,
                              0x00EFFD10, 0x00EFFD00, EFLAGS_PLAIN });
}

void CrashInexistentOpcode()
{
    LoadPlugin();
    SetThread(THREAD_INTRO, "nuva\0\0\0\0");
    RunCommand(THREAD_INTRO, 0x0A8C);
    Crash(Fault::JUMP_ONLY, { 0x0000FFFF, 0x00000A8C, 0x00000000, THREAD_INTRO, 0x0000FFFF, THREAD_INTRO, 0x00000000,
                              0x00EFFD10, 0x00EFFD00, EFLAGS_PLAIN });
}

void CrashIllegalInstruction()
{
    LoadPlugin();
    SetThread(THREAD_INTRO, "carshop\0");
    SetSlots(0, 0, 0, 0, 0);
    RunCommand(THREAD_INTRO, 0x00A5);
    Crash(Fault::ILLEGAL_INSTRUCTION, { 0x004C9691, 0x00000190, 0x00000000, 0x00000000, 0x00000000, 0x00000000,
                                        THREAD_INTRO, 0x00EFFE00, 0x00EFFDF0, EFLAGS_PLAIN });
}

void CrashDivideByZero()
{
    LoadPlugin();
    SetThread(THREAD_INTRO, "garage\0\0");
    RunCommand(THREAD_INTRO, 0x00A6);
    // Set after the command has passed the site: a report that shows this value, -1 as a signed
    // integer, must have read the slots at the crash.
    SetSlots(0xFFFFFFFF, 0, 0, 0, 0);
    Crash(Fault::DIVIDE_BY_ZERO, { 0x006D1136, 0x00000064, 0x00000001, 0x00000000, 0x00000000, MODEL_INFO_400,
                                   0x00000002, 0x00EFFE00, 0x00EFFDF0, EFLAGS_PLAIN });
}

void CrashOverflowTrap()
{
    LoadPlugin();
    SetThread(THREAD_INTRO, "heli\0\0\0\0");
    RunCommand(THREAD_INTRO, 0x00A7);
    SetSlots(3, Bits(0.5f), Bits(-2.0f), Bits(100.0f), 0);
    // The x86 INTO instruction traps only while the overflow flag is set, hence flags other than
    // EFLAGS_PLAIN here.
    Crash(Fault::OVERFLOW_TRAP, { 0x00749B7A, 0x00000001, 0x00000002, 0x00000003, 0x00871680, 0x00000005,
                                  0x00000006, 0x00EFFE00, 0x00EFFDF0, EFLAGS_OVERFLOW });
}

void CrashBreakpoint()
{
    LoadPlugin();
    SetThread(THREAD_INTRO, "wanted\0\0");
    RunCommand(THREAD_INTRO, 0x0001);
    Crash(Fault::BREAKPOINT, { 0x005F87AA, 0x00000ABC, 0x00000000, 0x00000000, 0x00000000, 0x00000000,
                               0x00000000, 0x00EFFE00, 0x00EFFDF0, EFLAGS_PLAIN });
}

void HookName3()
{
    LoadPlugin();
    // The name field has eight bytes; those after the first zero are leftovers and must not reach
    // the report.
    SetThread(THREAD_INTRO, "abc\0GARB");
    RunCommand(THREAD_INTRO, 0x0001);
    CrashUnknown();
}

void HookName8()
{
    LoadPlugin();
    SetThread(THREAD_INTRO, "abcdefgh");
    // All eight bytes are in use with no zero to end them, so a reader that looks for one would
    // run on into these bytes.
    PutBytesAfterName(THREAD_INTRO);
    RunCommand(THREAD_INTRO, 0x0001);
    CrashUnknown();
}

void HookNameEmpty()
{
    LoadPlugin();
    SetThread(THREAD_INTRO, "\0xyzxyzx");
    RunCommand(THREAD_INTRO, 0x0001);
    CrashUnknown();
}

void HookShorterNameAfterLonger()
{
    LoadPlugin();
    SetThread(THREAD_INTRO, "abcdefgh");
    PutBytesAfterName(THREAD_INTRO);
    RunCommand(THREAD_INTRO, 0x0001);
    // The same record gets a shorter name. If only its two letters were copied over the last name,
    // "xycdefgh" would come out.
    SetThread(THREAD_INTRO, "xy\0\0\0\0\0\0");
    PutBytesAfterName(THREAD_INTRO);
    RunCommand(THREAD_INTRO, 0x0001);
    CrashUnknown();
}

void HookTwoThreads()
{
    LoadPlugin();
    SetThread(THREAD_INTRO, "first\0\0\0");
    SetThread(THREAD_OTHER, "second\0\0");
    SetSlots(0xFFFFFFFF, 0, 0, 0, 0);
    RunCommand(THREAD_INTRO, 0x0002);
    RunCommand(THREAD_OTHER, 0x00A6);
    CrashUnknown();
}

void HookOpcodeTopBit()
{
    LoadPlugin();
    SetThread(THREAD_INTRO, "topbit\0\0");
    SetSlots(1, 2, 3, 4, 5);
    // 0x80A5 is opcode 0x00A5 with bit 15 set.
    RunCommand(THREAD_INTRO, 0x80A5);
    CrashUnknown();
}

void HookCounterWrap()
{
    LoadPlugin();
    SetThread(THREAD_INTRO, "count\0\0\0");
    // Three commands take a 16-bit counter from 0xFFFE through 0xFFFF and 0 to 1. The words set
    // beside it would show a carry or too wide a write.
    SetCounter(0xFFFE);
    SetCounterNeighbours(0xCAFE, 0xBEEF);
    RunCommand(THREAD_INTRO, 0x0001);
    RunCommand(THREAD_INTRO, 0x0001);
    RunCommand(THREAD_INTRO, 0x0003);
    CrashUnknown();
}

void StartupPatch()
{
    // Checked before loading, so that the patch found afterwards can only have come with the
    // plugin.
    Check(memcmp(&At<uint8_t>(SCRIPT_COMMAND_SITE), ORIGINAL_SITE_BYTES, 7) == 0, "site holds the game's bytes before loading");
    LoadPlugin();
    CheckPatch();
    CheckSiteProtection(SITE_PROTECTION);
    SetThread(THREAD_INTRO, "start\0\0\0");
    RunCommand(THREAD_INTRO, 0x0001);
    CrashUnknown();
}

void StartupReadOnlySite()
{
    // Set before loading, so that the plugin must make the page writable for its patch and then
    // put PAGE_READONLY back.
    SetSiteProtection(PAGE_READONLY);
    LoadPlugin();
    CheckPatch();
    CheckSiteProtection(PAGE_READONLY);
}

void StartupRelocated()
{
    // With its preferred base taken, the loader must place the plugin elsewhere and relocate it.
    ReservePreferredBase();
    LoadPlugin();
    CheckRelocated();
    CheckPatch();
    CheckFilterIsPlugin();
    SetThread(THREAD_INTRO, "moved\0\0\0");
    RunCommand(THREAD_INTRO, 0x0001);
    CrashUnknown();
}

void StartupPreviousFilter()
{
    InstallHostFilter();
    LoadPlugin();
    CheckFilterIsPlugin();
    SetThread(THREAD_INTRO, "filter\0\0");
    RunCommand(THREAD_INTRO, 0x0001);
    CrashUnknown();
}

void StartupOtherReasons()
{
    LoadPlugin();
    // The site and the filter are put back first, so that an entry call that wrongly repeated the
    // start-up work would leave a trace.
    RestoreOriginalSite();
    InstallHostFilter();
    CallEntryWithOtherReasons();
    StartAndEndThread();
}

// Several delivery cases share these steps and differ only in what is set up around them, so a
// change here touches them all.
void DeliveryPlainCrash()
{
    LoadPlugin();
    SetThread(THREAD_INTRO, "deliver\0");
    RunCommand(THREAD_INTRO, 0x0001);
    CrashUnknown();
}

void DeliveryOwnerWindow()
{
    OpenEmptyTitledWindow();
    DeliveryPlainCrash();
}

void MendUnload()
{
    LoadPlugin();
    FreePlugin(3);
    // From here on the plugin has been freed: a site still leading into unmapped code would fault
    // at the next command.
    SetThread(THREAD_INTRO, "unload\0\0");
    RunCommand(THREAD_INTRO, 0x0001);
    RunCommand(THREAD_INTRO, 0x0003);
    CrashUnknown();
}

void MendSecondThread()
{
    LoadPlugin();
    SetThread(THREAD_INTRO, "intro\0\0\0");
    RunCommand(THREAD_INTRO, 0x0001);
    StartSecondCrasher();
    CrashAtCamera();
}

void MendFaultInFilter()
{
    LoadPlugin();
    SetThread(THREAD_INTRO, "locked\0\0");
    RunCommand(THREAD_INTRO, 0x0002);
    // Locked only once the command has run, so that it is the crash handling that meets the locked
    // slots.
    LockSlots();
    Crash(Fault::ILLEGAL_INSTRUCTION, { 0x00465F3F, 0, 0, 0, 0, THREAD_INTRO, 0, 0x00EFFE00, 0x00EFFDF0, EFLAGS_PLAIN });
}

void MendNoHeap()
{
    LoadPlugin();
    CheckNoHeapImports();
    SetThread(THREAD_INTRO, "noheap\0\0");
    RunCommand(THREAD_INTRO, 0x0001);
    CrashAtCamera();
}

void FormatExponents()
{
    LoadPlugin();
    SetThread(THREAD_INTRO, "format\0\0");
    RunCommand(THREAD_INTRO, 0x009A);
    // The last word is positive infinity; 1e10f and 1e-5f are far enough from 1 for C's %g to
    // write an exponent.
    SetSlots(7, static_cast<uint32_t>(-8), Bits(1e10f), Bits(1e-5f), 0x7F800000);
    CrashUnknown();
}

void FormatSpecialValues()
{
    LoadPlugin();
    SetThread(THREAD_INTRO, "format\0\0");
    RunCommand(THREAD_INTRO, 0x00A7);
    // These are the lowest signed integer, negative infinity, a quiet NaN and 123456789, which a
    // float can only hold as 123456792.
    SetSlots(0x80000000, 0xFF800000, 0x7FC00000, Bits(123456789.0f), 0);
    CrashUnknown();
}

void FormatPlainValues()
{
    LoadPlugin();
    SetThread(THREAD_INTRO, "format\0\0");
    RunCommand(THREAD_INTRO, 0x00A5);
    // C's %g writes 0.0001 and 100000 without an exponent, but 1000000 as 1e+06.
    SetSlots(0, Bits(0.0001f), Bits(100000.0f), Bits(1000000.0f), 0);
    CrashUnknown();
}
