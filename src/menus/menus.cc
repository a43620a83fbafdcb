// Menu and complex-function records: AddToMenu, AddToFunc and "+" lines,
// the label decorations, lookup by name, layout and the menu windows.
#include "menus/menus.h"

#include <algorithm>
#include <cstring>

#include "core/ortz.h"
#include "lib/msg.h"
#include "lib/strutils.h"

// The name that "+" lines add to.
static std::string last_menu;

// ---------------------------------------------------------------- pictures

// Pictures come from the shared cache; until it exists nothing loads, so
// every mark is left in its label as written.
static Picture* LoadMenuPicture(const std::string&) { return nullptr; }
static void ReleasePicture(Picture*&) {}
static int PictureWidth(const Picture*) { return 0; }
static int PictureHeight(const Picture*) { return 0; }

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
    // Colours are allocated once the colour service exists; the mark is
    // removed from the name either way.
    (void)name;
    menu->has_side_colour = false;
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
            menu->fixed_x = x;
            menu->fixed_y = y;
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
    if (text.empty() || !Scr.StdFont.font)
        return 0;
    return XTextWidth(Scr.StdFont.font, text.c_str(), static_cast<int>(text.size()));
}

void MakeMenu(Menu* menu)
{
    if (!menu || menu->kind != F_POPUP || !(Scr.flags & WindowsCaptured))
        return;
    if (!Scr.StdFont.font)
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
