// The crash box's owner: a top-level window of this process with an empty title, as the game's own
// window is, so that the box comes up over it. Only windows of this process count (another
// program's hung window would hang the box), and only one whose thread answers.
#pragma once

#include <windows.h>

// nullptr when no window qualifies: the box then has no owner.
HWND FindBoxOwner();
