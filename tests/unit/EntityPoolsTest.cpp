// Values read against the entity pools: handles of live, deleted and replaced entities, plain
// numbers, and addresses inside a pool's objects. Each pool below is the case's own: its slot
// count and the state bytes it puts in.
#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>

#include "core/EntityPools.h"

namespace {

// Builds three entity pools and checks the wording that HandleText and PoolPointerText give for
// numbers looked up in them. Pools() makes a fresh set for each test, which may change slots
// before the call, and the tables pair a value with its expected text. A handle is slot << 8 |
// generation, so slot 10 at generation 7 is 0x0A07. An address is described by the slot it falls
// in and its offset there, counted from the pool's base in strides. The three bases are plain
// numbers: no test puts memory at them.
constexpr uint32_t PED_OBJECTS     = 0x10000000;
constexpr uint32_t VEHICLE_OBJECTS = 0x20000000;
constexpr uint32_t OBJECT_OBJECTS  = 0x30000000;

// The three pools with the game's own slot counts, every slot free and of generation 0, then:
// ped slot 10 holds generation 7, ped slot 12 generation 9 after the handle's 7 was deleted, ped
// slot 20 was freed at generation 3; vehicle slot 29 holds generation 2; object slot 10 generation 7.
std::unique_ptr<EntityPools> Pools()
{
    auto pPools = std::make_unique<EntityPools>();
    const uint32_t adwObjects[ENTITY_POOLS] = { PED_OBJECTS, VEHICLE_OBJECTS, OBJECT_OBJECTS };
    const uint32_t adwSlots[ENTITY_POOLS] = { 140, 110, 350 };
    for (size_t i = 0; i < ENTITY_POOLS; ++i) {
        EntityPool& pool = pPools->aPools[i];
        // Positional, so the values must keep the order in which EntityPool declares its fields.
        // The empty braces leave the state bytes at zero, which lacks the free mark, hence the
        // loop that follows.
        pool = { true, adwObjects[i], adwObjects[i] - 0x1000, adwSlots[i], adwSlots[i], {}, true, adwObjects[i] - 0x2000 };
        for (size_t k = 0; k < pool.nStates; ++k)
            pool.abStates[k] = POOL_SLOT_FREE;
    }
    pPools->aPools[0].abStates[10] = 7;
    pPools->aPools[0].abStates[12] = 9;
    pPools->aPools[0].abStates[20] = POOL_SLOT_FREE | 3;
    pPools->aPools[1].abStates[29] = 2;
    return pPools;
}

struct HandleCase {
    const char* szWhat;
    uint32_t    dwValue;
    bool        bCertain;
    const char* szText;
};

// Slot 0 is free at generation 0 in all three pools, so 0 would match as a deleted entity; its two
// rows demand "no entity" instead. Slot 350 is one past the object pool's last, 349.
const HandleCase g_handleCases[] = {
    { "a live ped", 10 << 8 | 7, false, "as a handle: a live ped (slot 10)" },
    { "a live ped, the command's parameter", 10 << 8 | 7, true, "the handle of a live ped (slot 10)" },
    { "a live car", 29 << 8 | 2, false, "as a handle: a live vehicle (slot 29)" },
    { "a slot reused", 12 << 8 | 7, false,
      "as a handle: no live entity: ped slot 12 now holds a newer ped (generation 9, the handle's 7): deleted and its slot reused" },
    { "a slot freed at the handle's generation", 20 << 8 | 3, false, "as a handle: no live entity: ped slot 20 is free: that ped was deleted" },
    { "a slot freed at another generation: nothing to say", 20 << 8 | 4, false, "" },
    { "0", 0, false, "as a handle: no entity (0)" },
    { "0 as a parameter", 0, true, "no entity (0)" },
    { "negative", 0xFFFFFFF9, false, "" },
    { "a float's bits", 0x42B40000, false, "" },
    { "a slot beyond every pool", 350 << 8 | 1, false, "" },
    { "a low byte with the free bit: no handle has it", 10 << 8 | 0x87, false, "" },
    { "a slot that only the object pool has, free", 200 << 8 | 0, false,
      "as a handle: no live entity: object slot 200 is free: that object was deleted" },
};

TEST(HandleText, AValueInAScriptAuthorsWords)
{
    const auto pPools = Pools();
    for (const HandleCase& c : g_handleCases) {
        // The buffer starts unset and is compared even where the expected text is "", so
        // HandleText must write the terminator when it has nothing to say.
        char szText[512];
        HandleText(szText, sizeof szText, *pPools, c.dwValue, c.bCertain);
        EXPECT_STREQ(szText, c.szText) << c.szWhat;
    }
}

TEST(HandleText, LiveInTwoPoolsNamesEach)
{
    auto pPools = Pools();
    // The number 0x0A07 now matches a live generation in two pools, and nothing in a handle tells
    // which pool it came from.
    pPools->aPools[2].abStates[10] = 7;
    char szText[512];
    HandleText(szText, sizeof szText, *pPools, 10 << 8 | 7, false);
    EXPECT_STREQ(szText, "as a handle: a live ped (slot 10); or a live object (slot 10)");
}

TEST(HandleText, APoolOfRaisedSlotsReadsItsOwnCount)
{
    auto pPools = Pools();
    EntityPool& peds = pPools->aPools[0];
    // Both counts go up together. Slot 700 lies past the 110 vehicle and 350 object slots, so the
    // ped pool alone can answer.
    peds.dwSlots = 1000;
    peds.nStates = 1000;
    peds.abStates[700] = 5;
    char szText[512];
    HandleText(szText, sizeof szText, *pPools, 700 << 8 | 5, false);
    EXPECT_STREQ(szText, "as a handle: a live ped (slot 700)");
}

TEST(HandleText, NoPoolReadNoWords)
{
    auto pPools = Pools();
    // With no pool read even 0 stays without words, though it otherwise gives "no entity (0)".
    for (EntityPool& pool : pPools->aPools)
        pool.bHave = false;
    char szText[512];
    HandleText(szText, sizeof szText, *pPools, 0, false);
    EXPECT_STREQ(szText, "");
    HandleText(szText, sizeof szText, *pPools, 10 << 8 | 7, false);
    EXPECT_STREQ(szText, "");
}

struct PointerCase {
    const char* szWhat;
    uint32_t    dwAddress;
    const char* szText;   // "" for none
};

// The handle shown is put together from the slot and its state byte: 29 << 8 | 2 is 0x1D02. The
// object pool's last byte has offset 0x19B, which is OBJECT_STRIDE - 1; the next address belongs
// to no slot.
const PointerCase g_pointerCases[] = {
    { "a live ped's start", PED_OBJECTS + 10 * PED_STRIDE, "ped pool slot 10+0x0, handle 0x0A07, live" },
    { "into a live car", VEHICLE_OBJECTS + 29 * VEHICLE_STRIDE + 0x14, "vehicle pool slot 29+0x14, handle 0x1D02, live" },
    { "a free ped slot", PED_OBJECTS + 20 * PED_STRIDE + 4, "ped pool slot 20+0x4, slot free: a deleted ped" },
    { "the last byte of the object pool", OBJECT_OBJECTS + 350 * OBJECT_STRIDE - 1,
      "object pool slot 349+0x19B, slot free: a deleted object" },
    { "past the object pool", OBJECT_OBJECTS + 350 * OBJECT_STRIDE, "" },
    { "below the ped pool", PED_OBJECTS - 1, "" },
};

TEST(PoolPointerText, AnAddressInsideAPoolsObjects)
{
    const auto pPools = Pools();
    for (const PointerCase& c : g_pointerCases) {
        char szText[512] = "";
        const bool bFound = PoolPointerText(szText, sizeof szText, *pPools, c.dwAddress);
        EXPECT_EQ(bFound, c.szText[0] != '\0') << c.szWhat;
        if (bFound) {
            EXPECT_STREQ(szText, c.szText) << c.szWhat;
        }
    }
}

} // namespace
