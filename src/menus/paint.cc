// Painting a menu: its items in their looks (highlighted, etched when the
// window may not do what they do), titles, separators and the side picture.
#include "menus/menus.h"

#include <cstring>

#include "config/decorations.h"
#include "core/events.h"
#include "core/ortz.h"
#include "decor/picture.h"
#include "lib/strutils.h"
#include "lib/utf8.h"
#include "menus/menu_parts.h"

// The menu graphics contexts.
static GC TextGC() { return Scr.MenuGC; }
static GC SelectedGC() { return Scr.MenuSelectedGC; }
static GC HiliteGC() { return Scr.MenuReliefGC; }
static GC ShadowGC() { return Scr.MenuShadowGC; }
static unsigned long SelectedBack() { return Scr.MenuSideBack; }
static GC ReliefGC() { return Scr.d_depth > 1 ? HiliteGC() : ShadowGC(); }

// A plain context for fills and picture copies; its foreground and clip are
// set before each use.
static GC FillGC()
{
    static XGC gc;
    // Made on first use, since it needs an open display, and kept for the life of the process.
    if (!gc)
        gc = XGC(XCreateGC(dpy, Scr.Root, 0, nullptr));
    return gc.get();
}

static void Line(Window w, GC gc, int x1, int y1, int x2, int y2)
{
    if (gc)
        XDrawLine(dpy, w, gc, x1, y1, x2, y2);
}

static void FillRect(Window w, unsigned long pixel, int x, int y, int width, int height)
{
    if (width <= 0 || height <= 0)
        return;
    XSetForeground(dpy, FillGC(), pixel);
    XFillRectangle(dpy, w, FillGC(), x, y, static_cast<unsigned>(width),
                   static_cast<unsigned>(height));
}

// A picture with depth goes through its mask; a bitmap is drawn in the
// colours of `gc`.
static void DrawPicture(Window w, Picture* p, int x, int y, GC gc)
{
    if (!p)
        return;
    const unsigned pw = static_cast<unsigned>(p->width), ph = static_cast<unsigned>(p->height);
    if (p->depth > 0) {
        GC copy = FillGC();
        // The clip origin moves the mask along with the picture to (x, y). FillGC is shared with
        // FillRect, so the mask has to be taken off afterwards or the next fill would be cut to
        // this picture's shape.
        XSetClipMask(dpy, copy, p->mask);
        XSetClipOrigin(dpy, copy, x, y);
        XCopyArea(dpy, p->pixmap, w, copy, 0, 0, pw, ph, x, y);
        XSetClipMask(dpy, copy, None);
    } else if (gc) {
        XCopyPlane(dpy, p->pixmap, w, gc, 0, 0, pw, ph, x, y, 1);
    }
}

bool check_allowed_function(const MenuItem* item)
{
    const ManagedWindow* t = Tmp_win;
    if (!t)
        return true;
    // F_DELETE has to pass twice: the window must carry HAS_DELETE_WINDOW, and the close bit
    // tested below must be set as well.
    if (!(t->flags & HAS_DELETE_WINDOW) && item->kind == F_DELETE)
        return false;
    const int f = t->mwm_functions;
    const bool iconified = t->flags & IS_ICONIFIED;
    switch (item->kind) {
    case F_MOVE: return f & MWM_FUNC_MOVE;
    case F_RESIZE: return f & MWM_FUNC_RESIZE;
    case F_ICONIFY: return iconified || (f & MWM_FUNC_MINIMIZE);
    case F_MAXIMIZE: return f & MWM_FUNC_MAXIMIZE;
    case F_DELETE:
    case F_CLOSE:
    case F_DESTROY: return f & MWM_FUNC_CLOSE;
    case F_FUNCTION: {
        // A complex function is judged by the word its label starts with.
        static const struct {
            const char* word;
            int bit;
        } words[] = {
            {"move", MWM_FUNC_MOVE},        {"size", MWM_FUNC_RESIZE},
            {"resize", MWM_FUNC_RESIZE},    {"minimize", MWM_FUNC_MINIMIZE},
            {"iconify", MWM_FUNC_MINIMIZE}, {"maximize", MWM_FUNC_MAXIMIZE},
            {"close", MWM_FUNC_CLOSE},      {"delete", MWM_FUNC_CLOSE},
            {"destroy", MWM_FUNC_CLOSE},    {"quit", MWM_FUNC_CLOSE},
        };
        // Prefixes are compared with case folded, so "Maximize tall" counts as maximize and "Moved
        // files" as move. A label that starts with none of the words is allowed. The '&' mark is
        // already gone from the label, so "&Close" matches too.
        for (const auto& w : words) {
            if (ortz::strncasecmp(item->label.c_str(), w.word, static_cast<int>(strlen(w.word))) !=
                    0 ||
                (f & w.bit))
                continue;
            if (w.bit == MWM_FUNC_MINIMIZE && iconified && strcmp(w.word, "minimize") == 0)
                continue;
            return false;
        }
        return true;
    }
    default: return true;
    }
}

