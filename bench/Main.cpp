// scmcrash_bench: measures the plugin scmcrash.asi in a stand-in for the host, under Wine.
//   scmcrash_bench hook  PLUGIN   the hook's cost per script command against the unpatched site,
//                                 the hook without the history and a hand-written minimal routine
//   scmcrash_bench crash PLUGIN UNTABLED
//                                 the crash path's latency against the plugin without the table of
//                                 the game's functions and a minimal filter
//   scmcrash_bench chain PLUGIN MOD   with the tests' mod DLL: the time from its write at the site
//                                 to the plugin's chained hook, and the chained hook's cost
//   scmcrash_bench freeze PLUGIN  a minute of the game's loop: the CPU time of the plugin's threads,
//                                 the freeze watch's among them
//   scmcrash_bench box            the box's own time from the game's thread and from others
#include <cstdio>
#include <cstring>

#include "bench/Benchmarks.h"

int main(int argc, char** argv)
{
    if (argc == 3 && strcmp(argv[1], "hook") == 0)
        return RunHookBench(argv[2]);
    if (argc == 4 && strcmp(argv[1], "crash") == 0)
        return RunCrashBench(argv[2], argv[3]);
    if (argc == 4 && strcmp(argv[1], "chain") == 0)
        return RunChainBench(argv[2], argv[3]);
    if (argc == 3 && strcmp(argv[1], "freeze") == 0)
        return RunFreezeBench(argv[2]);
    if (argc == 2 && strcmp(argv[1], "box") == 0)
        return RunBoxBench();
    // The crash mode starts itself as the process that crashes.
    if (argc == 5 && strcmp(argv[1], "child") == 0)
        return RunCrashChild(argv[2], argv[3], argv[4]);
    fprintf(stderr,
            "usage: scmcrash_bench hook PLUGIN | crash PLUGIN UNTABLED-PLUGIN | chain PLUGIN MOD-DLL | freeze PLUGIN | box\n");
    return 2;
}
