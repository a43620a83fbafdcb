// The one font loader of decorations and menus.
#include "decor/getfont.h"

#include <cstdio>

XFontStruct* GetFontOrFixed(Display* disp, const char* name)
{
    XFontStruct* font = name ? XLoadQueryFont(disp, name) : nullptr;
    if (font)
        return font;
    // These two lines carry no line end of their own.
    fprintf(stderr, "[GetFontOrFixed]: WARNING -- can't get font %s, trying 'fixed'",
            name ? name : "NULL");
    font = XLoadQueryFont(disp, "fixed");
    if (!font)
        fprintf(stderr, "[GetFontOrFixed]: ERROR -- can't get font 'fixed'");
    return font;
}
