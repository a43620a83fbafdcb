// Input, expose and crossing events: where a press happened, which binding
// it runs, and focus-follows-mouse.
#pragma once

#include <X11/Xlib.h>

struct ManagedWindow;

extern int Context;                  // context of the current button or key event
extern int Button;                   // index of the side, corner or title button found
extern ManagedWindow* ButtonWindow;  // record of the press being handled, or none
extern Window PressedW;              // decoration window drawn pressed, or none

// The context bits of an event on record `t` (root when none), and in
// `w` the decoration or client window it happened in. Sets Button to the
// index of a side, corner or title button.
int GetContext(ManagedWindow* t, XEvent* e, Window& w);

void HandleButtonPress();
void HandleKeyPress();
void HandleEnterNotify();
void HandleLeaveNotify();
void HandleFocusIn();
void HandleExpose();
void HandleVisibilityNotify();
