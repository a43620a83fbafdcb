// Resizing frames: the Resize command with its interactive drag, the size
// display, and the size constraints every size that reaches a frame passes.
#pragma once

#include "config/functions.h"
#include "decor/geometry.h"

struct ManagedWindow;

// The edges a resize drag moves (-1 right/bottom, 1 left/top, 0 none yet);
// 0 outside a drag. They decide how an aspect ratio is kept.
extern int xmotion, ymotion;

// Resize: to the client size in the arguments (percent of the screen, or
// pixels with p), or by dragging an outline. A drag started on a side or
// corner handle moves that side or corner; from anywhere else the first
// edge the pointer crosses on its way out of the window moves.
CommandFn resize_window;

// One step of a resize drag with the pointer at root (x, y).
void DoResize(int x, int y, ManagedWindow* tmp_win);

// A frame size in the client's own units: increments over the base size.
Point SizeInIncrements(const ManagedWindow* tmp_win, int frame_w, int frame_h);

// Shows a frame size in the client's own units (increments over the base
// size) in the size window; first redraws its relief.
void DisplaySize(const ManagedWindow* tmp_win, int width, int height, bool first);

// Constrains a frame size in place to the client's size hints: minimum,
// maximum, increments over the base size and aspect ratio.
void ConstrainSize(const ManagedWindow* tmp_win, int* widthp, int* heightp);