// Text drawn in its context, or etched when the item is not allowed.
static void DrawText(Window w, GC gc, bool allowed, bool selected, int x, int y,
                     const std::string& text)
{
    if (text.empty() || !gc)
        return;
    if (allowed) {
        Scr.StdFont.Draw(w, gc, x, y, text);
        return;
    }
    // Etched text is a relief copy one pixel down and right with the shadow copy over it, so the
    // order matters. On a highlighted item the relief copy is left out.
    if (!selected && ReliefGC())
        Scr.StdFont.Draw(w, ReliefGC(), x + 1, y + 1, text);
    if (ShadowGC())
        Scr.StdFont.Draw(w, ShadowGC(), x, y, text);
}

// Underlines the character at index `at` of text drawn from x.
static void DrawUnderline(Window w, GC gc, bool allowed, bool selected, int x, int y,
                          const std::string& text, int at)
{
    if (at < 0 || at >= static_cast<int>(text.size()))
        return;
    // The hot key may be a character of several bytes.
    size_t end = static_cast<size_t>(at);
    NextChar(text, end);
    const std::string_view all(text);
    // Each end is measured from the start of the text, so the line spans exactly the width the
    // character adds: prefixes 20 and 28 pixels wide underline x + 20 to x + 27.
    int x1 = x + Scr.StdFont.TextWidth(all.substr(0, static_cast<size_t>(at)));
    int x2 = x + Scr.StdFont.TextWidth(all.substr(0, end)) - 1;
    if (allowed) {
        Line(w, gc, x1, y + 1, x2, y + 1);
        return;
    }
    if (!selected)
        Line(w, ReliefGC(), x1 + 1, y + 2, x2 + 1, y + 2);
    Line(w, ShadowGC(), x1, y + 1, x2, y + 1);
}

