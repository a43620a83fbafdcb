// Conditional commands: Next, Prev and None run a command depending on the
// managed windows that satisfy a bracketed list of conditions.
#pragma once

#include <string>

#include "config/functions.h"

struct ManagedWindow;

// The shared search of Next, Prev and None. Reads an optional condition
// list "[...]" from the front of text and sets command to the text after
// it; finds the first qualifying window in window-list order from the
// focused window: towards the front of the list for direction +1, towards
// the end for -1, wrapping around, the focused window last. Returns the
// window or null; *ok is false when the list has no closing brace (then
// nothing may run).
ManagedWindow* Circulate(const char* text, int direction, std::string& command, bool* ok);

CommandFn NextFunc;  // Next [conditions] command: on the next qualifying window
CommandFn PrevFunc;  // Prev [conditions] command: on the previous one
CommandFn NoneFunc;  // None [conditions] command: only when no window qualifies
