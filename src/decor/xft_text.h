// The few Xft calls Ortzen makes, kept apart: Xft's headers name a type
// Picture, as the picture cache does.
#pragma once

#include <X11/Xlib.h>

#include <string>

// The font a pattern matched, and the fonts that stand in for it for
// characters it lacks (found through fontconfig as they are needed).
struct XftFace;

// A fontconfig pattern opened at the given resolution (unless the pattern
// names one); null when it does not parse, matches nothing or its pixel
// size is not within (0, max_pixels].
XftFace* XftOpenPattern(Display* d, int screen, const char* pattern, double dpi,
                        double max_pixels);
void XftCloseFace(Display* d, XftFace* face);
// The matched font's metrics (lines are laid out by them alone).
void XftFaceMetrics(const XftFace* face, int& ascent, int& descent);
// Advance width of the characters.
int XftWidth(Display* d, XftFace* face, const std::u32string& text);
// Draws the characters antialiased in the colour of `pixel`.
void XftDrawText(Display* d, int screen, Drawable target, unsigned long pixel, XftFace* face,
                 int x, int baseline, const std::u32string& text);
