// The global setting commands. Before the start-up capture they only set
// values; afterwards they also bring what is on the screen up to date.
#include "config/settings.h"

#include <X11/Xlib.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>

#include "core/ortz.h"
#include "decor/borders.h"
#include "decor/colors.h"
#include "decor/font.h"
#include "decor/frame.h"
#include "decor/getfont.h"
#include "desktop/virtual.h"
#include "ops/icons.h"
#include "lib/envvar.h"
#include "lib/msg.h"
#include "lib/strutils.h"
#include "menus/menus.h"
#include "modules/module.h"

const char* const DefaultPicturePath =
    "/usr/include/X11/bitmaps:/usr/include/X11/pixmaps:/usr/share/pixmaps";
std::string PixmapPath = DefaultPicturePath;
std::string IconPath = DefaultPicturePath;

namespace {

bool LowDepth() { return Scr.d_depth <= 2; }

// The next token of `rest` as a colour; a missing token leaves `pixel`.
const char* ReadColor(const char* rest, unsigned long& pixel)
{
    std::string name;
    rest = GetNextToken(rest, name);
    if (!name.empty())
        pixel = GetColor(name.c_str());
    return rest;
}

// Frees `gc` if it exists and makes it again with the decoration drawing
// values; the menu font goes in when there is one.
void RemakeGC(XGC& gc, unsigned long fore, unsigned long back)
{
    gc.reset();
    XGCValues v{};
    unsigned long mask = GCFunction | GCPlaneMask | GCGraphicsExposures | GCLineWidth |
                         GCForeground | GCBackground | GCFillStyle;
    v.function = GXcopy;
    v.plane_mask = AllPlanes;
    v.graphics_exposures = False;
    v.line_width = 0;
    v.fill_style = FillSolid;
    v.foreground = fore;
    v.background = back;
    if (Scr.StdFont.font) {
        v.font = Scr.StdFont.font->fid;
        mask |= GCFont;
    }
    gc = XGC(XCreateGC(dpy, Scr.Root, mask, &v));
}

// After a colour change the highlighted window is drawn again, forced.
void RepaintHighlighted()
{
    if (!(Scr.flags & WindowsCaptured) || !Scr.Hilite)
        return;
    ManagedWindow* t = Scr.Hilite;
    SetBorder(t, false, true, None);
    SetBorder(t, true, true, None);
}

// Loads a font for one of the three font commands; false when neither it
// nor "fixed" loads, and the old font stays.
bool LoadFont(const std::string& name, OrtzFont& out)
{
    return OpenFontOrFixed(name.empty() ? nullptr : name.c_str(), out);
}

// Every frame is laid out again for a new title height (d is old minus new)
// and every title is drawn again with the new font.
void RelayoutAllFrames(int d)
{
    for (ManagedWindow* t = Scr.OrtzRoot.next; t; t = t->next) {
        int x = t->frame_x, y = t->frame_y, w = t->frame_width, h = t->frame_height;
        // Zeroed, so that the layout counts everything as changed.
        t->frame_x = t->frame_y = t->frame_width = t->frame_height = 0;
        SetupFrame(t, x, y, w, h - d, true);
        SetTitleBar(t, true, true);
        SetTitleBar(t, false, true);
    }
    if (Scr.Hilite)
        SetTitleBar(Scr.Hilite, true, true);
}

std::string FontName(const char* action)
{
    std::string name;
    // A fontconfig pattern has blanks in its family names: it runs to the
    // end of the line.
    std::string_view rest = action ? action : "";
    rest.remove_prefix(std::min(rest.find_first_not_of(" \t"), rest.size()));
    if (rest.starts_with(kXftPrefix))
        return std::string(rest.substr(0, rest.find_last_not_of(" \t\r\n") + 1));
    GetNextToken(action, name);
    return name;
}

}  // namespace

