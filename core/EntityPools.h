// The game's entity pools as read at the crash, and what a value says read against them: a script
// handle's entity, live, deleted or replaced, and an address inside a pool's objects. Portable:
// plain data in, text out.
#pragma once

#include <cstddef>
#include <cstdint>

#include "host/HostContract.h"

enum class PoolKind : uint8_t { PED, VEHICLE, OBJECT };
constexpr size_t ENTITY_POOLS = 3;                // the pools whose objects scripts hold handles of
constexpr size_t MAX_POOL_STATES = 0x4000;        // state bytes kept per pool: far above the game's own counts

struct EntityPool {
    bool     bHave;            // the pool's pointer and header could be read
    uint32_t dwObjects;
    uint32_t dwStates;
    uint32_t dwSlots;          // as the header says; 0 when it says less
    size_t   nStates;          // state bytes read from slot 0 on, at most MAX_POOL_STATES
    uint8_t  abStates[MAX_POOL_STATES];
    bool     bGlobalRead;      // the global that points to the pool could be read
    uint32_t dwPool;           // what it holds: 0 before the game made the pool
};

struct EntityPools {
    EntityPool aPools[ENTITY_POOLS];   // by PoolKind
};

// The pool's global, the size of one slot's object and its entities' word ("ped").
uint32_t PoolAddress(PoolKind kind);
uint32_t PoolStride(PoolKind kind);
const char* PoolEntityWord(PoolKind kind);

enum class HandleState : uint8_t {
    NOT_A_HANDLE,   // no slot of the pool, a state byte no handle has, or the slot's byte unread
    LIVE,           // the slot's byte equals the handle's low byte
    REUSED,         // the slot holds an object of another generation
    DELETED,        // the slot is free, of the handle's generation: nothing took it since
    FREED_AGAIN,    // the slot is free, of another generation: it says nothing of this value
};

struct HandleReading {
    HandleState state;
    uint32_t    dwSlot;
    uint8_t     bSlotGeneration;
    uint8_t     bHandleGeneration;
};

HandleReading ReadHandle(const EntityPool& pool, uint32_t dwValue);

// Whether any pool could be read at all: without one no value is read as a handle.
bool HaveAnyPool(const EntityPools& pools);

// Whether the value is the handle of a live object of any pool.
bool NamesLiveEntity(const EntityPools& pools, uint32_t dwValue);

// A value read as a handle in a script author's words, "" where the reading tells nothing. bCertain:
// the command's own parameters say the value is a handle; otherwise the words begin "as a handle: ".
void HandleText(char* pszBuf, size_t nSize, const EntityPools& pools, uint32_t dwValue, bool bCertain);

// An address inside a pool's objects: "ped pool slot 12+0x10, handle 0x0C05, live" or "... slot
// free: a deleted ped"; false when it lies in none.
bool PoolPointerText(char* pszBuf, size_t nSize, const EntityPools& pools, uint32_t dwAddress);
