/*
 * Swaps the process's top-level filter and remembers the foreign one it displaced, for one later
 * call.
 */
#include "win/FilterKeeper.h"

namespace {

LPTOP_LEVEL_EXCEPTION_FILTER g_pOwnFilter;
LPTOP_LEVEL_EXCEPTION_FILTER volatile g_pReplacedFilter;   // the other module's, the last one seen

} // namespace

void InstallTopLevelFilter(LPTOP_LEVEL_EXCEPTION_FILTER pFilter)
{
    g_pOwnFilter = pFilter;
    SetUnhandledExceptionFilter(pFilter);
}

void ReclaimTopLevelFilter()
{
    const LPTOP_LEVEL_EXCEPTION_FILTER pFound = SetUnhandledExceptionFilter(g_pOwnFilter);
    // Null means that no filter was set, so one kept earlier stays.
    if (pFound != g_pOwnFilter && pFound != nullptr)
        g_pReplacedFilter = pFound;
}

void CallReplacedFilter(EXCEPTION_POINTERS* pExceptionInfo)
{
    const LPTOP_LEVEL_EXCEPTION_FILTER pFilter = g_pReplacedFilter;
    // Cleared before the call, so that a fault inside the filter cannot bring it here a second
    // time.
    g_pReplacedFilter = nullptr;
    if (pFilter != nullptr)
        pFilter(pExceptionInfo);
}
