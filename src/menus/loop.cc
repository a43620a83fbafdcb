// The modal menu loop: showing and taking down menus, following the
// pointer, opening sub-menus, menu keys, and waiting for the buttons.
#include "core/event_queue.h"
#include "menus/menus.h"

#include <X11/keysym.h>

#include <algorithm>
#include <cstdlib>

#include "core/events.h"
#include "core/input.h"
#include "core/ortz.h"
#include "decor/colormaps.h"
#include "desktop/monitors.h"
#include "lib/sleep.h"
#include "menus/menu_parts.h"
#include "ops/move.h"

bool menuFromFrameOrWindowOrTitlebar = false;
bool menu_aborted = false;
int menu_on = 0;

MenuLevel Level;
// Belongs to the whole run: a move made in a sub-menu counts for it all.
static bool mouse_moved = false;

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

bool PopUpMenu(Menu* menu, int x, int y, const Monitor& m)
{
    if (!menu || !menu->window || !menu->first || menu->in_use)
        return false;
    ++menu_on;
    InstallRootColormap();
    Level.Stashed_X = x;
    Level.Stashed_Y = y;
    Level.ActiveMenu = menu;
    Level.ActiveItem = nullptr;

    int context = Context;
    if (menu_on == 1 && Tmp_win && (context & (C_TITLE | C_LALL | C_RALL)))
        PlaceUnderTitle(menu, Tmp_win, context, x, y);

    // Menus stay on the pointer's monitor, as they would on a screen its size.
    const int X0 = m.x, Y0 = m.y, X1 = m.x + m.width, Y1 = m.y + m.height;
    if (menu->fixed) {
        x = menu->fixed_x >= 0 ? X0 + menu->fixed_x : X1 - menu->width + menu->fixed_x;
        y = menu->fixed_y >= 0 ? Y0 + menu->fixed_y : Y1 - menu->height + menu->fixed_y;
        Level.Stashed_X = x;
        Level.Stashed_Y = y;
    }
    // A sub-menu that would leave the monitor opens on the left of its parent.
    if (Level.PrevActiveMenuX != -1 && x + menu->width > X1 - 2)
        x = Level.PrevActiveMenuX - menu->width + 2;
    if (x + menu->width > X1 - 2)
        x = X1 - menu->width - 2;
    if (x < X0)
        x = X0;
    if (y + menu->height > Y1 - 2)
        y = Y1 - menu->height - 2;
    if (y < Y0)
        y = Y0;

    Level.PrevActiveMenuX = x;
    Level.MenuY = y;
    XMoveWindow(dpy, menu->window.get(), x, y);
    XMapRaised(dpy, menu->window.get());
    menu->in_use = true;
    return true;
}

void PopDownMenu()
{
    if (!Level.ActiveMenu)
        return;
    --menu_on;
    if (Level.ActiveItem)
        Level.ActiveItem->selected = false;
    XUnmapWindow(dpy, Level.ActiveMenu->window.get());
    UninstallRootColormap();
    XFlush(dpy);
    menuFromFrameOrWindowOrTitlebar = (Context & (C_WINDOW | C_TITLE | C_FRAME | C_SIDEBAR)) != 0;
    Level.ActiveMenu->in_use = false;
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
    MenuItem* item = FindEntry(Level.ActiveMenu, x_root - Level.PrevActiveMenuX,
                               y_root - Level.MenuY);

    int result = 0;
    if (item != Level.ActiveItem) {
        if (Level.ActiveItem) {
            Level.ActiveItem->selected = false;
            PaintEntry(Level.ActiveMenu, Level.ActiveItem);
        }
        Level.ActiveItem = item;
        if (item) {
            item->selected = true;
            PaintEntry(Level.ActiveMenu, item);
        }
        // Sub-menus open as soon as their item is reached.
        if (item && item->kind == F_POPUP) {
            const MenuLevel opener = Level;
            Level.PrevMenu = Level.ActiveMenu;
            Level.PrevItem = Level.ActiveItem;
            Level.PrevY = Level.MenuY;
            Menu* sub = FindPopup(item->action.c_str() + 5);  // after "PopUp"
            if (sub)
                result = do_menu(sub, false);
            Level = opener;
            for (MenuItem* i = Level.ActiveMenu->first; i; i = i->next)
                PaintEntry(Level.ActiveMenu, i);
            XSync(dpy, False);
        }
    }

    Menu* under = nullptr;
    if (HasMenuContext(child, &under) && under != Level.ActiveMenu) {
        bool over_opener = under == Level.PrevMenu && Level.PrevItem &&
                           y_root >= Level.PrevY + Level.PrevItem->y &&
                           y_root <= Level.PrevY + Level.PrevItem->y + Level.PrevItem->height;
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
        for (MenuItem* item = Level.ActiveMenu->first; item; item = item->next) {
            char c = 0;
            if (item->hot_key > 0 && item->hot_key <= item->label_length)
                c = item->label[item->hot_key - 1];
            else if (item->hot_key < 0 && -item->hot_key <= item->right_length)
                c = item->right_label[-item->hot_key - 1];
            if (c >= 'A' && c <= 'Z')
                c = static_cast<char>(c - 'A' + 'a');
            if (c != 0 && static_cast<KeySym>(static_cast<unsigned char>(c)) == ks) {
                if (Level.ActiveItem && Level.ActiveItem != item)
                    Level.ActiveItem->selected = false;
                Level.ActiveItem = item;
                ev->type = ButtonRelease;
                return;
            }
        }
    }
    if (ks == XK_Escape) {
        if (Level.ActiveItem)
            Level.ActiveItem->selected = false;
        Level.ActiveItem = nullptr;
        ev->type = ButtonRelease;
        return;
    }
    Keyboard_shortcuts(ev, ButtonRelease);
}

