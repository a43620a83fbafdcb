// What the menu files share among themselves and no other subsystem needs.
#pragma once

#include <string>

#include "decor/picture.h"

struct Menu;
struct MenuItem;

// ---- menus.cc

inline int PictureWidth(const Picture* p) { return p ? p->width : 0; }
inline int PictureHeight(const Picture* p) { return p ? p->height : 0; }
void ReleasePicture(Picture*& p);
// The newest record whose name equals `name`, letter case folded.
Menu* FindMenuNamed(const std::string& name);

// ---- paint.cc

void PaintEntry(Menu* menu, MenuItem* item);

// ---- loop.cc

// Where the innermost menu on the screen stands and what opened it. A
// sub-menu's run changes it; the opener keeps the whole value and puts it
// back afterwards, so no part of it can be left behind.
struct MenuLevel {
    Menu* ActiveMenu = nullptr;           // the innermost menu shown, or null
    MenuItem* ActiveItem = nullptr;       // its highlighted item, or null
    int Stashed_X = 0, Stashed_Y = 0;     // where it was asked to open
    int PrevActiveMenuX = -1, MenuY = 0;  // where it really opened
    // While a sub-menu is open: the menu and item that opened it, and that
    // menu's y.
    Menu* PrevMenu = nullptr;
    MenuItem* PrevItem = nullptr;
    int PrevY = 0;
};
extern MenuLevel Level;
