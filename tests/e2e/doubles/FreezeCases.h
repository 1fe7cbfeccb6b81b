// The host double's cases of a game that freezes: the double runs as the game does, a window on its
// main thread whose messages it takes once per pass, the frame counter counting, the game's state
// and its foreground flag set, and script commands through the real site; then a script thread
// loops without a wait, or the main thread hangs in a function, or the game does what must never
// pass for a freeze (the menu, the background, loading, a short hang, a debugger).
#pragma once

#include <span>

#include "DoubleCases.h"

std::span<const DoubleCase> FreezeCases();