void SetClick(XEvent*, Window, ManagedWindow*, int, const char* action, int*)
{
    long val;
    if (GetOneArgument(action ? action : "", &val) != 1) {
        ortz_msg(ERR, "SetClick", "ClickTime requires 1 argument");
        return;
    }
    Scr.ClickTime = ClampInt(val);
}

void SetXOR(XEvent*, Window, ManagedWindow*, int, const char* action, int*)
{
    long val;
    if (GetOneArgument(action ? action : "", &val) != 1) {
        ortz_msg(ERR, "SetXOR", "XORValue requires 1 argument");
        return;
    }
    Scr.DrawGC.reset();
    XGCValues v{};
    unsigned long mask = GCFunction | GCPlaneMask | GCForeground | GCBackground | GCLineWidth |
                         GCFillStyle | GCSubwindowMode;
    v.function = GXxor;
    v.plane_mask = AllPlanes;
    v.foreground = static_cast<unsigned long>(val);
    v.background = 0;  // any fixed value; the stipple's zero bits xor with it
    v.line_width = 1;
    v.fill_style = FillOpaqueStippled;
    v.subwindow_mode = IncludeInferiors;
    if (Scr.gray_bitmap != None) {
        v.stipple = Scr.gray_bitmap;
        mask |= GCStipple;
    }
    Scr.DrawGC = XGC(XCreateGC(dpy, Scr.Root, mask, &v));
}

void SetOpaque(XEvent*, Window, ManagedWindow*, int, const char* action, int*)
{
    long val;
    if (GetOneArgument(action ? action : "", &val) != 1) {
        ortz_msg(ERR, "SetOpaque", "OpaqueMoveSize requires 1 argument");
        return;
    }
    Scr.OpaqueSize = ClampInt(val);
}

void SetEdgeScroll(XEvent*, Window, ManagedWindow*, int, const char* action, int*)
{
    int x, y, xu, yu;
    if (GetTwoArguments(action ? action : "", &x, &y, &xu, &yu) != 2) {
        ortz_msg(ERR, "SetEdgeScroll", "EdgeScroll requires two arguments");
        return;
    }
    // A value above 999 asks for wrapping at that edge.
    auto axis = [](int& v, uint32_t wrap_flag) {
        if (v > 999) {
            v /= 1000;
            Scr.flags |= wrap_flag;
        } else {
            Scr.flags &= ~wrap_flag;
        }
    };
    axis(x, EdgeWrapX);
    axis(y, EdgeWrapY);
    Scr.EdgeScrollX = ClampCoord(ArgPixels(x, xu));
    Scr.EdgeScrollY = ClampCoord(ArgPixels(y, yu));
    checkPanFrames();
}

void SetEdgeResistance(XEvent*, Window, ManagedWindow*, int, const char* action, int*)
{
    int scroll, move, su, mu;
    if (GetTwoArguments(action ? action : "", &scroll, &move, &su, &mu) != 2) {
        ortz_msg(ERR, "SetEdgeResistance", "EdgeResistance requires two arguments");
        return;
    }
    Scr.ScrollResistance = scroll;
    Scr.MoveResistance = move;
}

void SetColormapFocus(XEvent*, Window, ManagedWindow*, int, const char* action, int*)
{
    // The rest of the line itself, not a token: one blank after the keyword.
    const char* text = action ? action : "";
    if (ortz::strncasecmp(text, "FollowsFocus", 12) == 0)
        Scr.ColormapFocus = COLORMAP_FOLLOWS_FOCUS;
    else if (ortz::strncasecmp(text, "FollowsMouse", 12) == 0)
        Scr.ColormapFocus = COLORMAP_FOLLOWS_MOUSE;
    else
        ortz_msg(ERR, "SetColormapFocus",
                 "ColormapFocus requires 1 arg: FollowsFocus or FollowsMouse");
}

