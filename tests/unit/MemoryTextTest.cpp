// The memory part: the address space's figures in MiB, the walk cut short, large address awareness.
#include <gtest/gtest.h>

#include "core/MemoryText.h"
#include "TestSnapshots.h"

namespace {

std::unique_ptr<CrashSnapshot> MemorySnapshot()
{
    std::unique_ptr<CrashSnapshot> pSnap = PartSnapshot();
    MemoryFacts& memory = pSnap->memory;
    memory.bHaveWalk = true;
    memory.dwTotal = 0x7FFE0000;        // 2047.875 MiB
    memory.dwFree = 0x0CCCD000;         // 204.8 MiB and a little
    memory.dwLargestFree = 0x00100000;  // exactly 1 MiB
    memory.dwLargestFreeBase = 0x3F000000;
    memory.dwPrivate = 0x000FFFFF;      // one byte short of 1 MiB: rounded down
    pSnap->host.bHaveHeader = true;
    pSnap->host.wCharacteristics = 0x0102;   // executable, 32-bit machine: not large-address-aware
    return pSnap;
}

TEST(ComposeMemory, TheFiguresInMebibytes)
{
    EXPECT_EQ(ComposePart(ComposeMemory, *MemorySnapshot()),
              "\r\n"
              "Memory\r\n"
              "  Address space:  204.8 MiB free of 2047.8 MiB\r\n"
              "  Largest free:   1.0 MiB at 0x3F000000\r\n"
              "  Private bytes:  0.9 MiB\r\n"
              "  Large address:  not aware: 2 GiB at most\r\n");
}

TEST(ComposeMemory, WhatCouldNotBeTaken)
{
    std::unique_ptr<CrashSnapshot> pSnap = MemorySnapshot();
    pSnap->memory.dwTotal = 0xFFFE0000;
    pSnap->memory.bWalkCut = true;
    pSnap->host.wCharacteristics = 0x0122;   // and large-address-aware
    std::vector<std::string> vstrLines = PartLines(ComposePart(ComposeMemory, *pSnap));
    ASSERT_EQ(vstrLines.size(), 7u);
    EXPECT_EQ(vstrLines[2], "  Address space:  204.8 MiB free of 4095.8 MiB");
    EXPECT_EQ(vstrLines[5], "  (the walk ended early)");
    EXPECT_EQ(vstrLines[6], "  Large address:  aware");

    pSnap->memory.bHaveWalk = false;
    pSnap->host.bHaveHeader = false;
    vstrLines = PartLines(ComposePart(ComposeMemory, *pSnap));
    ASSERT_EQ(vstrLines.size(), 4u);
    EXPECT_EQ(vstrLines[2], "  Address space:  could not be walked");
    EXPECT_EQ(vstrLines[3], "  Large address:  unknown");
}

} // namespace
