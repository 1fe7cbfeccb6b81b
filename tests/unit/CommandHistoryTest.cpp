// The order in which the hook's ring is read: oldest first from the slot the next command takes.
#include <gtest/gtest.h>

#include <vector>

#include "core/CommandHistory.h"

namespace {

// The ring as the hook leaves it after nCommands commands; command k has thread 0x1000 + k,
// instruction 0x2000 + k and opcode k, so that every entry tells which command it was.
CommandHistory AfterCommands(uint32_t nCommands)
{
    CommandHistory history = {};
    for (uint32_t k = 0; k < nCommands; ++k)
        history.aEntries[k % 32] = { 0x1000 + k, 0x2000 + k, k & 0xFFFF, 0 };
    history.dwCount = nCommands;
    return history;
}

std::vector<uint32_t> CommandsOldestFirst(const CommandHistory& history)
{
    HistoryEntry aOldest[HISTORY_LENGTH];
    const size_t nTaken = HistoryOldestFirst(history, aOldest);
    std::vector<uint32_t> vnCommands;
    for (size_t i = 0; i < nTaken; ++i) {
        EXPECT_EQ(aOldest[i].dwInstruction - 0x2000, aOldest[i].dwThread - 0x1000);
        vnCommands.push_back(aOldest[i].dwThread - 0x1000);
    }
    return vnCommands;
}

std::vector<uint32_t> Range(uint32_t nFirst, uint32_t nEnd)
{
    std::vector<uint32_t> vn;
    for (uint32_t k = nFirst; k < nEnd; ++k)
        vn.push_back(k);
    return vn;
}

TEST(HistoryOldestFirst, EmptyBeforeTheFirstCommand)
{
    EXPECT_TRUE(CommandsOldestFirst(AfterCommands(0)).empty());
}

TEST(HistoryOldestFirst, APartlyFilledRingHoldsOnlyTheWrittenSlots)
{
    EXPECT_EQ(CommandsOldestFirst(AfterCommands(1)), Range(0, 1));
    EXPECT_EQ(CommandsOldestFirst(AfterCommands(31)), Range(0, 31));
}

TEST(HistoryOldestFirst, AFullRing)
{
    EXPECT_EQ(CommandsOldestFirst(AfterCommands(32)), Range(0, 32));
}

TEST(HistoryOldestFirst, ARingThatWrappedStartsAtTheSlotTheNextCommandTakes)
{
    EXPECT_EQ(CommandsOldestFirst(AfterCommands(33)), Range(1, 33));
    EXPECT_EQ(CommandsOldestFirst(AfterCommands(45)), Range(13, 45));
    EXPECT_EQ(CommandsOldestFirst(AfterCommands(64)), Range(32, 64));
    EXPECT_EQ(CommandsOldestFirst(AfterCommands(1000)), Range(968, 1000));
}

TEST(HistoryOldestFirst, ACountThatWrappedAt2To32StillGivesEveryWrittenSlot)
{
    // 2^32 + 5 commands: the count reads 5, and all 32 slots hold commands; slot 5 is the oldest.
    CommandHistory history = AfterCommands(64);
    history.dwCount = 5;
    const std::vector<uint32_t> vnCommands = CommandsOldestFirst(history);
    ASSERT_EQ(vnCommands.size(), 32u);
    EXPECT_EQ(vnCommands.front(), 37u);   // slot 5 was last written by command 37
    EXPECT_EQ(vnCommands.back(), 36u);    // slot 4 by command 36
}

TEST(HistoryOldestFirst, TheOpcodeWordComesWithItsEntry)
{
    HistoryEntry aOldest[HISTORY_LENGTH];
    const CommandHistory history = AfterCommands(40);
    ASSERT_EQ(HistoryOldestFirst(history, aOldest), 32u);
    EXPECT_EQ(aOldest[0].dwOpcode, 8u);
    EXPECT_EQ(aOldest[31].dwOpcode, 39u);
}

} // namespace
