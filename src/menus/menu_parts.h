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

// The innermost menu shown and its highlighted item.
extern Menu* ActiveMenu;
extern MenuItem* ActiveItem;
