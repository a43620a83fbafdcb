// Complex functions: the runner behind the Function command and behind
// words that name a function, with its click, double-click and drag
// detection.
#pragma once

#include <X11/Xlib.h>

#include "config/functions.h"

// Function: runs the named complex function with up to ten arguments ($0..$9).
// Its I lines run at once; then, unless it has no other lines, the pointer
// is watched and the lines of what the user did (C click, D double click,
// O click and held second press, M motion or held button) run in order.
// Called by ExecuteFunction with `desperate` set for words that are no
// keyword: an unknown name is then left to the module starter, silently.
CommandFn ComplexFunction;

// Watches the queue for up to one click time for an event matching `mask`
// (taken into *e), while the pointer stays within 2 pixels of (x, y).
// False when the time ran out or the pointer moved away, and when Escape
// was pressed, which also sets *escaped.
bool IsClick(int x, int y, long mask, XEvent* e, bool* escaped);

// Runs "Function <name>" with no window in the root context when a complex
// function of that name exists; nothing otherwise.
void RunFunctionIfDefined(const char* name);
