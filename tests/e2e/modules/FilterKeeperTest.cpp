// The keeper of the top-level filter (win/FilterKeeper.cpp): filters that other modules set over
// the plugin's, the reclaim that takes the top back and keeps the other one, and the call of the
// kept filter with the crash's exception pointers. Each case is a list of steps, after which the
// test calls the kept filter twice and counts which filters ran: the second call runs none.
#include <windows.h>

#include <string>
#include <vector>

#include "ModuleChecks.h"
#include "win/FilterKeeper.h"

namespace {

// The plugin's filter and three of other modules: one there before the plugin loaded, two set after.
enum Filter : size_t { OWN, BEFORE, OTHER, THIRD, FILTERS, NO_FILTER = FILTERS };
constexpr const char* FILTER_NAMES[FILTERS] = { "the plugin's", "the one before", "another", "a third" };

struct Calls {
    int nCalls;
    EXCEPTION_POINTERS* pLast;
};
Calls g_aCalls[FILTERS];

template <Filter filter>
LONG WINAPI CountingFilter(EXCEPTION_POINTERS* pExceptionInfo)
{
    ++g_aCalls[filter].nCalls;
    g_aCalls[filter].pLast = pExceptionInfo;
    return EXCEPTION_CONTINUE_SEARCH;
}

constexpr LPTOP_LEVEL_EXCEPTION_FILTER FILTER_FUNCTIONS[FILTERS] = {
    CountingFilter<OWN>, CountingFilter<BEFORE>, CountingFilter<OTHER>, CountingFilter<THIRD> };

enum class Step { SET_BEFORE, INSTALL, SET_OTHER, SET_THIRD, SET_OWN, SET_NONE, RECLAIM };

struct KeeperCase {
    const char* szCase;
    std::vector<Step> steps;
    Filter called;     // the one filter that the kept one's call runs, once
    Filter top;        // the top-level filter after the steps
};

const KeeperCase g_aCases[] = {
    { "another filter set after the plugin's", { Step::INSTALL, Step::SET_OTHER, Step::RECLAIM }, OTHER, OWN },
    { "none set after the plugin's", { Step::INSTALL, Step::RECLAIM }, NO_FILTER, OWN },
    { "another filter, then the plugin's set again", { Step::INSTALL, Step::SET_OTHER, Step::SET_OWN, Step::RECLAIM },
      NO_FILTER, OWN },
    { "the filter removed", { Step::INSTALL, Step::SET_NONE, Step::RECLAIM }, NO_FILTER, OWN },
    { "taken back twice", { Step::INSTALL, Step::SET_OTHER, Step::RECLAIM, Step::RECLAIM }, OTHER, OWN },
    { "another filter kept, then the filter removed",
      { Step::INSTALL, Step::SET_OTHER, Step::RECLAIM, Step::SET_NONE, Step::RECLAIM }, OTHER, OWN },
    { "two filters set after, one over the other", { Step::INSTALL, Step::SET_OTHER, Step::SET_THIRD, Step::RECLAIM },
      THIRD, OWN },
    { "two filters, each taken back", { Step::INSTALL, Step::SET_OTHER, Step::RECLAIM, Step::SET_THIRD, Step::RECLAIM },
      THIRD, OWN },
    { "the one there before the plugin loaded", { Step::SET_BEFORE, Step::INSTALL, Step::RECLAIM }, NO_FILTER, OWN },
    { "another filter not taken back yet", { Step::INSTALL, Step::SET_OTHER }, NO_FILTER, OTHER },
};

void RunStep(Step step)
{
    switch (step) {
    case Step::SET_BEFORE: SetUnhandledExceptionFilter(FILTER_FUNCTIONS[BEFORE]); break;
    case Step::INSTALL:    InstallTopLevelFilter(FILTER_FUNCTIONS[OWN]); break;
    case Step::SET_OTHER:  SetUnhandledExceptionFilter(FILTER_FUNCTIONS[OTHER]); break;
    case Step::SET_THIRD:  SetUnhandledExceptionFilter(FILTER_FUNCTIONS[THIRD]); break;
    case Step::SET_OWN:    SetUnhandledExceptionFilter(FILTER_FUNCTIONS[OWN]); break;
    case Step::SET_NONE:   SetUnhandledExceptionFilter(nullptr); break;
    case Step::RECLAIM:    ReclaimTopLevelFilter(); break;
    }
}

// The top-level filter as it stands, left as it was.
LPTOP_LEVEL_EXCEPTION_FILTER TopFilter()
{
    const LPTOP_LEVEL_EXCEPTION_FILTER pTop = SetUnhandledExceptionFilter(nullptr);
    SetUnhandledExceptionFilter(pTop);
    return pTop;
}

void RunCase(const KeeperCase& keeperCase)
{
    SetUnhandledExceptionFilter(nullptr);
    for (Step step : keeperCase.steps)
        RunStep(step);
    Check(TopFilter() == FILTER_FUNCTIONS[keeperCase.top], keeperCase.szCase,
          (std::string("on top: ") + FILTER_NAMES[keeperCase.top]).c_str());

    for (Calls& calls : g_aCalls)
        calls = {};
    EXCEPTION_RECORD record = {};
    CONTEXT context = {};
    EXCEPTION_POINTERS pointers = { &record, &context };
    CallReplacedFilter(&pointers);
    CallReplacedFilter(&pointers);
    for (size_t i = 0; i < FILTERS; ++i) {
        const bool bCalled = i == keeperCase.called;
        const Calls& calls = g_aCalls[i];
        const std::string sWhat = std::string(FILTER_NAMES[i]) + (bCalled ? " called once" : " not called");
        Check(calls.nCalls == (bCalled ? 1 : 0), keeperCase.szCase, sWhat.c_str(), static_cast<uint32_t>(calls.nCalls));
        if (bCalled)
            Check(calls.pLast == &pointers, keeperCase.szCase, "with the same exception pointers");
    }
}

} // namespace

int main()
{
    BeginChecks("FilterKeeper");
    for (const KeeperCase& keeperCase : g_aCases)
        RunCase(keeperCase);
    return EndChecks();
}
