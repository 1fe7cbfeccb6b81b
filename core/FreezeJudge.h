// Whether the game froze, judged on the freeze watch's samples alone: in game, in the foreground,
// no debugger, the frame counter standing and the window taking no message, for FREEZE_MS of the
// watch's own samples in a row. Portable: the samples are plain data.
#pragma once

#include <cstdint>

constexpr uint32_t FREEZE_MS       = 5000;    // the game stood still this long: a freeze
constexpr uint32_t SAMPLE_GAP_MS   = 1000;    // a longer gap between samples (the process was
                                              // suspended, the PC slept) starts the count again
constexpr uint32_t ASK_AGAIN_MS    = 60000;   // after No, while the game still stands

// One look of the watch at the game.
struct FreezeSample {
    uint32_t dwTick;           // the watch's clock, in ms
    bool     bHaveGame;        // the frame counter, the state and the flag could be read
    uint32_t dwFrame;
    int32_t  nState;
    bool     bForeground;
    bool     bWindowAnswers;   // the game's window took a message in time, or was not asked
    uint32_t dwCommands;       // the hook's count of commands, modulo 2^32
    bool     bDebugger;
};

enum class FreezeKind : uint8_t {
    SCRIPT_LOOP,      // commands were recorded in every sample of the freeze
    HUNG_ELSEWHERE,   // the game hangs in code of its own or of a mod
};

enum class FreezeVerdict : uint8_t {
    RUNNING,   // the game moves, or cannot freeze now (menu, background, loading, debugger)
    STILL,     // it stands, not yet for FREEZE_MS, or the player chose to wait
    FROZEN,    // ask the player now
};

// The run of still samples that a freeze is made of. All zero: no sample yet.
struct FreezeJudge {
    bool         bHaveLast;
    FreezeSample last;
    bool         bStill;           // the last sample was still
    uint32_t     dwStillSince;     // the first still sample of the run
    uint32_t     dwStillFrame;     // the frame counter that stands
    bool         bCommandsAll;     // every still sample of the run saw commands
    bool         bDeclined;        // the player chose to wait in this run
    uint32_t     dwDeclinedAt;
};

// Whether the watch asks the game's window for this sample, whose other fields are taken: only
// when the game could stand now (in game, in the foreground, no debugger, the frame counter as
// at the last sample). A game that draws frames is not asked, which keeps the watch's cost down.
bool NeedsWindowAnswer(const FreezeJudge& judge, const FreezeSample& sample);

// The sample's verdict, the run kept in judge.
FreezeVerdict JudgeSample(FreezeJudge& judge, const FreezeSample& sample);

// What the freeze of the run is: a script loop or hung elsewhere; valid after FROZEN.
FreezeKind KindOfFreeze(const FreezeJudge& judge);

// How long the game has stood still, at the last sample.
uint32_t StillForMs(const FreezeJudge& judge);

// The player chose to wait: asked again only after ASK_AGAIN_MS more, or once the game moved and
// froze again.
void DeclineFreeze(FreezeJudge& judge);

// The frame counter changed since the run's first still sample: the box closes by itself.
bool FramesAdvanced(const FreezeJudge& judge, const FreezeSample& sample);
