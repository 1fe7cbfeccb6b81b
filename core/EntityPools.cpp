/*
 * Puts into words what a 32-bit value means to the ped, vehicle and object pools, working on
 * copied state bytes rather than the game's memory. ReadHandle is the base: it splits a value into
 * slot and generation and compares them with one pool's byte for that slot. HandleText runs it
 * over the pools and joins the readings that say something, while PoolPointerText starts from an
 * address inside an object array and works back to the slot and its handle. No state is kept
 * between calls, and a pool with bHave false matches nothing.
 */
#include "core/EntityPools.h"

#include "core/TextFormat.h"

namespace {

struct PoolFact {
    uint32_t    dwAddress;
    uint32_t    dwStride;
    const char* szWord;
};

// Indexed by PoolKind without a bounds check, so the rows must stay in the enum's order.
const PoolFact g_aPoolFacts[ENTITY_POOLS] = {
    { PED_POOL, PED_STRIDE, "ped" },
    { VEHICLE_POOL, VEHICLE_STRIDE, "vehicle" },
    { OBJECT_POOL, OBJECT_STRIDE, "object" },
};

constexpr size_t TEXT_SIZE = 160;   // one pool's reading

PoolKind KindAt(size_t i)
{
    return static_cast<PoolKind>(i);
}

// Leaves the buffer empty for NOT_A_HANDLE and FREED_AGAIN, which HandleText takes as this pool
// having nothing to say.
void ReadingText(char* pszBuf, size_t nSize, const HandleReading& reading, PoolKind kind, bool bCertain)
{
    const char* szWord = PoolEntityWord(kind);
    pszBuf[0] = '\0';
    switch (reading.state) {
    case HandleState::LIVE:
        FormatText(pszBuf, nSize, "%sa live %s (slot %u)", bCertain ? "the handle of " : "", szWord, reading.dwSlot);
        break;
    case HandleState::REUSED:
        FormatText(pszBuf, nSize, "%s slot %u now holds a newer %s (generation %u, the handle's %u): deleted and its slot reused",
                   szWord, reading.dwSlot, szWord, reading.bSlotGeneration, reading.bHandleGeneration);
        break;
    case HandleState::DELETED:
        FormatText(pszBuf, nSize, "%s slot %u is free: that %s was deleted", szWord, reading.dwSlot, szWord);
        break;
    case HandleState::NOT_A_HANDLE:
    case HandleState::FREED_AGAIN:
        break;
    }
}

} // namespace

uint32_t PoolAddress(PoolKind kind)
{
    return g_aPoolFacts[static_cast<size_t>(kind)].dwAddress;
}

uint32_t PoolStride(PoolKind kind)
{
    return g_aPoolFacts[static_cast<size_t>(kind)].dwStride;
}

const char* PoolEntityWord(PoolKind kind)
{
    return g_aPoolFacts[static_cast<size_t>(kind)].szWord;
}

HandleReading ReadHandle(const EntityPool& pool, uint32_t dwValue)
{
    // The slot is split off before any check: 0x0C05 gives slot 12. An early return hands back
    // this NOT_A_HANDLE reading.
    HandleReading reading = { HandleState::NOT_A_HANDLE, dwValue >> HANDLE_SLOT_SHIFT, 0,
                              static_cast<uint8_t>(dwValue & POOL_GENERATION_MASK) };
    const uint8_t bLow = static_cast<uint8_t>(dwValue);
    // A handle carries a live object's state byte, whose free bit is clear.
    if (!pool.bHave || (bLow & POOL_SLOT_FREE) != 0 || reading.dwSlot >= pool.dwSlots || reading.dwSlot >= pool.nStates)
        return reading;
    // The slot has passed both limits here, the header's count and the number of bytes really
    // read, so a short read cannot lead to a stale byte.
    const uint8_t bState = pool.abStates[reading.dwSlot];
    reading.bSlotGeneration = bState & POOL_GENERATION_MASK;
    // For a handle of generation 5, an occupied slot is LIVE at generation 5 and REUSED at 6; a
    // free slot is DELETED at 5 and FREED_AGAIN at 6.
    const bool bSameGeneration = reading.bSlotGeneration == reading.bHandleGeneration;
    if ((bState & POOL_SLOT_FREE) != 0)
        reading.state = bSameGeneration ? HandleState::DELETED : HandleState::FREED_AGAIN;
    else
        reading.state = bSameGeneration ? HandleState::LIVE : HandleState::REUSED;
    return reading;
}

