// Font loading with a fall-back to the X font "fixed".
#pragma once

#include <X11/Xlib.h>

// Loads and queries `name`; when that fails, warns on stderr and tries
// "fixed". None when neither loads (the caller reports and keeps its font).
XFontStruct* GetFontOrFixed(Display* disp, const char* name);
