/*
 * Copies a linked list of script threads into a fixed array, testing each link for a repeat and
 * for room before reading it, and leaves the reason for stopping beside the records.
 */
#include "core/ActiveList.h"

namespace {

bool AlreadyListed(const ActiveList& list, uint32_t dwAddress)
{
    for (size_t i = 0; i < list.nThreads; ++i)
        if (list.aThreads[i].dwAddress == dwAddress)
            return true;
    return false;
}

} // namespace

void WalkActiveList(ActiveList& list, uint32_t dwFirst, ReadThreadRecord pfnRead)
{
    list.nThreads = 0;
    list.dwStop = 0;
    uint32_t dwLink = dwFirst;
    while (dwLink != 0) {
        list.dwStop = dwLink;
        // Tested before the limit, so a full list that links back to itself ends as LOOP.
        if (AlreadyListed(list, dwLink)) {
            list.end = ActiveListEnd::LOOP;
            return;
        }
        if (list.nThreads == MAX_ACTIVE_LINKS) {
            list.end = ActiveListEnd::LINK_LIMIT;
            return;
        }
        ActiveThread& thread = list.aThreads[list.nThreads];
        if (!pfnRead(dwLink, thread.record)) {
            list.end = ActiveListEnd::UNREADABLE;
            return;
        }
        // Counted only after a whole read, so a failed record stays outside nThreads.
        thread.dwAddress = dwLink;
        ++list.nThreads;
        dwLink = thread.record.pNext;
    }
    list.dwStop = 0;
    list.end = ActiveListEnd::END;
}
