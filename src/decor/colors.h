// Colour names to pixels, and the dark and light edge colours of the 3-D
// relief derived from a background colour.
#pragma once

#include <X11/Xlib.h>

// Parses and allocates `name` (X colour name or RGB form such as #6080a0) in the
// root colormap; reports the failure and gives pixel 0 when either fails.
unsigned long GetColor(const char* name);
// The shadow of `background`: every channel at 60 per cent. On allocation
// failure the background itself.
unsigned long GetShadow(unsigned long background);
// The highlight of `background`: every channel lifted to at least a fifth of
// white, then by 40 per cent, clipped at white. On failure the background.
unsigned long GetHilite(unsigned long background);
