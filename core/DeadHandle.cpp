/*
 * Finds the parameter of the last script command that named a missing entity and writes one line
 * about it. ReadOperands decodes where each parameter came from, and ComposeDeadHandle pairs these
 * operands by index with the values in the parameter slots.
 */
#include "core/DeadHandle.h"

#include "core/CommandOperands.h"
#include "core/EntityPools.h"
#include "core/TextFormat.h"

namespace {

constexpr size_t WORDS_SIZE = 256;

// The bytes of the command that its handler had read: up to where the thread stood at the crash.
bool ReadOperands(const ScriptSnapshot& script, CommandOperands& operands)
{
    // Needs at least one history entry, which ComposeDeadHandle checks first.
    const HistoryEntry& last = script.aHistory[script.nHistory - 1];
    // The saved IP belongs to this command only if the same thread ran it.
    if (!script.bHaveLastThread || script.dwLastThread != last.dwThread)
        return false;
    // An IP of 0x1007 for a command at 0x1000 gives 7 bytes. An IP before the command wraps to a
    // huge length, which the next line refuses.
    const uint32_t dwEnd = script.lastThread.dwInstructionAddress - last.dwInstruction;
    return dwEnd <= script.nCommandBytes && DecodeOperands(script.abCommand, script.nCommandBytes, dwEnd, operands);
}

} // namespace

void ComposeDeadHandle(TextSink& sink, const CrashSnapshot& snap)
{
    const ScriptSnapshot& script = snap.script;
    if (snap.host.build != GameBuild::V10_US || snap.registers.general.dwEip != ENTITY_REFERENCE_SITE ||
        script.nHistory == 0 || !script.bHaveParamSlots || !HaveAnyPool(script.pools))
        return;
    CommandOperands operands;
    if (!ReadOperands(script, operands))
        return;
    const uint32_t dwOpcode = script.aHistory[script.nHistory - 1].dwOpcode;
    for (size_t i = 0; i < operands.nOperands; ++i) {
        const uint32_t dwValue = script.adwParamSlots[i];
        if (NamesLiveEntity(script.pools, dwValue))
            continue;
        char szWords[WORDS_SIZE], szSource[32];
        HandleText(szWords, sizeof szWords, script.pools, dwValue, true);
        // No words for this value, so the search goes on to the next parameter.
        if (szWords[0] == '\0')
            continue;
        const Operand& operand = operands.aOperands[i];
        const unsigned nParameter = static_cast<unsigned>(i + 1);
        if (operand.kind == OperandKind::NUMBER) {
            Line(sink, "Entity:           %04X got the number %d, written in the script, as its parameter %u: %s", dwOpcode,
                 static_cast<int32_t>(dwValue), nParameter, szWords);
        } else {
            OperandText(szSource, sizeof szSource, operand);
            Line(sink, "Entity:           %04X got %s = %d as its parameter %u: %s", dwOpcode, szSource,
                 static_cast<int32_t>(dwValue), nParameter, szWords);
        }
        // Only the first match is reported.
        return;
    }
}
