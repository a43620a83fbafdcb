// The virtual desktop: several desks, each a grid of screen-sized pages of
// which the screen shows one (the viewport), and the four thin pan frames at
// the screen edges that page when the pointer is pushed against them.
#pragma once

#include "config/functions.h"

struct ManagedWindow;

// Moves the viewport to (new_x, new_y), clamped to the desktop, and every
// window that is not sticky by the opposite amount; announces PageChanged
// (even when nothing moved) and brings the pan frames up to date.
void MoveViewport(int new_x, int new_y, bool grab_server);

// Switches desks: by `relative` when it is not 0, else to `absolute` (a
// no-op when that desk is shown). Hides the old desk's windows, shows the
// new desk's, carries sticky windows along and announces DeskChanged.
void changeDesks(int relative, int absolute);

// Hide and show one window (its frame, or its icon while iconified) when
// it leaves or enters the desk shown.
void UnmapIt(ManagedWindow* tmp_win);
void MapIt(ManagedWindow* tmp_win);

// True for windows that follow desk changes: sticky, iconified with a
// sticky icon, or iconified along with their main window.
bool IsPinned(const ManagedWindow* tmp_win);

// Creates the four pan frames, unmapped, then maps those with somewhere to
// go (start-up); later calls fit them to a screen whose size changed.
void initPanFrames();
// Maps and unmaps the pan frames to match the viewport and the edge-scroll
// settings; does nothing before the start-up capture.
void checkPanFrames();
// Keeps the mapped pan frames above every other window.
void raisePanFrames();
// True when w is one of the four pan frames.
bool IsPanFrame(Window w);

// One edge-paging attempt for a pointer at (*x, *y) on the root. Pages by
// (step_x, step_y) towards the edge the pointer touches, after the pointer
// stayed there for the EdgeResistance time. On return *x, *y hold the
// pointer's new position and *delta_x, *delta_y the step taken (0 when
// nothing happened).
void HandlePaging(int step_x, int step_y, int* x, int* y, int* delta_x, int* delta_y,
                  bool grab_server);

CommandFn changeDesks_func;   // Desk relative absolute
CommandFn goto_page_func;     // GotoPage column row
CommandFn scroll;             // Scroll dx dy (percent of the screen, p for pixels)
CommandFn changeWindowsDesk;  // WindowsDesk desk
CommandFn movecursor;         // CursorMove dx dy
