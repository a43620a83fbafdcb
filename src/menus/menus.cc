// Menu and complex-function records: the label decorations (pictures,
// mini-icons, hot keys, side picture and colour), making, finding and
// freeing the records.
#include "menus/menus.h"

#include <algorithm>
#include <cstring>

#include "config/settings.h"
#include "core/ortz.h"
#include "decor/colors.h"
#include "decor/picture.h"
#include "lib/strutils.h"
#include "menus/menu_parts.h"

// ---------------------------------------------------------------- pictures

// Item, mini-icon and side pictures come from the shared cache.
static Picture* LoadMenuPicture(const std::string& name)
{
    if (!dpy || name.empty())
        return nullptr;
    return CachePicture(dpy, Scr.Root, IconPath.c_str(), PixmapPath.c_str(), name.c_str());
}

void ReleasePicture(Picture*& p)
{
    if (p && dpy)
        DestroyPicture(dpy, p);
    // The caller's pointer is cleared even when there is no display, so a second release of the
    // same field does nothing.
    p = nullptr;
}

// ---------------------------------------------------------------- marks

// Finds the first single delimiter of text, reducing doubled delimiters
// before it to one. Returns its index, or npos.
static size_t FindMark(std::string& text, char delimiter)
{
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] != delimiter)
            continue;
        // With '*' as delimiter, "a**b*c*" becomes "a*b*c*" and 3 is returned: the doubled pair is
        // one literal star, and the next star opens the mark.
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
    // An unclosed mark runs to the end of the text, and everything from `open` on is cut. The cap
    // shortens the returned name only; the whole mark still leaves the text.
    std::string name = text.substr(open + 1, std::min<size_t>(end - open - 1, 99));
    if (close == std::string::npos)
        text.resize(open);
    else
        text.erase(open, close - open + 1);
    return name;
}

void scanForPixmap(std::string& text, char delimiter, Picture** result)
{
    // FindMark already rewrites doubled delimiters while searching, so the copy has to be taken
    // first. Restoring it after a failed load brings back those doubles as well as the mark.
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
    // The sign of hot_key tells which text holds the key. "E&xit" becomes "Exit" with the key at
    // index 1, giving 2 for side 1 and -2 for side -1. Only the first single '&' is removed; later
    // ones stay in the text as they are.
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
    // Still the previous tail here, or null for the first item; menu->last must move only after
    // this.
    item->prev = menu->last;
    menu->last = item;

    const char* tab = strchr(item_text, '\t');
    if (tab) {
        item->label.assign(item_text, tab);
        item->right_label = tab + 1;
    } else {
        item->label = item_text;
    }

    // Picture marks go before the hot key because cutting text shifts positions, and hot_key and
    // label_length must fit the final label.
    scanForPixmap(item->label, '*', &item->picture);
    scanForPixmap(item->label, '%', &item->mini_icon);
    scanForHotkeys(item, 1);
    item->label_length = static_cast<int>(item->label.size());

    if (!item->right_label.empty()) {
        // scanForPixmap overwrites the pointer without releasing it, so the right-hand text is
        // searched only for what the label did not supply. Otherwise a mark there stays visible.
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

Menu* FindMenuNamed(const std::string& name)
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
    // A position from an earlier lookup must not carry over, so a name without two numbers after
    // it leaves the menu unfixed.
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
    // IsListed compares addresses only, so `menu` is not read until it has been found in the list.
    if (!menu || !IsListed(menu))
        return;
    for (Menu** p = &Scr.AllMenus; *p; p = &(*p)->next) {
        if (*p == menu) {
            *p = menu->next;
            break;
        }
    }
    if (menu->window) {
        // The context entry is keyed by the window id, so it goes while the id is still held.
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
