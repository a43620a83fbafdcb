// Built-in title-button pictures: XPM data with their own 3-D outline,
// turned into pixmaps of the root's depth, and the ButtonPictures table.
#include "core/button_pictures.h"

#include <X11/xpm.h>

#include <cstdio>
#include <string>
#include <vector>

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

// XPM data with every pixel made an n by n block, so that the picture stays
// crisp on a high-resolution screen. The strings live in `rows`.
std::vector<const char*> Enlarged(const char* const* data, int n, std::vector<std::string>& rows)
{
    unsigned width = 0, height = 0, colours = 0, cpp = 0;
    sscanf(data[0], "%u %u %u %u", &width, &height, &colours, &cpp);
    rows.clear();
    rows.push_back(std::to_string(width * n) + " " + std::to_string(height * n) + " " +
                   std::to_string(colours) + " " + std::to_string(cpp));
    for (unsigned i = 1; i <= colours; ++i)
        rows.emplace_back(data[i]);
    for (unsigned y = 0; y < height; ++y) {
        std::string row;
        for (const char* p = data[1 + colours + y]; *p; ++p)
            row.append(static_cast<size_t>(n), *p);
        for (int k = 0; k < n; ++k)
            rows.push_back(row);
    }
    std::vector<const char*> out;
    for (const std::string& r : rows)
        out.push_back(r.c_str());
    return out;
}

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
            width *= static_cast<unsigned>(Scr.Scale);
            height *= static_cast<unsigned>(Scr.Scale);
            continue;
        }
        std::vector<std::string> rows;
        std::vector<const char*> enlarged;
        const char* const* data = b.data;
        if (Scr.Scale > 1) {
            enlarged = Enlarged(b.data, Scr.Scale, rows);
            data = enlarged.data();
        }
        Pixmap pixmap = None, mask = None;
        if (XpmCreatePixmapFromData(dpy, Scr.Root, const_cast<char**>(data), &pixmap, &mask,
                                    &xpm) != XpmSuccess) {
            ortz_msg(ERR, "SetupButtons", "%s", b.failure);
            return;
        }
        if (mask != None)
            XFreePixmap(dpy, mask);
        Scr.ButtonPictures[b.number - 1] = XPixmap(pixmap);
        width = xpm.width;
        height = xpm.height;
    }
    // The size of the last picture, plus a row above and below.
    Scr.ButtonWidth = static_cast<int>(width);
    Scr.ButtonHeight = static_cast<int>(height) + 2 * Scr.Scale;
}

void ReplaceButtonPicture(int number, XPixmap pixmap)
{
    // Decorations copy from the table when they paint, so nothing else holds
    // the old picture.
    Scr.ButtonPictures[number - 1] = std::move(pixmap);
    styled[number - 1] = true;
}
