// Menu layout: the columns and rows of a menu's items and its window.
#include "menus/menus.h"

#include <algorithm>

#include "core/ortz.h"
#include "decor/picture.h"
#include "menus/menu_parts.h"

static int TextWidth(const std::string& text) { return Scr.StdFont.TextWidth(text); }

// Runs again after items are added, so it recomputes everything from the item list and replaces
// the window. Menus of another kind than F_POPUP get no layout, which lets "+" lines call it for
// functions too.
void MakeMenu(Menu* menu)
{
    if (!menu || menu->kind != F_POPUP || !(Scr.flags & WindowsCaptured))
        return;
    if (!Scr.StdFont.Loaded())
        return;  // no menu font yet: MenuFont lays the menus out

    int label_col = 0, right_col = 0, icon_col = 0;
    for (MenuItem* item = menu->first; item; item = item->next) {
        // The picture adds to the item's height below, so label and picture share one column and
        // the wider one sets it.
        int w = std::max(TextWidth(item->label), PictureWidth(item->picture));
        if (item->kind == F_POPUP)
            w += 15;  // room for the sub-menu arrow
        label_col = std::max(label_col, std::max(w, 1));

        int rw = std::max(TextWidth(item->right_label), 0);
        // Right text that measures zero still counts as a right column, so the wider gap is chosen
        // below.
        if (item->right_length != 0 && rw == 0)
            rw = 1;
        right_col = std::max(right_col, rw);

        if (item->mini_icon)
            icon_col = std::max(icon_col, PictureWidth(item->mini_icon) + 3);
    }
    // With a widest label of 80, right text of 30 and no icons, the columns become 95, 45 and 7.
    label_col += right_col != 0 ? 15 : 10;
    right_col += 15;
    icon_col += 7;
    menu->width = label_col;
    menu->right_width = right_col;
    menu->icon_width = icon_col;

    int y = 2;
    // Items are stacked without gaps; FindEntry relies on these y and height values to find the
    // item under the pointer.
    for (MenuItem* item = menu->first; item; item = item->next) {
        item->y = y;
        item->x = icon_col + 5;
        bool has_text = item->label_length != 0 || item->right_length != 0;
        if (item->kind == F_TITLE) {
            // A title without right text is centred over all three columns: (95 + 45 + 7 - 47) / 2
            // = 50.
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

    // Needs the final height. A picture at least as tall as the menu is given up for good: adding
    // items later does not bring it back.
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
        // The context entry is keyed by the window id, so it must go before reset() destroys the
        // window and clears the id.
        XDeleteContext(dpy, menu->window.get(), MenuContext);
        menu->window.reset();
    }
    XSetWindowAttributes attr{};
    attr.background_pixel = Scr.MenuBack;
    attr.save_under = True;
    attr.event_mask = ExposureMask | EnterWindowMask;
    attr.cursor = Scr.OrtzCursors[MENU];
    menu->window = XWindow(
        XCreateWindow(dpy, Scr.Root, 0, 0, static_cast<unsigned>(menu->width),
                      static_cast<unsigned>(menu->height), 0, CopyFromParent, InputOutput,
                      CopyFromParent, CWBackPixel | CWSaveUnder | CWEventMask | CWCursor, &attr));
    // HasMenuContext uses this entry to get from a window under the pointer, or an exposed one,
    // back to its menu.
    XSaveContext(dpy, menu->window.get(), MenuContext, reinterpret_cast<XPointer>(menu));
}

void MakeMenus()
{
    for (Menu* m = Scr.AllMenus; m; m = m->next)
        MakeMenu(m);
}
