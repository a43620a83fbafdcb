// The fonts of titles, icon labels, menus and the size window: a core X
// font, or an Xft font named by a fontconfig pattern after "xft:". Both are
// measured and drawn alike, from UTF-8 text; also the scale factor of
// high-resolution screens.
#pragma once

#include <X11/Xlib.h>

#include <memory>
#include <string_view>
#include <unordered_map>

struct XftFace;

struct OrtzFont {
    XFontStruct* font = nullptr;  // a core font, or null
    XftFace* xft = nullptr;       // an Xft font, or null
    int height = 0;               // ascent + descent
    int y = 0;                    // ascent
    // How a core font finds its glyphs: by Unicode (ISO10646-1 fonts), else
    // by the byte of its 8-bit charset; a missing map means ISO 8859-1.
    bool unicode = false;
    std::shared_ptr<const std::unordered_map<char32_t, unsigned char>> charset;

    bool Loaded() const { return font || xft; }
    // Width of UTF-8 text as Draw draws it.
    int TextWidth(std::string_view utf8) const;
    // Draws UTF-8 text with its baseline at `baseline`, in gc's foreground colour
    // (a core font also takes gc's other values; the caller set the font).
    // Characters the font lacks show as a substitute ('?' or U+FFFD).
    void Draw(Drawable d, GC gc, int x, int baseline, std::string_view utf8) const;
};

// The prefix that makes a font name a fontconfig pattern.
constexpr std::string_view kXftPrefix = "xft:";

// Opens an XLFD name or an "xft:" pattern into out (which it closes first
// on success). When that fails it falls back to "fixed" as GetFontOrFixed
// does; false when neither opens, and out is left as it was.
bool OpenFontOrFixed(const char* name, OrtzFont& out);
void CloseFont(OrtzFont& font);

// Scr.Scale and Scr.Dpi from ORTZ_SCALE, else Xft.dpi of RESOURCE_MANAGER,
// else the screen's physical size: round(dpi / 96), from 1 to 16.
void InitDisplayScale();
// The scale factor for a given resolution (the rule above).
int ScaleForDpi(double dpi);
