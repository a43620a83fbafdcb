// The few Xft calls Ortzen makes, kept apart: Xft's headers name a type
// Picture, as the picture cache does.
#pragma once

#include <X11/Xlib.h>

#include <string>

struct _XftFont;

// A fontconfig pattern opened at the given resolution (unless the pattern
// names one); null when it does not parse, matches nothing or its pixel
// size is not within (0, max_pixels].
_XftFont* XftOpenPattern(Display* d, int screen, const char* pattern, double dpi,
                         double max_pixels);
void XftCloseFont(Display* d, _XftFont* font);
void XftFontMetrics(const _XftFont* font, int& ascent, int& descent);
// Advance width of the characters.
int XftWidth(Display* d, _XftFont* font, const std::u32string& text);
// Draws the characters antialiased in the colour of `pixel`.
void XftDrawText(Display* d, int screen, Drawable target, unsigned long pixel, _XftFont* font,
                 int x, int baseline, const std::u32string& text);
