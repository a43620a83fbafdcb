// Frame layout: one frame rectangle gives every window of a managed client
// (title, buttons, sides, corners, client parent, client) its place.
#pragma once

#include "decor/geometry.h"

struct ManagedWindow;

// Lays the frame out at (x, y) with size w x h (without the X border). A
// move without a resize always tells the client its new place with a
// synthetic ConfigureNotify; send_configure asks for one in any case.
void SetupFrame(ManagedWindow* tmp_win, int x, int y, int w, int h, bool send_configure);

// Lays the title bar's buttons out again for the frame's width (the mini
// icon, which sizes the system-menu button, changed).
void PlaceTitleButtons(ManagedWindow* tmp_win);

// Gives the frame of a shaped client the client's shape plus the title bar;
// w is the frame width the title rectangle is computed from.
void SetShape(ManagedWindow* tmp_win, int w);

// The decorations and the frame rectangle of a managed window, and the
// win_gravity it asked for (NorthWest when it named none).
Decor DecorOf(const ManagedWindow* tmp_win);
Rect FrameRect(const ManagedWindow* tmp_win);
int WindowGravity(const ManagedWindow* tmp_win);

// X sizes are 16-bit and must be at least 1; positions are 16-bit signed.
unsigned XSize(int v);
int XPos(int v);
