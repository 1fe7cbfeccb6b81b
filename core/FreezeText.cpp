/*
 * Words a freeze for the report's error line, the question box and the section, from the same
 * FreezeFacts. The texts split on the kind: a hung game is described by the main thread's EIP and
 * szWhere, a script loop by its thread and script locations. LoopThreadText and TakeLoopWords
 * supply the loop's words, so that the error line and the culprit name the same places alike. The
 * box embeds the error sentence whole, while the freeze part lists the commands one by one.
 */
#include "core/FreezeText.h"

#include "core/FaultDiagnosis.h"
#include "core/TextFormat.h"
#include "core/ThreadKind.h"

namespace {

// Room for one script location, for the loop's two ends as well as for a command in the freeze
// part's list.
constexpr size_t LOCATION_SIZE = 128;

// "'intro' (mission)", or the record's address when it could not be read.
void LoopThreadText(char* pszBuf, size_t nSize, const FreezeFacts& facts)
{
    // Without the record there is neither a name nor a kind to show, so loopThread must not be
    // read here.
    if (!facts.bHaveLoopThread) {
        FormatText(pszBuf, nSize, "at 0x%X", facts.loop.dwThread);
        return;
    }
    // The three extra characters hold the two quotes and the terminator.
    char szName[THREAD_NAME_LENGTH + 3];
    QuotedName(szName, sizeof szName, facts.loopThread.szName, THREAD_NAME_LENGTH);
    // ThreadKindOf demands this output, but the text has no use for it.
    size_t nStreamed;
    const ThreadKind kind = ThreadKindOf(facts.loop.dwThread, facts.loopThread, facts.memory, nStreamed);
    FormatText(pszBuf, nSize, "%s (%s)", szName, ThreadKindWord(kind));
}

// The loop's thread and the locations of its first and last command, as the texts name them.
struct LoopWords {
    char szThread[64];
    char szFirst[LOCATION_SIZE];
    char szLast[LOCATION_SIZE];
};

// For a SCRIPT_LOOP only: the callers deal with a hung game first, as loop is filled from the
// hook's history for that kind alone.
void TakeLoopWords(LoopWords& words, const FreezeFacts& facts)
{
    LoopThreadText(words.szThread, sizeof words.szThread, facts);
    ScriptLocationText(words.szFirst, sizeof words.szFirst, facts.loop.dwFirst, facts.memory);
    ScriptLocationText(words.szLast, sizeof words.szLast, facts.loop.dwLast, facts.memory);
}

// Seconds with one decimal, from integers: the same text in both builds.
void SecondsText(char* pszBuf, size_t nSize, uint32_t dwMs)
{
    // Cut, not rounded: 5260 ms gives 5 and 260 / 100 = 2, so "5.2 s", and 5999 ms gives "5.9 s".
    FormatText(pszBuf, nSize, "%u.%u s", dwMs / 1000, dwMs % 1000 / 100);
}

} // namespace

void FreezeErrorText(char* pszBuf, size_t nSize, const FreezeFacts& facts)
{
    // This branch returns before the loop fields are touched; EIP and szWhere say all that is
    // known of a hang.
    if (facts.kind == FreezeKind::HUNG_ELSEWHERE) {
        FormatText(pszBuf, nSize, "The game froze: its main thread hangs at 0x%08X, %s, and runs no script command.",
                   facts.dwEip, facts.szWhere);
        return;
    }
    LoopWords words;
    TakeLoopWords(words, facts);
    // With a cycle found, the sentence can give its exact number of commands. Otherwise it gives
    // only the limit that the loop exceeds, and the two locations are just the ends of what was
    // seen.
    if (facts.loop.bFound)
        FormatText(pszBuf, nSize, "The game froze: thread %s loops without a wait, %u command%s from %s to %s.",
                   words.szThread,
                   static_cast<unsigned>(facts.loop.nCommands), Plural(static_cast<unsigned>(facts.loop.nCommands)),
                   words.szFirst, words.szLast);
    else
        FormatText(pszBuf, nSize,
                   "The game froze: thread %s runs commands without a wait, a loop longer than %u commands between %s and %s.",
                   words.szThread, static_cast<unsigned>(MAX_LOOP_COMMANDS), words.szFirst, words.szLast);
}

void ComposeFreezeBox(char* pszBuf, size_t nSize, const FreezeFacts& facts)
{
    char szError[ERROR_DESC_SIZE];
    FreezeErrorText(szError, sizeof szError, facts);
    // The seconds come from FREEZE_MS, 5000 / 1000 = 5, and not from dwStillMs, which keeps the
    // wording the same for every freeze.
    FormatText(pszBuf, nSize,
               "%s\r\n\r\nThe game has drawn no frame and taken no window message for at least %u seconds.\r\n\r\n"
               "End the game and save the report (errordump.txt and errordump.dmp)?\r\n\r\n"
               "Yes: end the game now and save the report.\r\n"
               "No: keep waiting. This box closes by itself when the game moves again.",
               szError, FREEZE_MS / 1000);
}

bool ComposeFreezeCulprit(TextSink& sink, const FreezeFacts& facts)
{
    if (facts.kind != FreezeKind::SCRIPT_LOOP)
        return false;
    LoopWords words;
    TakeLoopWords(words, facts);
    // The wording claims no complete cycle, so it holds whether or not loop.bFound is set.
    Line(sink, "Likely culprit:   the script: thread %s runs commands without a wait, from %s to %s", words.szThread,
         words.szFirst, words.szLast);
    Line(sink, "Advice:           put a wait (0001 wait 0) into that loop, so that the game draws a frame between its passes");
    return true;
}

void ComposeFreezePart(TextSink& sink, const FreezeFacts& facts)
{
    char szStill[32];
    // Made before the branch, since both kinds of freeze state the time.
    SecondsText(szStill, sizeof szStill, facts.dwStillMs);
    EmptyLine(sink);
    if (facts.kind == FreezeKind::HUNG_ELSEWHERE) {
        Line(sink, "Freeze:           no frame, no window message and no script command for %s", szStill);
        Line(sink, "                  the main thread (%u) hangs at 0x%08X, %s", facts.dwMainThreadId, facts.dwEip,
             facts.szWhere);
        return;
    }
    // Only the thread's words are needed here; the locations are worked out per command below.
    char szThread[64];
    LoopThreadText(szThread, sizeof szThread, facts);
    Line(sink, "Freeze:           no frame and no window message for %s, script commands all the while", szStill);
    // Without a cycle there is no single pass to list, so the part ends after this line.
    if (!facts.loop.bFound) {
        Line(sink, "                  thread %s: no cycle within its last %u commands", szThread,
             static_cast<unsigned>(HISTORY_LENGTH));
        return;
    }
    Line(sink, "                  thread %s loops without a wait, one pass:", szThread);
    // One pass in the order that aCommands holds it, each line with the opcode in four hex digits,
    // the instruction's address and its script location.
    for (size_t i = 0; i < facts.loop.nCommands; ++i) {
        const HistoryEntry& entry = facts.loop.aCommands[i];
        char szWhere[LOCATION_SIZE];
        ScriptLocationText(szWhere, sizeof szWhere, entry.dwInstruction, facts.memory);
        Line(sink, "                    %04X at 0x%08X %s", entry.dwOpcode, entry.dwInstruction, szWhere);
    }
}
