// The walk of the running threads over records held by the test: an ordinary list, an empty one,
// one that breaks off, one that loops and one longer than the walk's bound.
#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <vector>

#include "core/ActiveList.h"

namespace {

// The memory that the walk sees: an address with no entry here is one that cannot be read.
std::map<uint32_t, ScriptThread> g_records;   // what the reader finds, by host address
std::vector<uint32_t> g_vdwReads;             // every address the walk asked for

// WalkActiveList takes this as its reader. The address is logged before the lookup, so a failed
// read is counted too, and on a miss the record is left as it was.
bool ReadFromTest(uint32_t dwAddress, ScriptThread& record)
{
    g_vdwReads.push_back(dwAddress);
    const auto it = g_records.find(dwAddress);
    if (it == g_records.end())
        return false;
    record = it->second;
    return true;
}

// Records at the given addresses, each linked to the next, the last to dwLastNext.
void Chain(const std::vector<uint32_t>& vdwAddresses, uint32_t dwLastNext)
{
    g_records.clear();
    g_vdwReads.clear();
    for (size_t i = 0; i < vdwAddresses.size(); ++i) {
        ScriptThread record = {};
        // The sum and the comparison bind before the conditional, so the last index takes
        // dwLastNext: 0 ends the list and a listed address closes a loop.
        record.pNext = i + 1 < vdwAddresses.size() ? vdwAddresses[i + 1] : dwLastNext;
        // The time tells the record's position, so a test can see that the right record was kept:
        // index 2 gives 1002.
        record.dwWakeUpTime = 1000 + static_cast<uint32_t>(i);
        g_records[vdwAddresses[i]] = record;
    }
}

std::vector<uint32_t> Listed(const ActiveList& list)
{
    std::vector<uint32_t> vdw;
    for (size_t i = 0; i < list.nThreads; ++i)
        vdw.push_back(list.aThreads[i].dwAddress);
    return vdw;
}

std::unique_ptr<ActiveList> Walk(uint32_t dwFirst)
{
    std::unique_ptr<ActiveList> pList(new ActiveList());
    WalkActiveList(*pList, dwFirst, ReadFromTest);
    return pList;
}

TEST(WalkActiveList, FollowsTheNextLinksToAZeroLink)
{
    // The links go up to 0x02000000 and then back below the first address, so the expected order
    // comes from the links and not from sorted addresses.
    const std::vector<uint32_t> vdw = { 0x00A8B5C0, 0x02000000, 0x00A8B430 };
    Chain(vdw, 0);
    const auto pList = Walk(vdw[0]);
    EXPECT_EQ(pList->end, ActiveListEnd::END);
    EXPECT_EQ(Listed(*pList), vdw);
    EXPECT_EQ(pList->aThreads[1].record.pNext, 0x00A8B430u);
    EXPECT_EQ(pList->aThreads[2].record.dwWakeUpTime, 1002u);
    EXPECT_EQ(g_vdwReads, vdw);
}

TEST(WalkActiveList, AnEmptyListReadsNothing)
{
    Chain({}, 0);
    const auto pList = Walk(0);
    EXPECT_EQ(pList->end, ActiveListEnd::END);
    EXPECT_EQ(pList->nThreads, 0u);
    EXPECT_TRUE(g_vdwReads.empty());
}

TEST(WalkActiveList, StopsAtARecordThatCannotBeRead)
{
    // The third read fails. The two records before it stay listed, and dwStop holds the address
    // that failed.
    Chain({ 0x00A8B5C0, 0x00A8B6A0 }, 0x0BAD0000);
    const auto pList = Walk(0x00A8B5C0);
    EXPECT_EQ(pList->end, ActiveListEnd::UNREADABLE);
    EXPECT_EQ(pList->dwStop, 0x0BAD0000u);
    EXPECT_EQ(Listed(*pList), (std::vector<uint32_t>{ 0x00A8B5C0, 0x00A8B6A0 }));
}

TEST(WalkActiveList, NamesALoopBackToAnyListedRecord)
{
    const std::vector<uint32_t> vdw = { 0x00A8B5C0, 0x00A8B6A0, 0x00A8B780, 0x03000000 };
    // The loop goes back to the head, to each middle record and to the last record itself, so a
    // check against the head alone would not pass.
    for (uint32_t dwBackTo : vdw) {
        Chain(vdw, dwBackTo);
        const auto pList = Walk(vdw[0]);
        EXPECT_EQ(pList->end, ActiveListEnd::LOOP) << std::hex << dwBackTo;
        EXPECT_EQ(pList->dwStop, dwBackTo);
        EXPECT_EQ(Listed(*pList), vdw);
        EXPECT_EQ(g_vdwReads, vdw) << "each record read once";
    }
}

TEST(WalkActiveList, ARecordThatLinksToItself)
{
    Chain({ 0x00A8B5C0 }, 0x00A8B5C0);
    const auto pList = Walk(0x00A8B5C0);
    EXPECT_EQ(pList->end, ActiveListEnd::LOOP);
    EXPECT_EQ(pList->nThreads, 1u);
}

TEST(WalkActiveList, StopsAtItsBoundOnALongerList)
{
    std::vector<uint32_t> vdw;
    // Steps of 0x100 keep the addresses distinct, so the bound stops the walk and not a loop.
    for (uint32_t i = 0; i < MAX_ACTIVE_LINKS + 10; ++i)
        vdw.push_back(0x10000000 + i * 0x100);
    Chain(vdw, 0);
    const auto pList = Walk(vdw[0]);
    EXPECT_EQ(pList->end, ActiveListEnd::LINK_LIMIT);
    EXPECT_EQ(pList->nThreads, MAX_ACTIVE_LINKS);
    // The stop is the first address left out, and the read count below shows that it was never
    // read.
    EXPECT_EQ(pList->dwStop, vdw[MAX_ACTIVE_LINKS]);
    EXPECT_EQ(g_vdwReads.size(), MAX_ACTIVE_LINKS);
}

TEST(WalkActiveList, AListOfExactlyTheBoundEndsNormally)
{
    std::vector<uint32_t> vdw;
    for (uint32_t i = 0; i < MAX_ACTIVE_LINKS; ++i)
        vdw.push_back(0x10000000 + i * 0x100);
    Chain(vdw, 0);
    const auto pList = Walk(vdw[0]);
    // The zero link after the last allowed record is an end, not a list cut short at the bound.
    EXPECT_EQ(pList->end, ActiveListEnd::END);
    EXPECT_EQ(pList->nThreads, MAX_ACTIVE_LINKS);
}

} // namespace
