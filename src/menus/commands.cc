// The menu commands: AddToMenu, AddToFunc, "+", DestroyMenu, PopUp and Menu.
#include "menus/menus.h"

#include <string>

#include "config/functions.h"
#include "core/input.h"
#include "lib/msg.h"
#include "lib/strutils.h"
#include "menus/menu_parts.h"

// The name that "+" lines add to.
static std::string last_menu;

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

void popup_func(XEvent*, Window, ManagedWindow* tmp_win, int, const char* action, int*)
{
    ButtonWindow = tmp_win;
    Menu* menu = FindPopup(action);
    if (!menu) {
        ortz_msg(ERR, "popup_func", "No such menu %s", action);
        return;
    }
    Level.ActiveItem = nullptr;
    Level.ActiveMenu = nullptr;
    menuFromFrameOrWindowOrTitlebar = false;
    do_menu(menu, false);
}

void staysup_func(XEvent* eventp, Window, ManagedWindow* tmp_win, int context, const char* action,
                  int* Module)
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
    Level.ActiveItem = nullptr;
    Level.ActiveMenu = nullptr;
    menuFromFrameOrWindowOrTitlebar = false;
    do_menu(menu, eventp && eventp->type == ButtonPress);
    if (menu_aborted && !double_click.empty())
        ExecuteFunction(double_click.c_str(), tmp_win, eventp, context, *Module);
}