// Takes the innermost menu down after a choice or when it is left.
static void CloseActiveMenu()
{
    PopDownMenu();
    Level.ActiveItem = nullptr;
    Level.ActiveMenu = nullptr;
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
    MenuItem* i0 = Level.ActiveItem;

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
            while (QueueCheckMaskEvent(ButtonMotionMask | PointerMotionMask | ButtonReleaseMask,
                                       &later)) {
                StashEventTime(&later);
                if (later.type == ButtonRelease) {
                    QueuePutBackEvent(later);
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
            if (!Level.ActiveItem && menu_on > 1) {
                // Letting go over a parent menu keeps this one open.
                QueryPointer(child, x0, y0);
                Menu* under = nullptr;
                if (HasMenuContext(child, &under) && under != Level.ActiveMenu)
                    break;
            }
            PopDownMenu();
            if (Level.ActiveItem) {
                // The command may change or destroy this very menu.
                std::string action = Level.ActiveItem->action;
                ExecuteFunction(action.c_str(), ButtonWindow, &Event, Context, -1);
            }
            Level.ActiveItem = nullptr;
            Level.ActiveMenu = nullptr;
            menuFromFrameOrWindowOrTitlebar = false;
            return 1;
        }
        case MotionNotify: {
            if (std::abs(Event.xmotion.x_root - x0) > 3 && std::abs(Event.xmotion.y_root - y0) > 3)
                mouse_moved = true;
            r = UpdateMenu();
            if (Level.ActiveItem != i0)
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
    if (menu->in_use)
        return -1;

    Window child;
    int px, py;
    QueryPointer(child, px, py);

    const bool top_level = menu_on == 0;
    // The opener's level, given back whole when this menu goes.
    const MenuLevel kept = Level;
    Time t0 = lastTimestamp;
    int x = px + 2, y = py;
    if (top_level) {
        mouse_moved = false;
        Level.PrevMenu = nullptr;
        Level.PrevItem = nullptr;
        if (!GrabEm(MENU)) {
            RingBell();
            return 1;
        }
    } else if (kept.ActiveMenu && kept.ActiveItem) {
        x = kept.ActiveMenu->width + kept.Stashed_X - 3;
        y = kept.MenuY + kept.ActiveItem->y;
    }

    int result;
    if (PopUpMenu(menu, x, y, MonitorAt(px, py))) {
        result = MenuLoop(ignore_first_release);
    } else {
        RingBell();
        result = 0;
    }

    Level = kept;
    if (!top_level && kept.ActiveItem)
        kept.ActiveItem->selected = true;

    if (top_level) {
        UngrabEm();
        WaitForButtonsUp();
        // A run its window's going ended was no click.
        menu_aborted = static_cast<Time>(lastTimestamp - t0) <
                           static_cast<Time>(3 * Scr.ClickTime) &&
                       !mouse_moved && !GestureAbandoned;
    }
    return result;
}

void WaitForButtonsUp(Time after_key)
{
    constexpr unsigned int buttons = Button1Mask | Button2Mask | Button3Mask | Button4Mask |
                                     Button5Mask;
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
    while (QueueCheckIfEvent(&ev, drop, reinterpret_cast<XPointer>(&scan))) {
        StashEventTime(&ev);
        XAllowEvents(dpy, ReplayPointer, CurrentTime);
    }
}