void SetDeskSize(XEvent*, Window, ManagedWindow*, int, const char* action, int*)
{
    int cols, rows, cu, ru;
    if (GetTwoArguments(action ? action : "", &cols, &rows, &cu, &ru) != 2) {
        ortz_msg(ERR, "SetDeskSize", "DesktopSize requires two arguments");
        return;
    }
    if (cu != Scr.MyDisplayWidth || ru != Scr.MyDisplayHeight)
        ortz_msg(ERR, "SetDeskSize", "DeskTopSize arguments should be unitless");
    // A window on the far page must still have a position X can hold.
    const long long W = Scr.MyDisplayWidth, H = Scr.MyDisplayHeight;
    Scr.VxMax = ClampTo(cols * W - W, 0, kMaxCoord);
    Scr.VyMax = ClampTo(rows * H - H, 0, kMaxCoord);
    // The viewport stays where it is, even outside the new bounds.
    Broadcast(PageChanged,
              {static_cast<unsigned long>(Scr.Vx), static_cast<unsigned long>(Scr.Vy),
               static_cast<unsigned long>(Scr.CurrentDesk), static_cast<unsigned long>(Scr.VxMax),
               static_cast<unsigned long>(Scr.VyMax)});
    checkPanFrames();
}

void setPixmapPath(XEvent*, Window, ManagedWindow*, int, const char* action, int*)
{
    PixmapPath = envDupExpand(stripcpy(action ? action : "").c_str());
}

void setIconPath(XEvent*, Window, ManagedWindow*, int, const char* action, int*)
{
    IconPath = envDupExpand(stripcpy(action ? action : "").c_str());
}

// The four names of a colour command (a missing one keeps its colour), and
// the relief colours derived from the second.
static void ReadColorSet(const char* action, unsigned long& first, unsigned long& back,
                         unsigned long& third, unsigned long& fourth, unsigned long& hilite,
                         unsigned long& shadow)
{
    const char* rest = action;
    rest = ReadColor(rest, first);
    rest = ReadColor(rest, back);
    rest = ReadColor(rest, third);
    ReadColor(rest, fourth);
    hilite = GetHilite(back);
    shadow = GetShadow(back);
}

void SetMenuColors(XEvent*, Window, ManagedWindow*, int, const char* action, int*)
{
    if (!LowDepth()) {
        ReadColorSet(action, Scr.MenuFore, Scr.MenuBack, Scr.MenuSideFore, Scr.MenuSideBack,
                     Scr.MenuRelief, Scr.MenuShadow);
    } else {
        Scr.MenuBack = Scr.MenuSideBack = Scr.MenuRelief = GetColor("white");
        Scr.MenuFore = Scr.MenuSideFore = Scr.MenuShadow = GetColor("black");
    }
    RemakeGC(Scr.MenuSelectedGC, Scr.MenuSideFore, Scr.MenuSideBack);
    RemakeGC(Scr.MenuGC, Scr.MenuFore, Scr.MenuBack);
    RemakeGC(Scr.MenuReliefGC, Scr.MenuRelief, Scr.MenuShadow);
    RemakeGC(Scr.MenuShadowGC, Scr.MenuShadow, Scr.MenuRelief);
    MakeMenus();
}

void SetHiColor(XEvent*, Window, ManagedWindow*, int, const char* action, int*)
{
    if (!LowDepth()) {
        const char* rest = ReadColor(action, Scr.HiColors_fore);
        ReadColor(rest, Scr.HiColors_back);
    } else {
        Scr.HiColors_back = GetColor("white");
        Scr.HiColors_fore = GetColor("black");
    }
    RepaintHighlighted();
}

void SetDefaultColors(XEvent*, Window, ManagedWindow*, int, const char* action, int*)
{
    if (!LowDepth()) {
        ReadColorSet(action, Scr.DefaultFore, Scr.DefaultBack, Scr.DefaultTitleFore,
                     Scr.DefaultTitleBack, Scr.DefaultHilite, Scr.DefaultShadow);
    } else {
        Scr.DefaultTitleFore = Scr.DefaultFore = Scr.DefaultShadow = GetColor("black");
        Scr.DefaultTitleBack = Scr.DefaultBack = Scr.DefaultHilite = GetColor("white");
    }
    RemakeGC(Scr.LightEdgeGC, Scr.DefaultHilite, Scr.DefaultShadow);
    RemakeGC(Scr.DarkEdgeGC, Scr.DefaultShadow, Scr.DefaultHilite);
    RemakeGC(Scr.StandardGC, Scr.DefaultFore, Scr.DefaultBack);
    RepaintHighlighted();
}

