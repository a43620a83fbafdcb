// Menu and complex-function records: AddToMenu, AddToFunc and "+" lines,
// the label decorations, lookup by name, layout and the menu windows.
#include "menus/menus.h"

#include <X11/keysym.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "core/events.h"
#include "core/input.h"
#include "config/decorations.h"
#include "config/settings.h"
#include "core/ortz.h"
#include "decor/colormaps.h"
#include "decor/colors.h"
#include "decor/picture.h"
#include "desktop/monitors.h"
#include "lib/msg.h"
#include "lib/sleep.h"
#include "lib/strutils.h"
#include "lib/utf8.h"
#include "ops/move.h"

// The name that "+" lines add to.
static std::string last_menu;

// ---------------------------------------------------------------- pictures

// Item, mini-icon and side pictures come from the shared cache.
static Picture* LoadMenuPicture(const std::string& name)
{
    if (!dpy || name.empty())
        return nullptr;
    return CachePicture(dpy, Scr.Root, IconPath.c_str(), PixmapPath.c_str(), name.c_str());
}

static void ReleasePicture(Picture*& p)
{
    if (p && dpy)
        DestroyPicture(dpy, p);
    p = nullptr;
}

static int PictureWidth(const Picture* p) { return p ? p->width : 0; }
static int PictureHeight(const Picture* p) { return p ? p->height : 0; }

// ---------------------------------------------------------------- marks

// Finds the first single delimiter of text, reducing doubled delimiters
// before it to one. Returns its index, or npos.
static size_t FindMark(std::string& text, char delimiter)
{
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] != delimiter)
            continue;
        if (i + 1 < text.size() && text[i + 1] == delimiter) {
            text.erase(i, 1);  // the kept one is literal; the loop steps past it
            continue;
        }
        return i;
    }
    return std::string::npos;
}

// Cuts the mark that opens at `open` out of text and returns its name (at
// most 99 characters).
static std::string CutMark(std::string& text, size_t open, char delimiter)
{
    size_t close = text.find(delimiter, open + 1);
    size_t end = close == std::string::npos ? text.size() : close;
    std::string name = text.substr(open + 1, std::min<size_t>(end - open - 1, 99));
    if (close == std::string::npos)
        text.resize(open);
    else
        text.erase(open, close - open + 1);
    return name;
}

void scanForPixmap(std::string& text, char delimiter, Picture** result)
{
    std::string kept = text;
    size_t open = FindMark(text, delimiter);
    if (open == std::string::npos)
        return;
    std::string name = CutMark(text, open, delimiter);
    Picture* p = LoadMenuPicture(name);
    if (p)
        *result = p;
    else
        text = kept;
}

void scanForColor(std::string& text, Menu* menu)
{
    size_t open = FindMark(text, '^');
    if (open == std::string::npos)
        return;
    std::string name = CutMark(text, open, '^');
    if (!dpy)
        return;  // no server to allocate in (unit tests)
    menu->side_colour = GetColor(name.c_str());
    menu->has_side_colour = true;
}

void scanForHotkeys(MenuItem* item, int side)
{
    std::string& text = side > 0 ? item->label : item->right_label;
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '&')
            continue;
        if (i + 1 < text.size() && text[i + 1] == '&') {
            text.erase(i, 1);
            continue;
        }
        text.erase(i, 1);
        // A trailing '&' has no character to designate.
        item->hot_key = i < text.size() ? side * static_cast<int>(i + 1) : 0;
        return;
    }
    item->hot_key = 0;
}

// ---------------------------------------------------------------- records

Menu* NewMenuRoot(const char* name, int kind)
{
    Menu* menu = new Menu;
    menu->name = stripcpy(name);
    scanForPixmap(menu->name, '@', &menu->side_picture);
    scanForColor(menu->name, menu);
    menu->kind = kind;
    menu->next = Scr.AllMenus;
    Scr.AllMenus = menu;
    return menu;
}

