#include "win/Report.h"

#include <cstring>

#include "core/BoxText.h"
#include "core/ExtendedSection.h"
#include "core/FreezeText.h"
#include "core/ReportText.h"
#include "win/CrashBox.h"
#include "win/CrashPath.h"
#include "win/DebugSymbols.h"
#include "win/FilterKeeper.h"
#include "win/HostCodeFile.h"
#include "win/LoaderLock.h"
#include "win/Minidump.h"
#include "win/MissionFile.h"
#include "win/ReportFile.h"
#include "win/TakeFreeze.h"

namespace {

HookRecords g_hook;

// The report's buffers, here and in the modules it calls, are static rather than on a stack: there
// is one report per process, and where the report thread cannot take the crash the report is made
// on the faulting thread, whose stack may be nearly used up.
char g_szCodeLine[CODE_LINE_SIZE];
char g_szErrorDesc[ERROR_DESC_SIZE];
char g_szErrorString[ERROR_STRING_SIZE];
char g_szOpcodeParamDump[OPCODE_DUMP_SIZE];
char g_szBoxText[BOX_TEXT_SIZE];
constinit CrashSnapshot g_snapshot {};   // its registers have defaults: constinit keeps it free of start-up code
char g_szExtendedSection[EXTENDED_SECTION_SIZE];
char g_szFileText[ERROR_STRING_SIZE + 4 + EXTENDED_SECTION_SIZE];   // report, separator, section: the dump's comment

// errordump.txt: the report goes to the file before the rest of the facts are taken, so that a
// fault in their reads, which ends the process through the guard, still leaves the report whole.
SaveOutcome WriteReportFile(const CrashRecord& crash)
{
    // Each part adds to a snapshot that starts empty; a freeze's report, withdrawn, may have filled it.
    memset(static_cast<void*>(&g_snapshot), 0, sizeof g_snapshot);   // its defaults are all zero
    TakeReportFacts(g_snapshot, *crash.pExceptionInfo, g_hook);
    const ScriptSnapshot& script = g_snapshot.script;
    const ReportBuffers buffers = { g_szCodeLine, g_szErrorDesc, g_szErrorString, g_szOpcodeParamDump };
    const uint32_t* pSlots = script.bHaveParamSlots ? script.adwParamSlots : nullptr;
    // A freeze has no fault to diagnose: its error line says where the game stands.
    g_snapshot.bFrozen = crash.dwCode == FREEZE_CODE;
    if (g_snapshot.bFrozen) {
        g_snapshot.freeze = TheFreezeFacts();
        FreezeErrorText(g_szErrorDesc, sizeof g_szErrorDesc, g_snapshot.freeze);
        ComposeAroundDescription(buffers, crash.dwCode, g_snapshot.registers.general, *g_hook.pLastCommand, pSlots);
    } else {
        ComposeWholeReport(buffers, crash.dwCode, g_snapshot.registers.general, *g_hook.pLastCommand, pSlots);
    }
    OpenReportFile();
    AppendToReportFile(g_szErrorString);

    TakeSectionFacts(g_snapshot, *crash.pExceptionInfo, crash.dwThreadBlock, g_hook);
    ComposeExtendedSection(g_szExtendedSection, sizeof g_szExtendedSection, g_snapshot);
    AppendToReportFile(SectionSeparator(g_szErrorString));
    AppendToReportFile(g_szExtendedSection);
    return CloseReportFile();
}

// The watcher stays silent once the report is in a file or the player saw its box, and says that a
// crash was taken when the game ends before either.
void TellWatcher(GameState state)
{
    InterlockedExchange(reinterpret_cast<volatile LONG*>(&g_hook.pWatch->dwState), static_cast<LONG>(state));
}

// Where the report thread cannot run, the watchdog may not either, and nothing would end the process
// if the box hung: the box comes only when the loader lock, which its first window may need, is free
// or this thread's.
bool BoxCanShow(bool bFaulting)
{
    return !bFaulting || LoaderLockIsFree();
}

} // namespace

void PrepareReport(const HookRecords& hook)
{
    g_hook = hook;
    PrepareReportFile();
    PrepareHostCodeFile();
}

void ReportCrash(bool bFaulting)
{
    g_hook.pWatch->dwCrashCode = TheCrash().dwCode;
    TellWatcher(GameState::CRASH_TAKEN);
    const SaveOutcome saved = WriteReportFile(TheCrash());
    if (saved.place != SaveOutcome::Place::NOWHERE)
        TellWatcher(GameState::REPORT_DELIVERED);
    if (!BoxCanShow(bFaulting))
        EndProcess(true);

    ComposeBoxText(g_szBoxText, g_szErrorString, saved);
    JoinReportFileText(g_szFileText, sizeof g_szFileText, g_szErrorString, g_szExtendedSection);
    LetDumpBegin();
    // At a freeze the player has answered already, in the freeze's box.
    if (g_snapshot.bFrozen)
        EnterPhase(CrashPhase::BOX_CLOSED);
    else
        ShowCrashBox(g_szBoxText);
    TellWatcher(GameState::REPORT_DELIVERED);
    const bool bDumpDone = FinishDump();
    const bool bSymbolsDone = bDumpDone && FinishAfterDump();
    CallReplacedFilter(TheCrash().pExceptionInfo);
    // ExitProcess waits for the loader lock, which the dump writer and the symbol look-up hold while
    // they work: an unfinished one ends the process at once.
    if (!bDumpDone)
        DiscardMinidump();
    EndProcess(!bDumpDone || !bSymbolsDone);
}

// The freeze's file stands for the report while the player is asked: the watcher keeps silent if the
// game is ended meanwhile, and speaks again once the file is withdrawn.
void WriteFreezeReport(const CrashRecord& freeze)
{
    SetOlderReportAside();
    if (WriteReportFile(freeze).place != SaveOutcome::Place::NOWHERE)
        TellWatcher(GameState::REPORT_DELIVERED);
}

void WithdrawFreezeReport()
{
    RemoveSavedReport();
    PutOlderReportBack();
    TellWatcher(GameState::RUNNING);
}

void WriteCrashDump()
{
    const CrashRecord& crash = TheCrash();
    AppendDumpNote(WriteMinidump(crash.pExceptionInfo, crash.dwThreadId, g_szFileText), strlen(g_szFileText));
}

void NoteDumpFault(DWORD dwCode)
{
    DiscardMinidump();
    AppendDumpNote({ DumpResult::WRITER_FAULTED, 0, 0, false, dwCode, 0, 0 }, strlen(g_szFileText));
}

void AppendCrashSymbols()
{
    AppendMissionPlaces(g_snapshot, g_szFileText);
    AppendDebugSymbols(g_snapshot, g_szFileText);
}
