// The loop of a thread without a wait, found in the hook's history: the shortest cycle that the
// newest commands of one thread repeat, one pass from its lowest address.
#include <gtest/gtest.h>

#include <vector>

#include "core/ScriptLoop.h"

namespace {

constexpr uint32_t LOOPER = 0x00A8B5F0;
constexpr uint32_t OTHER  = 0x00A8B6D0;

// nLead commands of another thread, then the looping thread's pass run nCommands times in all
// (cut to the last HISTORY_LENGTH, as the ring keeps them).
std::vector<HistoryEntry> History(size_t nLead, const std::vector<uint32_t>& vdwPass, size_t nCommands)
{
    std::vector<HistoryEntry> entries;
    for (size_t i = 0; i < nLead; ++i)
        entries.push_back({ OTHER, 0x1000 + static_cast<uint32_t>(i), 1, 0 });
    for (size_t i = 0; i < nCommands; ++i)
        entries.push_back({ LOOPER, vdwPass[i % vdwPass.size()], static_cast<uint32_t>(i % vdwPass.size()), 0 });
    if (entries.size() > HISTORY_LENGTH)
        entries.erase(entries.begin(), entries.end() - HISTORY_LENGTH);
    return entries;
}

std::vector<uint32_t> Pass(const ScriptLoop& loop)
{
    std::vector<uint32_t> vdw;
    for (size_t i = 0; i < loop.nCommands; ++i)
        vdw.push_back(loop.aCommands[i].dwInstruction);
    return vdw;
}

struct LoopCase {
    const char* szWhat;
    size_t nLead;
    std::vector<uint32_t> vdwPass;   // in the order the thread runs them
    size_t nCommands;
    std::vector<uint32_t> vdwFound;  // one pass from the lowest address
};

const LoopCase g_loopCases[] = {
    { "a jump to itself", 0, { 0xA8BA01 }, 40, { 0xA8BA01 } },
    { "three commands, entered at the second", 0, { 0xA8BA08, 0xA8BA10, 0xA8BA01 }, 40, { 0xA8BA01, 0xA8BA08, 0xA8BA10 } },
    { "after another thread's commands", 20, { 0xA49A00, 0xA49A07 }, 12, { 0xA49A00, 0xA49A07 } },
    { "sixteen commands, seen twice", 0,
      { 0x10, 0x20, 0x30, 0x40, 0x50, 0x60, 0x70, 0x80, 0x90, 0xA0, 0xB0, 0xC0, 0xD0, 0xE0, 0xF0, 0x100 }, 32,
      { 0x10, 0x20, 0x30, 0x40, 0x50, 0x60, 0x70, 0x80, 0x90, 0xA0, 0xB0, 0xC0, 0xD0, 0xE0, 0xF0, 0x100 } },
    // A pass that goes through one address twice, by two ways: the cycle is the whole pass.
    { "an address twice in a pass", 0, { 0x40, 0x44, 0x40, 0x48 }, 32, { 0x40, 0x44, 0x40, 0x48 } },
};

TEST(FindScriptLoop, TheShortestCycleFromItsLowestAddress)
{
    for (const LoopCase& c : g_loopCases) {
        const std::vector<HistoryEntry> entries = History(c.nLead, c.vdwPass, c.nCommands);
        const ScriptLoop loop = FindScriptLoop(entries.data(), entries.size());
        EXPECT_TRUE(loop.bFound) << c.szWhat;
        EXPECT_EQ(loop.dwThread, LOOPER) << c.szWhat;
        EXPECT_EQ(Pass(loop), c.vdwFound) << c.szWhat;
        EXPECT_EQ(loop.dwFirst, c.vdwFound.front()) << c.szWhat;
        uint32_t dwLast = 0;
        for (uint32_t dw : c.vdwFound)
            dwLast = dw > dwLast ? dw : dwLast;
        EXPECT_EQ(loop.dwLast, dwLast) << c.szWhat;
    }
}

TEST(FindScriptLoop, ALoopLongerThanHalfTheRingIsNotFoundButItsSpanIs)
{
    std::vector<uint32_t> vdwPass;
    for (uint32_t i = 0; i < 20; ++i)
        vdwPass.push_back(0x500 + 4 * i);
    const std::vector<HistoryEntry> entries = History(0, vdwPass, 50);
    const ScriptLoop loop = FindScriptLoop(entries.data(), entries.size());
    EXPECT_FALSE(loop.bFound);
    EXPECT_EQ(loop.nCommands, 0u);
    EXPECT_EQ(loop.dwFirst, 0x500u);
    EXPECT_EQ(loop.dwLast, 0x500u + 4 * 19);
}

TEST(FindScriptLoop, CommandsThatDoNotRepeatAreNoLoop)
{
    std::vector<uint32_t> vdwPass;
    for (uint32_t i = 0; i < 32; ++i)
        vdwPass.push_back(0x900 + 3 * i);
    const std::vector<HistoryEntry> entries = History(0, vdwPass, 32);
    EXPECT_FALSE(FindScriptLoop(entries.data(), entries.size()).bFound);
    // Once through, then three commands more of a pass: not yet twice.
    const std::vector<HistoryEntry> once = History(10, { 0x40, 0x44, 0x48 }, 5);
    EXPECT_FALSE(FindScriptLoop(once.data(), once.size()).bFound);
}

TEST(FindScriptLoop, AnEmptyHistoryHasNoThread)
{
    const ScriptLoop loop = FindScriptLoop(nullptr, 0);
    EXPECT_FALSE(loop.bFound);
    EXPECT_EQ(loop.dwThread, 0u);
}

} // namespace