void AddToMenu(Menu* menu, const char* item_text, const char* action)
{
    if (!item_text)
        return;
    MenuItem* item = new MenuItem;
    if (!menu->first)
        menu->first = item;
    else
        menu->last->next = item;
    item->prev = menu->last;
    menu->last = item;

    const char* tab = strchr(item_text, '\t');
    if (tab) {
        item->label.assign(item_text, tab);
        item->right_label = tab + 1;
    } else {
        item->label = item_text;
    }

    scanForPixmap(item->label, '*', &item->picture);
    scanForPixmap(item->label, '%', &item->mini_icon);
    scanForHotkeys(item, 1);
    item->label_length = static_cast<int>(item->label.size());

    if (!item->right_label.empty()) {
        if (!item->picture)
            scanForPixmap(item->right_label, '*', &item->picture);
        if (!item->mini_icon)
            scanForPixmap(item->right_label, '%', &item->mini_icon);
        if (item->hot_key == 0)
            scanForHotkeys(item, -1);
    }
    item->right_length = static_cast<int>(item->right_label.size());

    item->action = stripcpy(action);
    item->kind = find_func_type(item->action.c_str());
    item->selected = false;
    item->number = menu->item_count++;
}

// The newest record whose name equals `name`, letter case folded.
static Menu* FindMenuNamed(const std::string& name)
{
    for (Menu* m = Scr.AllMenus; m; m = m->next)
        if (ortz::strcasecmp(m->name.c_str(), name.c_str()) == 0)
            return m;
    return nullptr;
}

Menu* FindPopup(const char* text)
{
    std::string name;
    const char* rest = GetNextToken(text, name);
    if (name.empty())
        return nullptr;
    Menu* menu = FindMenuNamed(name);
    if (!menu)
        return nullptr;
    menu->fixed = false;
    if (rest && *rest) {
        int x, y, xu, yu;
        if (GetTwoArguments(rest, &x, &y, &xu, &yu) == 2) {
            menu->fixed_x = ClampCoord(x);
            menu->fixed_y = ClampCoord(y);
            menu->fixed = true;
        }
    }
    return menu;
}

static bool IsListed(const Menu* menu)
{
    for (Menu* m = Scr.AllMenus; m; m = m->next)
        if (m == menu)
            return true;
    return false;
}

void DestroyMenu(Menu* menu)
{
    if (!menu || !IsListed(menu))
        return;
    for (Menu** p = &Scr.AllMenus; *p; p = &(*p)->next) {
        if (*p == menu) {
            *p = menu->next;
            break;
        }
    }
    if (menu->window) {
        XDeleteContext(dpy, menu->window.get(), MenuContext);
        menu->window.reset();
    }
    ReleasePicture(menu->side_picture);
    for (MenuItem* item = menu->first; item;) {
        MenuItem* next = item->next;
        ReleasePicture(item->picture);
        ReleasePicture(item->mini_icon);
        delete item;
        item = next;
    }
    delete menu;
}

// ---------------------------------------------------------------- layout

static int TextWidth(const std::string& text)
{
    return Scr.StdFont.TextWidth(text);
}