// Redraws one item from its current `selected` flag, which the caller must have set. It also draws
// this item's share of the menu frame, so the frame is whole only once all items have been
// painted.
void PaintEntry(Menu* menu, MenuItem* item)
{
    Window win = menu->window.get();
    const int W = menu->width, H = menu->height, S = menu->side_width;
    const int Y = item->y, h = item->height;
    GC relief = ReliefGC();
    bool inert = item->kind == F_TITLE || item->kind == F_NOP;

    GC text;
    if (item->selected && !inert && item->label_length > 0) {
        FillRect(win, SelectedBack(), S + 3, Y, W - S - 6, h);
        text = SelectedGC();
    } else {
        // The usual clear covers rows Y - 1 to Y + h. Below a highlighted neighbour it starts at Y
        // + 1 instead. The test on h matters because XClearArea takes a height of 0 as "down to
        // the bottom of the window".
        text = TextGC();
        // The row above belongs to a highlighted neighbour: keep it.
        if (!item->prev || !item->prev->selected)
            XClearArea(dpy, win, S, Y - 1, static_cast<unsigned>(W - S),
                       static_cast<unsigned>(h + 2), False);
        else if (h > 1)
            XClearArea(dpy, win, S, Y + 1, static_cast<unsigned>(W - S),
                       static_cast<unsigned>(h - 1), False);
    }

    Line(win, relief, 1, Y - 1, 1, Y + h);
    Line(win, ShadowGC(), W - 2, Y - 1, W - 2, Y + h);
    Line(win, Scr.BlackEdgeGC, W - 1, Y - 2, W - 1, Y + h + 1);

    int text_y = Y + Scr.StdFont.y + 2;
    if (item->picture)
        text_y += PictureHeight(item->picture);
    // A mini-icon taller than the font pushes the baseline down by half the surplus, so that text
    // and icon stay centred on each other: 20 against 14 gives 3.
    if (item->mini_icon && PictureHeight(item->mini_icon) - Scr.StdFont.height >= 2)
        text_y += (PictureHeight(item->mini_icon) - Scr.StdFont.height) / 2;

    if (item->kind == F_TITLE) {
        // The rules separate a title from its neighbours, so a side without a neighbour gets none.
        // The upper rule takes room, hence the text moves down 2.
        if (item->next) {
            Line(win, ShadowGC(), S + 5, Y + h - 3, W - 6, Y + h - 3);
            Line(win, relief, S + 4, Y + h - 2, W - 5, Y + h - 2);
        }
        if (item->prev) {
            Line(win, ShadowGC(), S + 5, Y + 1, W - 6, Y + 1);
            Line(win, relief, S + 4, Y + 2, W - 5, Y + 2);
            text_y += 2;
        }
    }
    if (item->kind == F_NOP && item->label_length == 0) {
        Line(win, ShadowGC(), S + 2, Y + 1, W - 3, Y + 1);
        Line(win, relief, S + 2, Y + 2, W - 3, Y + 2);
    }
    if (!item->prev)
        Line(win, relief, 1, 1, W - 3, 1);
    if (!item->next) {
        Line(win, ShadowGC(), 1, H - 2, W - 2, H - 2);
        Line(win, Scr.BlackEdgeGC, 0, H - 1, W - 1, H - 1);
    }

    const bool allowed = check_allowed_function(item);
    DrawText(win, text, allowed, item->selected, S + item->x, text_y, item->label);
    DrawText(win, text, allowed, item->selected, S + item->right_x, text_y, item->right_label);
    // hot_key is 1-based and signed while DrawUnderline wants an index: 2 becomes index 1 of the
    // label, -3 becomes index 2 of the right-hand text.
    if (item->hot_key > 0)
        DrawUnderline(win, text, allowed, item->selected, S + item->x, text_y, item->label,
                      item->hot_key - 1);
    else if (item->hot_key < 0)
        DrawUnderline(win, text, allowed, item->selected, S + item->right_x, text_y,
                      item->right_label, -item->hot_key - 1);

    if (item->kind == F_POPUP && text) {
        // The triangle points right and sits near the right edge. With W 200 and EntryHeight 21, d
        // is 7: its base is at x 185 and its tip at 189.
        int d = (Scr.EntryHeight - 7) / 2;
        int m = Y + h / 2;
        XPoint tri[3] = {{static_cast<short>(W - d - 8), static_cast<short>(m - 5)},
                         {static_cast<short>(W - d - 8), static_cast<short>(m + 3)},
                         {static_cast<short>(W - d - 4), static_cast<short>(m - 1)}};
        XFillPolygon(dpy, win, text, tri, 3, Convex, CoordModeOrigin);
    }

    if (item->picture) {
        // Centred over the whole width, side column included, but kept clear of the icon column: W
        // 100 and a picture 80 wide give 10, raised to 21 when icon_width is 16.
        int x = (W - PictureWidth(item->picture)) / 2;
        if (item->mini_icon && x < menu->icon_width + 5)
            x = menu->icon_width + 5;
        DrawPicture(win, item->picture, x, Y + 1, text);
    }
    if (item->mini_icon) {
        int mh = PictureHeight(item->mini_icon);
        int y = item->picture && item->label_length ? Y + h - mh - 1 : Y + h / 2 - mh / 2;
        DrawPicture(win, item->mini_icon, S + 9, y, text);
    }
}

static void PaintSidePic(Menu* menu)
{
    Picture* p = menu->side_picture;
    if (!p)
        return;
    Window win = menu->window.get();
    // The colour goes down first so that the picture, which sits at the bottom of the column,
    // covers it.
    if (menu->has_side_colour)
        FillRect(win, menu->side_colour, 3, 3, PictureWidth(p), menu->height - 6);
    if (p->depth > 0)
        DrawPicture(win, p, 3, menu->height - PictureHeight(p) - 3, nullptr);
    else
        DrawPicture(win, p, 1, menu->height - PictureHeight(p), Scr.StandardGC);
}

void PaintMenu(Menu* menu, XEvent* expose)
{
    int top = expose ? expose->xexpose.y : 0;
    // Both ends are inclusive: an expose at y 40 of height 20 gives 40 to 59, so an item covering
    // 20 to 39 is skipped. Without an event the range spans the whole menu.
    int bottom = expose ? expose->xexpose.y + expose->xexpose.height - 1 : menu->height;
    for (MenuItem* item = menu->first; item; item = item->next)
        if (item->y <= bottom && item->y + item->height - 1 >= top)
            PaintEntry(menu, item);
    PaintSidePic(menu);
    XSync(dpy, False);
}
