// Built-in title-button pictures: XPM data with their own 3-D outline,
// turned into pixmaps of the root's depth, and the ButtonPictures table.
#include "core/button_pictures.h"

#include <X11/xpm.h>

#include <cstdio>

#include "core/ortz.h"
#include "lib/msg.h"

namespace {

// The colour table shared by every picture: the space is the decoration
// background (supplied through the "Background" symbol), the dot the dark
// edge and the comma the light edge.
#define BUTTON_COLORS "  c None s Background", ". c #808080", ", c #f8fcf8"

const char* sysmenu_xpm[] = {
    "    16    14       3            1",
    BUTTON_COLORS,
    "                ",
    "  ,,,,,,,,,,,   ",
    "  ,         ..  ",
    "   ,       ..   ",
    "    ,     ..    ",
    "     ,   ..     ",
    "      , ..      ",
    "       ,.       ",
    "                ",
    "                ",
    "  ,,,,,,,,,,,.  ",
    "  ,...........  ",
    "                ",
    "                ",
};

const char* maximize_xpm[] = {
    "    22    18       3            1",
    BUTTON_COLORS,
    "                      ",
    "   ,,,,,,,,,,,,,,,.   ",
    "   ,              .   ",
    "   , ..........., .   ",
    "   , .          , .   ",
    "   , .          , .   ",
    "   , .          , .   ",
    "   , .          , .   ",
    "   , .          , .   ",
    "   , .          , .   ",
    "   , .          , .   ",
    "   , .          , .   ",
    "   , .          , .   ",
    "   , .          , .   ",
    "   , .,,,,,,,,,,, .   ",
    "   ,              .   ",
    "   ,...............   ",
    "                      ",
};

// Shown in the rightmost button of a maximized window.
const char* normalize_xpm[] = {
    "    22    18       3            1",
    BUTTON_COLORS,
    "  ,,.            ,,.  ",
    "  , .            , .  ",
    "  , .            , .  ",
    "  , .            , .  ",
    "  , . ,,,,,,,,,. , .  ",
    "  , . ,        . , .  ",
    "  , . , ....., . , .  ",
    "  , . , .    , . , .  ",
    "  , . , .    , . , .  ",
    "  , . , .    , . , .  ",
    "  , . , .    , . , .  ",
    "  , . , .    , . , .  ",
    "  , . , .,,,,, . , .  ",
    "  , . ,        . , .  ",
    "  , . ,......... , .   ",  // one character too many; only 22 are read
    "  , .            , .  ",
    "  , .            , .  ",
    "  ,..            ,..  ",
};

const char* minimize_xpm[] = {
    "    22    18       3            1",
    BUTTON_COLORS,
    "                      ",
    "                      ",
    "                      ",
    "                      ",
    "      ,,,,,,,,,.      ",
    "      ,        .      ",
    "      , ....., .      ",
    "      , .    , .      ",
    "      , .    , .      ",
    "      , .    , .      ",
    "      , .    , .      ",
    "      , .,,,,, .      ",
    "      ,        .      ",
    "      ,.........      ",
    "                      ",
    "                      ",
    "                      ",
    "                      ",
};

const char* close_xpm[] = {
    "    22    18       3            1",
    BUTTON_COLORS,
    "                      ",
    "   ,,,,,,,,,,,,,,,.   ",
    "   ,              .   ",
    "   , .........    .   ",
    "   , .        ,   .   ",
    "   , .       , .  .   ",
    "   , .      , . , .   ",
    "   , .     , .  , .   ",
    "   , .    , .   , .   ",
    "   , .   , .    , .   ",
    "   , .  , .     , .   ",
    "   , . , .      , .   ",
    "   ,  , .       , .   ",
    "   ,   .        , .   ",
    "   ,    ,,,,,,,,, .   ",
    "   ,              .   ",
    "   ,...............   ",
    "                      ",
};

#undef BUTTON_COLORS

struct BuiltinPicture {
    int number;  // title-button number, 1..10
    const char** data;
    const char* failure;
};

// The failure texts of 2, 4 and 6 name the buttons by their Motif roles,
// not by the picture they get.
const BuiltinPicture builtin[] = {
    {1, sysmenu_xpm, "Can't make system menu button"},
    {2, maximize_xpm, "Can't make close button"},
    {3, normalize_xpm, "Can't make maximized-state button"},
    {4, minimize_xpm, "Can't make maximize button"},
    {6, close_xpm, "Can't make minimize button"},
};

// Entries that ButtonStyle replaced; SetupButtons leaves them alone.
bool styled[10] = {};

}  // namespace

void SetupButtons()
{
    XWindowAttributes root_attr{};
    XGetWindowAttributes(dpy, Scr.Root, &root_attr);

    XpmColorSymbol background{};
    background.name = const_cast<char*>("Background");
    background.value = nullptr;
    background.pixel = Scr.DefaultBack;

    XpmAttributes xpm{};
    xpm.valuemask = XpmColormap | XpmColorSymbols | XpmCloseness | XpmSize;
    xpm.colormap = root_attr.colormap;
    xpm.colorsymbols = &background;
    xpm.numsymbols = 1;
    xpm.closeness = 40000;

    unsigned width = 0, height = 0;
    for (const BuiltinPicture& b : builtin) {
        if (styled[b.number - 1]) {
            // A configured picture stays; the button size still follows the
            // built-in picture it stands in for.
            sscanf(b.data[0], "%u %u", &width, &height);
            continue;
        }
        Pixmap pixmap = None, mask = None;
        if (XpmCreatePixmapFromData(dpy, Scr.Root, const_cast<char**>(b.data), &pixmap, &mask,
                                    &xpm) != XpmSuccess) {
            ortz_msg(ERR, "SetupButtons", "%s", b.failure);
            return;
        }
        if (mask != None)
            XFreePixmap(dpy, mask);
        Pixmap& entry = Scr.ButtonPictures[b.number - 1];
        if (entry != None)
            XFreePixmap(dpy, entry);
        entry = pixmap;
        width = xpm.width;
        height = xpm.height;
    }
    // The size of the last picture, plus a row above and below.
    Scr.ButtonWidth = static_cast<int>(width);
    Scr.ButtonHeight = static_cast<int>(height) + 2;
}

void ReplaceButtonPicture(int number, unsigned long pixmap)
{
    Pixmap& entry = Scr.ButtonPictures[number - 1];
    // Decorations copy from the table when they paint, so nothing else holds
    // the old picture.
    if (entry != None && entry != pixmap)
        XFreePixmap(dpy, entry);
    entry = pixmap;
    styled[number - 1] = true;
}