void MakeMenu(Menu* menu)
{
    if (!menu || menu->kind != F_POPUP || !(Scr.flags & WindowsCaptured))
        return;
    if (!Scr.StdFont.Loaded())
        return;  // no menu font yet: MenuFont lays the menus out

    int label_col = 0, right_col = 0, icon_col = 0;
    for (MenuItem* item = menu->first; item; item = item->next) {
        int w = std::max(TextWidth(item->label), PictureWidth(item->picture));
        if (item->kind == F_POPUP)
            w += 15;  // room for the sub-menu arrow
        label_col = std::max(label_col, std::max(w, 1));

        int rw = std::max(TextWidth(item->right_label), 0);
        if (item->right_length != 0 && rw == 0)
            rw = 1;
        right_col = std::max(right_col, rw);

        if (item->mini_icon)
            icon_col = std::max(icon_col, PictureWidth(item->mini_icon) + 3);
    }
    label_col += right_col != 0 ? 15 : 10;
    right_col += 15;
    icon_col += 7;
    menu->width = label_col;
    menu->right_width = right_col;
    menu->icon_width = icon_col;

    int y = 2;
    for (MenuItem* item = menu->first; item; item = item->next) {
        item->y = y;
        item->x = icon_col + 5;
        bool has_text = item->label_length != 0 || item->right_length != 0;
        if (item->kind == F_TITLE) {
            if (item->right_length == 0)
                item->x = (label_col + right_col + icon_col - TextWidth(item->label)) / 2;
            item->height = has_text ? Scr.EntryHeight + 4 : 4;
        } else {
            item->height = has_text ? Scr.EntryHeight : 4;
        }
        if (item->picture)
            item->height += PictureHeight(item->picture);
        if (item->mini_icon)
            item->height = std::max(item->height, PictureHeight(item->mini_icon) + 4);
        y += item->height;
        item->right_x = icon_col + label_col - 5;
    }
    menu->height = y + 3;

    if (menu->side_picture) {
        if (PictureHeight(menu->side_picture) < menu->height) {
            menu->side_width = PictureWidth(menu->side_picture) + 3;
        } else {
            ReleasePicture(menu->side_picture);
            menu->side_picture = nullptr;
            menu->side_width = 0;
        }
    }
    menu->width = icon_col + label_col + right_col + menu->side_width;

    if (menu->window) {
        XDeleteContext(dpy, menu->window.get(), MenuContext);
        menu->window.reset();
    }
    XSetWindowAttributes attr{};
    attr.background_pixel = Scr.MenuBack;
    attr.save_under = True;
    attr.event_mask = ExposureMask | EnterWindowMask;
    attr.cursor = Scr.OrtzCursors[MENU];
    menu->window = XWindow(XCreateWindow(
        dpy, Scr.Root, 0, 0, static_cast<unsigned>(menu->width),
        static_cast<unsigned>(menu->height), 0, CopyFromParent, InputOutput, CopyFromParent,
        CWBackPixel | CWSaveUnder | CWEventMask | CWCursor, &attr));
    XSaveContext(dpy, menu->window.get(), MenuContext, reinterpret_cast<XPointer>(menu));
}

void MakeMenus()
{
    for (Menu* m = Scr.AllMenus; m; m = m->next)
        MakeMenu(m);
}

// ---------------------------------------------------------------- commands

// The rest of an AddToMenu / AddToFunc / "+" line after the name: an item
// text token (null when the line ends) and the action after it.
static void AddItemFromLine(Menu* menu, const char* rest)
{
    if (!rest || stripcpy(rest).empty())
        return;
    std::string item_text;
    const char* action = GetNextToken(rest, item_text);
    AddToMenu(menu, item_text.c_str(), action ? action : "");
}

void add_item_to_menu(XEvent*, Window, ManagedWindow*, int, const char* action, int*)
{
    std::string name;
    const char* rest = GetNextToken(action, name);
    // Looked up by the name as written, so a quoted name with blanks is
    // found again by later lines.
    Menu* menu = FindMenuNamed(name);
    if (!menu)
        menu = NewMenuRoot(name.c_str(), F_POPUP);
    last_menu = menu->name;
    AddItemFromLine(menu, rest);
    MakeMenu(menu);
}

void add_item_to_func(XEvent*, Window, ManagedWindow*, int, const char* action, int*)
{
    std::string name;
    const char* rest = GetNextToken(action, name);
    Menu* menu = FindMenuNamed(name);
    if (!menu)
        menu = NewMenuRoot(name.c_str(), F_FUNCTION);
    last_menu = name;
    AddItemFromLine(menu, rest);
}

