// The list of running script threads as the host links them from ACTIVE_SCRIPTS, taken record by
// record through a reader that the crash-time code supplies. Bounded, and a loop is named.
#pragma once

#include <cstddef>
#include <cstdint>

#include "host/HostContract.h"

constexpr size_t MAX_ACTIVE_LINKS = 256;   // the walk stops after listing these

// Why the walk of the running threads stopped.
enum class ActiveListEnd : uint8_t {
    NOT_READ,     // ACTIVE_SCRIPTS itself could not be read
    END,          // a next link of 0
    UNREADABLE,   // a record of the list could not be read
    LOOP,         // a next link pointed back to a record already listed
    LINK_LIMIT,   // MAX_ACTIVE_LINKS records were listed and the list went on
};

struct ActiveThread {
    uint32_t     dwAddress;
    ScriptThread record;
};

struct ActiveList {
    ActiveListEnd end;
    uint32_t      dwStop;     // the link not followed: unreadable, already listed or beyond the bound
    size_t        nThreads;
    ActiveThread  aThreads[MAX_ACTIVE_LINKS];
};

// Reads the host's record at dwAddress whole; false, leaving record unknown, when it cannot.
using ReadThreadRecord = bool (*)(uint32_t dwAddress, ScriptThread& record);

// Walks the running threads from the first (the value at ACTIVE_SCRIPTS) through their next links,
// at most MAX_ACTIVE_LINKS records, and says why it stopped.
void WalkActiveList(ActiveList& list, uint32_t dwFirst, ReadThreadRecord pfnRead);