bool HaveAnyPool(const EntityPools& pools)
{
    for (const EntityPool& pool : pools.aPools)
        if (pool.bHave)
            return true;
    return false;
}

bool NamesLiveEntity(const EntityPools& pools, uint32_t dwValue)
{
    for (const EntityPool& pool : pools.aPools)
        if (ReadHandle(pool, dwValue).state == HandleState::LIVE)
            return true;
    return false;
}

void HandleText(char* pszBuf, size_t nSize, const EntityPools& pools, uint32_t dwValue, bool bCertain)
{
    pszBuf[0] = '\0';
    if (!HaveAnyPool(pools))
        return;
    const char* szPrefix = bCertain ? "" : "as a handle: ";
    // Answered before the pools are asked, because 0 would otherwise be read as slot 0 with
    // generation 0.
    if (dwValue == 0) {
        FormatText(pszBuf, nSize, "%sno entity (0)", szPrefix);
        return;
    }
    HandleReading aReadings[ENTITY_POOLS];
    for (size_t i = 0; i < ENTITY_POOLS; ++i)
        aReadings[i] = ReadHandle(pools.aPools[i], dwValue);
    const bool bAnyLive = NamesLiveEntity(pools, dwValue);
    // A live object of the handle's generation outweighs what other pools' slots say.
    for (size_t i = 0; i < ENTITY_POOLS; ++i) {
        if (bAnyLive && aReadings[i].state != HandleState::LIVE)
            continue;
        char szReading[TEXT_SIZE];
        ReadingText(szReading, sizeof szReading, aReadings[i], KindAt(i), bCertain);
        if (szReading[0] == '\0')
            continue;
        // An empty buffer means no reading has been written yet, so the first one carries the
        // prefix and later ones follow after "; or".
        if (pszBuf[0] == '\0')
            AppendText(pszBuf, nSize, "%s%s%s", szPrefix, bAnyLive ? "" : "no live entity: ", szReading);
        else
            AppendText(pszBuf, nSize, "; or %s", szReading);
    }
}

bool PoolPointerText(char* pszBuf, size_t nSize, const EntityPools& pools, uint32_t dwAddress)
{
    for (size_t i = 0; i < ENTITY_POOLS; ++i) {
        const EntityPool& pool = pools.aPools[i];
        const uint32_t dwStride = PoolStride(KindAt(i));
        // An address below the array wraps to a huge offset, so the one comparison with dwSlots
        // covers both ends. The offset of an unread pool is never used, as bHave is tested first.
        const uint32_t dwOffset = dwAddress - pool.dwObjects;
        if (!pool.bHave || dwOffset / dwStride >= pool.dwSlots)
            continue;
        const uint32_t dwSlot = dwOffset / dwStride;
        const char* szWord = PoolEntityWord(KindAt(i));
        FormatText(pszBuf, nSize, "%s pool slot %u+0x%X", szWord, dwSlot, dwOffset % dwStride);
        // The header may count more slots than there are state bytes; such a slot is named without
        // saying whether it is live or free.
        if (dwSlot >= pool.nStates)
            return true;
        // For a live slot the number and the whole state byte rebuild the script's handle: slot 12
        // with byte 0x05 gives 0x0C05.
        const uint8_t bState = pool.abStates[dwSlot];
        if ((bState & POOL_SLOT_FREE) != 0)
            AppendText(pszBuf, nSize, ", slot free: a deleted %s", szWord);
        else
            AppendText(pszBuf, nSize, ", handle 0x%04X, live", dwSlot << HANDLE_SLOT_SHIFT | bState);
        return true;
    }
    return false;
}