void add_another_item(XEvent*, Window, ManagedWindow*, int, const char* action, int*)
{
    if (last_menu.empty())
        return;
    Menu* menu = FindMenuNamed(last_menu);
    if (!menu)
        return;
    AddItemFromLine(menu, action);
    MakeMenu(menu);
}

void destroy_menu(XEvent*, Window, ManagedWindow*, int, const char* action, int*)
{
    Menu* menu = FindPopup(action);
    if (!menu)
        return;
    if (menu->in_use) {
        // Its window and items are in use by the menu run on the screen.
        ortz_msg(ERR, "destroy_menu", "menu %s is on the screen and is not destroyed",
                 menu->name.c_str());
        return;
    }
    DestroyMenu(menu);
}

// ---------------------------------------------------------------- display

bool menuFromFrameOrWindowOrTitlebar = false;
bool menu_aborted = false;
int menu_on = 0;

static Menu* ActiveMenu = nullptr;
static MenuItem* ActiveItem = nullptr;
static int Stashed_X = 0, Stashed_Y = 0;  // where the innermost menu was asked to open
static int PrevActiveMenuX = -1, MenuY = 0;  // where it really opened
static Menu* PrevMenu = nullptr;
static MenuItem* PrevItem = nullptr;
static int PrevY = 0;
static bool mouse_moved = false;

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
            {"move", MWM_FUNC_MOVE},         {"size", MWM_FUNC_RESIZE},
            {"resize", MWM_FUNC_RESIZE},     {"minimize", MWM_FUNC_MINIMIZE},
            {"iconify", MWM_FUNC_MINIMIZE},  {"maximize", MWM_FUNC_MAXIMIZE},
            {"close", MWM_FUNC_CLOSE},       {"delete", MWM_FUNC_CLOSE},
            {"destroy", MWM_FUNC_CLOSE},     {"quit", MWM_FUNC_CLOSE},
        };
        for (const auto& w : words) {
            if (ortz::strncasecmp(item->label.c_str(), w.word,
                                  static_cast<int>(strlen(w.word))) != 0 ||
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

static void PaintEntry(Menu* menu, MenuItem* item)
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
    if (item->mini_icon && PictureHeight(item->mini_icon) - Scr.StdFont.height >= 2)
        text_y += (PictureHeight(item->mini_icon) - Scr.StdFont.height) / 2;

    if (item->kind == F_TITLE) {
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
    if (item->hot_key > 0)
        DrawUnderline(win, text, allowed, item->selected, S + item->x, text_y, item->label,
                      item->hot_key - 1);
    else if (item->hot_key < 0)
        DrawUnderline(win, text, allowed, item->selected, S + item->right_x, text_y,
                      item->right_label, -item->hot_key - 1);

    if (item->kind == F_POPUP && text) {
        int d = (Scr.EntryHeight - 7) / 2;
        int m = Y + h / 2;
        XPoint tri[3] = {{static_cast<short>(W - d - 8), static_cast<short>(m - 5)},
                         {static_cast<short>(W - d - 8), static_cast<short>(m + 3)},
                         {static_cast<short>(W - d - 4), static_cast<short>(m - 1)}};
        XFillPolygon(dpy, win, text, tri, 3, Convex, CoordModeOrigin);
    }

    if (item->picture) {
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
    int bottom = expose ? expose->xexpose.y + expose->xexpose.height - 1 : menu->height;
    for (MenuItem* item = menu->first; item; item = item->next)
        if (item->y <= bottom && item->y + item->height - 1 >= top)
            PaintEntry(menu, item);
    PaintSidePic(menu);
    XSync(dpy, False);
}

// ---------------------------------------------------------------- pop up / down

static bool HasMenuContext(Window w, Menu** out)
{
    XPointer p = nullptr;
    if (w == None || XFindContext(dpy, w, MenuContext, &p) != 0)
        return false;
    if (out)
        *out = reinterpret_cast<Menu*>(p);
    return true;
}

// The position of a title button among the buttons the window really has
// on its side, counted from the outer edge.
static int ButtonSlot(const Window* buttons, int bit_index)
{
    int n = 0;
    for (int i = 0; i < bit_index && i < MAX_BUTTONS; ++i)
        if (buttons[i] != None)
            ++n;
    return n;
}

// A menu opened from a title-bar binding hangs from the title bar.
static void PlaceUnderTitle(Menu* menu, ManagedWindow* t, int context, int& x, int& y)
{
    y = t->frame_y + t->handle_width + t->title_height;
    for (int i = 0; i < MAX_BUTTONS; ++i) {
        if (context & (C_L1 << i)) {
            x = t->frame_x + t->handle_width + ButtonSlot(t->left_buttons, i) * t->title_height +
                1;
            return;
        }
        if (context & (C_R1 << i)) {
            x = t->frame_x + t->frame_width - t->handle_width -
                ButtonSlot(t->right_buttons, i) * t->title_height - menu->width + 1;
            return;
        }
    }
    x = std::max(x, t->frame_x + t->title_x);
    x = std::min(x, t->frame_x + t->title_x + t->title_width - menu->width);
}

bool PopUpMenu(Menu* menu, int x, int y)
{
    if (!menu || !menu->window || !menu->first || menu->in_use)
        return false;
    ++menu_on;
    InstallRootColormap();
    Stashed_X = x;
    Stashed_Y = y;
    ActiveMenu = menu;
    ActiveItem = nullptr;

    int context = Context;
    if (menu_on == 1 && Tmp_win && (context & (C_TITLE | C_LALL | C_RALL)))
        PlaceUnderTitle(menu, Tmp_win, context, x, y);

    // Menus stay on the pointer's monitor, as they would on a screen its size.
    const Monitor& m = PointerMonitor();
    const int X0 = m.x, Y0 = m.y, X1 = m.x + m.width, Y1 = m.y + m.height;
    if (menu->fixed) {
        x = menu->fixed_x >= 0 ? X0 + menu->fixed_x : X1 - menu->width + menu->fixed_x;
        y = menu->fixed_y >= 0 ? Y0 + menu->fixed_y : Y1 - menu->height + menu->fixed_y;
        Stashed_X = x;
        Stashed_Y = y;
    }
    // A sub-menu that would leave the monitor opens on the left of its parent.
    if (PrevActiveMenuX != -1 && x + menu->width > X1 - 2)
        x = PrevActiveMenuX - menu->width + 2;
    if (x + menu->width > X1 - 2)
        x = X1 - menu->width - 2;
    if (x < X0)
        x = X0;
    if (y + menu->height > Y1 - 2)
        y = Y1 - menu->height - 2;
    if (y < Y0)
        y = Y0;

    PrevActiveMenuX = x;
    MenuY = y;
    XMoveWindow(dpy, menu->window.get(), x, y);
    XMapRaised(dpy, menu->window.get());
    menu->in_use = true;
    return true;
}

void PopDownMenu()
{
    if (!ActiveMenu)
        return;
    --menu_on;
    if (ActiveItem)
        ActiveItem->selected = false;
    XUnmapWindow(dpy, ActiveMenu->window.get());
    UninstallRootColormap();
    XFlush(dpy);
    menuFromFrameOrWindowOrTitlebar =
        (Context & (C_WINDOW | C_TITLE | C_FRAME | C_SIDEBAR)) != 0;
    ActiveMenu->in_use = false;
}

// ---------------------------------------------------------------- menu loop

static MenuItem* FindEntry(Menu* menu, int x, int y)
{
    if (x <= 2 || x > menu->width - 3)
        return nullptr;
    for (MenuItem* item = menu->first; item; item = item->next)
        if (item->y <= y && y < item->y + item->height)
            return item;
    return nullptr;
}

static void QueryPointer(Window& child, int& x_root, int& y_root)
{
    Window root;
    int x, y;
    unsigned int mask;
    child = None;
    x_root = y_root = 0;
    XQueryPointer(dpy, Scr.Root, &root, &child, &x_root, &y_root, &x, &y, &mask);
}

// Follows the pointer: highlights the item under it and opens sub-menus.
// Returns 0, the result of a sub-menu run, or 2 when the pointer went to
// another menu than the one that opened this one.
static int UpdateMenu()
{
    Window child;
    int x_root, y_root;
    QueryPointer(child, x_root, y_root);
    MenuItem* item = FindEntry(ActiveMenu, x_root - PrevActiveMenuX, y_root - MenuY);

    int result = 0;
    if (item != ActiveItem) {
        if (ActiveItem) {
            ActiveItem->selected = false;
            PaintEntry(ActiveMenu, ActiveItem);
        }
        ActiveItem = item;
        if (item) {
            item->selected = true;
            PaintEntry(ActiveMenu, item);
        }
        // Sub-menus open as soon as their item is reached.
        if (item && item->kind == F_POPUP) {
            Menu* saved_menu = PrevMenu;
            MenuItem* saved_item = PrevItem;
            int saved_y = PrevY;
            PrevMenu = ActiveMenu;
            PrevItem = ActiveItem;
            PrevY = MenuY;
            Menu* sub = FindPopup(item->action.c_str() + 5);  // after "PopUp"
            if (sub)
                result = do_menu(sub, false);
            for (MenuItem* i = ActiveMenu->first; i; i = i->next)
                PaintEntry(ActiveMenu, i);
            XSync(dpy, False);
            MenuY = PrevY;
            PrevMenu = saved_menu;
            PrevItem = saved_item;
            PrevY = saved_y;
        }
    }

    Menu* under = nullptr;
    if (HasMenuContext(child, &under) && under != ActiveMenu) {
        bool over_opener = under == PrevMenu && PrevItem &&
                           y_root >= PrevY + PrevItem->y &&
                           y_root <= PrevY + PrevItem->y + PrevItem->height;
        if (!over_opener)
            result = 2;
    }
    return result;
}

// Hot keys and Escape choose or leave; other keys steer the pointer.
static void menuShortcuts(XEvent* ev)
{
    KeySym ks = XLookupKeysym(&ev->xkey, 0);
    if ((ks >= XK_a && ks <= XK_z) || (ks >= XK_0 && ks <= XK_9)) {
        for (MenuItem* item = ActiveMenu->first; item; item = item->next) {
            char c = 0;
            if (item->hot_key > 0 && item->hot_key <= item->label_length)
                c = item->label[item->hot_key - 1];
            else if (item->hot_key < 0 && -item->hot_key <= item->right_length)
                c = item->right_label[-item->hot_key - 1];
            if (c >= 'A' && c <= 'Z')
                c = static_cast<char>(c - 'A' + 'a');
            if (c != 0 && static_cast<KeySym>(static_cast<unsigned char>(c)) == ks) {
                if (ActiveItem && ActiveItem != item)
                    ActiveItem->selected = false;
                ActiveItem = item;
                ev->type = ButtonRelease;
                return;
            }
        }
    }
    if (ks == XK_Escape) {
        if (ActiveItem)
            ActiveItem->selected = false;
        ActiveItem = nullptr;
        ev->type = ButtonRelease;
        return;
    }
    Keyboard_shortcuts(ev, ButtonRelease);
}

// Takes the innermost menu down after a choice or when it is left.
static void CloseActiveMenu()
{
    PopDownMenu();
    ActiveItem = nullptr;
    ActiveMenu = nullptr;
    menuFromFrameOrWindowOrTitlebar = false;
}

static int MenuLoop(bool ignore_first_release)
{
    Window child;
    int x0, y0;
    QueryPointer(child, x0, y0);
    int r = UpdateMenu();
    if (r == 1 || r == 2) {
        // A sub-menu opened at once under the pointer already ended the run.
        CloseActiveMenu();
        return r == 1 ? 1 : 0;
    }
    MenuItem* i0 = ActiveItem;

    for (;;) {
        if (!MaskEventOrShutdown(ButtonPressMask | ButtonReleaseMask | KeyPressMask |
                                     ButtonMotionMask | PointerMotionMask | ExposureMask |
                                     VisibilityChangeMask,
                                 &Event, ButtonWindow)) {
            // A shutdown closes every open menu, the innermost first; so
            // does the going of the window the items would run against.
            CloseActiveMenu();
            return 1;
        }
        StashEventTime(&Event);
        if (Event.type == MotionNotify) {
            // Only the latest position matters. A release behind it is
            // handled next, once the item under the pointer is known: a
            // quick move-and-release must choose where it let go.
            XEvent later;
            while (XCheckMaskEvent(dpy, ButtonMotionMask | PointerMotionMask | ButtonReleaseMask,
                                   &later)) {
                StashEventTime(&later);
                if (later.type == ButtonRelease) {
                    XPutBackEvent(dpy, &later);
                    break;
                }
                Event = later;
            }
        }
        if (Event.type == KeyPress)
            menuShortcuts(&Event);

        switch (Event.type) {
        case ButtonRelease: {
            if (ignore_first_release) {
                ignore_first_release = false;
                DispatchEvent();
                break;
            }
            if (!ActiveItem && menu_on > 1) {
                // Letting go over a parent menu keeps this one open.
                QueryPointer(child, x0, y0);
                Menu* under = nullptr;
                if (HasMenuContext(child, &under) && under != ActiveMenu)
                    break;
            }
            PopDownMenu();
            if (ActiveItem) {
                // The command may change or destroy this very menu.
                std::string action = ActiveItem->action;
                ExecuteFunction(action.c_str(), ButtonWindow, &Event, Context, -1);
            }
            ActiveItem = nullptr;
            ActiveMenu = nullptr;
            menuFromFrameOrWindowOrTitlebar = false;
            return 1;
        }
        case MotionNotify: {
            if (std::abs(Event.xmotion.x_root - x0) > 3 && std::abs(Event.xmotion.y_root - y0) > 3)
                mouse_moved = true;
            r = UpdateMenu();
            if (ActiveItem != i0)
                ignore_first_release = false;
            if (r == 1 || r == 2) {
                CloseActiveMenu();
                return r == 1 ? 1 : 0;
            }
            break;
        }
        case Expose: {
            Menu* exposed = nullptr;
            if (HasMenuContext(Event.xany.window, &exposed))
                PaintMenu(exposed, &Event);
            else
                DispatchEvent();
            break;
        }
        default: break;  // other keys, presses and visibility changes
        }
        XFlush(dpy);
    }
}

int do_menu(Menu* menu, bool ignore_first_release)
{
    const int saved_prev_x = PrevActiveMenuX;
    if (menu->in_use)
        return -1;

    Window child;
    int px, py;
    QueryPointer(child, px, py);

    const bool top_level = menu_on == 0;
    Menu* kept_menu = ActiveMenu;
    MenuItem* kept_item = ActiveItem;
    const int kept_sx = Stashed_X, kept_sy = Stashed_Y;
    Time t0 = lastTimestamp;
    int x = px + 2, y = py;
    if (top_level) {
        mouse_moved = false;
        PrevMenu = nullptr;
        PrevItem = nullptr;
        if (!GrabEm(MENU)) {
            RingBell();
            return 1;
        }
    } else if (kept_menu && kept_item) {
        x = kept_menu->width + Stashed_X - 3;
        y = MenuY + kept_item->y;
    }

    int result;
    if (PopUpMenu(menu, x, y)) {
        result = MenuLoop(ignore_first_release);
    } else {
        RingBell();
        result = 0;
    }

    ActiveMenu = kept_menu;
    ActiveItem = kept_item;
    if (!top_level && kept_item)
        kept_item->selected = true;
    Stashed_X = kept_sx;
    Stashed_Y = kept_sy;

    if (top_level) {
        UngrabEm();
        WaitForButtonsUp();
        // A run its window's going ended was no click.
        menu_aborted = static_cast<Time>(lastTimestamp - t0) <
                           static_cast<Time>(3 * Scr.ClickTime) &&
                       !mouse_moved && !GestureAbandoned;
    }
    PrevActiveMenuX = saved_prev_x;
    return result;
}

void WaitForButtonsUp(Time after_key)
{
    constexpr unsigned int buttons =
        Button1Mask | Button2Mask | Button3Mask | Button4Mask | Button5Mask;
    // A shutdown does not wait for a button no one may ever let go, nor
    // does a gesture whose window went away.
    while (!ShutdownPending() && !ShuttingDown() && !GestureAbandoned) {
        XAllowEvents(dpy, ReplayPointer, CurrentTime);
        Window root, child;
        int rx, ry, x, y;
        unsigned int mask = 0;
        XQueryPointer(dpy, Scr.Root, &root, &child, &rx, &ry, &x, &y, &mask);
        if (!(mask & buttons))
            break;
        sleep_a_little(1000);  // a held button need not cost a whole processor
    }
    XSync(dpy, False);
    // A click begun after the key is the user's next command, kept in the
    // queue with everything behind it.
    struct Scan {
        Time after_key;
        bool next_click = false;
    } scan{after_key};
    auto drop = [](Display*, XEvent* e, XPointer arg) -> Bool {
        Scan& s = *reinterpret_cast<Scan*>(arg);
        if (s.next_click)
            return False;
        if (e->type == ButtonPress && s.after_key != CurrentTime &&
            static_cast<int32_t>(static_cast<uint32_t>(e->xbutton.time) -
                                 static_cast<uint32_t>(s.after_key)) > 0) {
            s.next_click = true;
            return False;
        }
        return e->type == ButtonPress || e->type == ButtonRelease || e->type == MotionNotify;
    };
    XEvent ev;
    while (XCheckIfEvent(dpy, &ev, drop, reinterpret_cast<XPointer>(&scan))) {
        StashEventTime(&ev);
        XAllowEvents(dpy, ReplayPointer, CurrentTime);
    }
}

// ---------------------------------------------------------------- commands

void popup_func(XEvent*, Window, ManagedWindow* tmp_win, int, const char* action, int*)
{
    ButtonWindow = tmp_win;
    Menu* menu = FindPopup(action);
    if (!menu) {
        ortz_msg(ERR, "popup_func", "No such menu %s", action);
        return;
    }
    ActiveItem = nullptr;
    ActiveMenu = nullptr;
    menuFromFrameOrWindowOrTitlebar = false;
    do_menu(menu, false);
}

void staysup_func(XEvent* eventp, Window, ManagedWindow* tmp_win, int context,
                  const char* action, int* Module)
{
    std::string name, double_click;
    const char* rest = GetNextToken(action, name);
    GetNextToken(rest, double_click);
    Menu* menu = FindMenuNamed(name);
    if (!menu) {
        if (!name.empty())
            ortz_msg(ERR, "staysup_func", "No such menu %s", name.c_str());
        return;
    }
    menu->fixed = false;
    ActiveItem = nullptr;
    ActiveMenu = nullptr;
    menuFromFrameOrWindowOrTitlebar = false;
    do_menu(menu, eventp && eventp->type == ButtonPress);
    if (menu_aborted && !double_click.empty())
        ExecuteFunction(double_click.c_str(), tmp_win, eventp, context, *Module);
}
