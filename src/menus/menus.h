// Popup menus and complex functions: one record type for both, the item
// label decorations (pictures, mini-icons, hot keys, side picture and
// colour), the menu layout and windows, and the modal menu loop.
#pragma once

#include <X11/Xlib.h>

#include <string>

#include "config/functions.h"
#include "lib/xutil.h"

struct Monitor;
struct Picture;

// One line of a menu or of a complex function.
struct MenuItem {
    MenuItem* next = nullptr;
    MenuItem* prev = nullptr;
    std::string label;             // text before the first tab, marks removed
    std::string right_label;       // text after the first tab; empty means none
    Picture* picture = nullptr;    // drawn above the label (*file*)
    Picture* mini_icon = nullptr;  // drawn left of the label (%file%)
    std::string action;            // command line, trimmed
    int number = 0;                // position in the menu, from 0
    int x = 0;                     // label text, not counting the menu's side_width
    int right_x = 0;               // right-hand text, not counting side_width
    int y = 0;                     // top of the item in the menu window
    int height = 0;
    int kind = 0;  // function type of the action's first word
    bool selected = false;
    int label_length = 0, right_length = 0;
    // 0 none; k > 0 the k-th character of label; k < 0 the -k-th of right_label.
    int hot_key = 0;
};

// A popup menu (kind F_POPUP) or a complex function (kind F_FUNCTION).
struct Menu {
    MenuItem* first = nullptr;
    MenuItem* last = nullptr;  // items are appended here
    Menu* next = nullptr;      // next record of Scr.AllMenus
    std::string name;          // as given, without side-picture/colour marks
    XWindow window;            // None until laid out
    int height = 0;
    int width = 0;  // while laying out: the label column
    int right_width = 0;
    int icon_width = 0;
    int item_count = 0;
    bool in_use = false;  // on the screen now
    int kind = 0;
    int fixed_x = 0, fixed_y = 0;  // negative counts from the right/bottom edge
    bool fixed = false;
    Picture* side_picture = nullptr;
    unsigned long side_colour = 0;
    bool has_side_colour = false;
    int side_width = 0;
};

// Makes an empty record at the head of Scr.AllMenus.
Menu* NewMenuRoot(const char* name, int kind);
// Appends one item; nothing when item_text is null.
void AddToMenu(Menu* menu, const char* item_text, const char* action);
// The record named by the first token of text (newest first, case folded),
// noting a position "x y" written after the name; null when none.
Menu* FindPopup(const char* text);
// Lays out a popup menu and (re)creates its window; nothing for functions
// and nothing before the start-up capture.
void MakeMenu(Menu* menu);
// MakeMenu for every record, in list order.
void MakeMenus();
// Unlinks and frees a record; nothing when it is not listed.
void DestroyMenu(Menu* menu);

// Label decorations; exposed for the unit tests. Each handles the first mark
// only. A picture that cannot be loaded leaves the text as it was.
void scanForPixmap(std::string& text, char delimiter, Picture** result);
void scanForColor(std::string& text, Menu* menu);
// The hot key of an item: side +1 looks in label, -1 in right_label.
void scanForHotkeys(MenuItem* item, int side);

// Shows a menu and runs the menu loop: 1 the run ended (chosen or left),
// 0 this sub-menu was left for another menu or could not be shown, -1 the
// menu is already on the screen.
int do_menu(Menu* menu, bool ignore_first_release);
// Shows one menu asked to open at (x, y), kept on `m`: the pointer's monitor.
bool PopUpMenu(Menu* menu, int x, int y, const Monitor& m);
void PopDownMenu();
void PaintMenu(Menu* menu, XEvent* expose);
// Lets queued pointer events through until no button is held, then drops
// the pointer events that are left. Given the time of the key that started
// the command, it keeps a press made after it and all that follows.
void WaitForButtonsUp(Time after_key = CurrentTime);

// Whether an item may act on Tmp_win, the window of the event being
// handled: its Motif function hints may forbid moving, closing and so on.
// Items that may not are drawn etched.
bool check_allowed_function(const MenuItem* item);

// Menu state shared with move and resize.
extern bool menuFromFrameOrWindowOrTitlebar;
extern bool menu_aborted;
extern int menu_on;

CommandFn add_item_to_menu;
CommandFn add_another_item;
CommandFn add_item_to_func;
CommandFn destroy_menu;
CommandFn popup_func;
CommandFn staysup_func;