void SetStickyColors(XEvent*, Window, ManagedWindow*, int, const char* action, int*)
{
    if (!LowDepth()) {
        const char* rest = ReadColor(action, Scr.StickyColors_fore);
        ReadColor(rest, Scr.StickyColors_back);
    } else {
        Scr.StickyColors_fore = Scr.DefaultTitleFore;
        Scr.StickyColors_back = Scr.DefaultTitleBack;
    }
    RepaintHighlighted();
}

void SetMenuFont(XEvent*, Window, ManagedWindow*, int, const char* action, int*)
{
    std::string name = FontName(action);
    // Menus cannot do without a font, but a typo must not end the desktop:
    // only at start-up, with no font yet and not even "fixed", is it fatal.
    // Without a name the loader tries "fixed" alone.
    const bool loaded = (!name.empty() || !Scr.StdFont.font) && LoadFont(name, Scr.StdFont);
    if (!loaded && !Scr.StdFont.font) {
        fprintf(stderr, "[SetMenuFont]: ERROR -- Couldn't load font '%s' or 'fixed'\n",
                name.empty() ? "NULL" : name.c_str());
        exit(1);
    }
    if (!loaded) {
        ortz_msg(ERR, "SetMenuFont", "Couldn't load font '%s' or 'fixed'\n",
                 name.empty() ? "NULL" : name.c_str());
        return;
    }
    Scr.EntryHeight = Scr.StdFont.height + 4;
    for (GC gc : {Scr.MenuGC.get(), Scr.MenuSelectedGC.get(), Scr.MenuReliefGC.get(),
                  Scr.MenuShadowGC.get()})
        if (gc && Scr.StdFont.font)
            XSetFont(dpy, gc, Scr.StdFont.font->fid);
    if (Scr.SizeWindow != None) {
        Scr.SizeStringWidth = Scr.StdFont.TextWidth(" +8888 x +8888 ");
        int w = Scr.SizeStringWidth + 10;
        int h = Scr.StdFont.height + 6;
        XMoveResizeWindow(dpy, Scr.SizeWindow, Scr.MyDisplayWidth / 2 - w / 2,
                          Scr.MyDisplayHeight / 2 - h / 2, static_cast<unsigned>(w),
                          static_cast<unsigned>(h));
        XSetWindowBackground(dpy, Scr.SizeWindow, Scr.DefaultBack);
    }
    MakeMenus();
}

void LoadIconFont(XEvent*, Window, ManagedWindow*, int, const char* action, int*)
{
    std::string name = FontName(action);
    if (!LoadFont(name, Scr.IconFont)) {
        ortz_msg(ERR, "LoadIconFont", "Couldn't load font '%s' or 'fixed'\n", name.c_str());
        return;
    }
    for (ManagedWindow* t = Scr.OrtzRoot.next; t; t = t->next) {
        RefitIconLabel(t);
        if (t->flags & IS_ICONIFIED)
            DrawIconWindow(t);
    }
}

void LoadWindowFont(XEvent*, Window, ManagedWindow*, int, const char* action, int*)
{
    std::string name = FontName(action);
    if (!LoadFont(name, Scr.WindowFont)) {
        ortz_msg(ERR, "LoadWindowFont", "Couldn't load font '%s' or 'fixed'\n", name.c_str());
        return;
    }
    int title_height = std::max(Scr.WindowFont.height + 3, 22 * Scr.Scale);
    int d = Scr.TitleHeight - title_height;
    Scr.TitleHeight = title_height;
    RelayoutAllFrames(d);
}
