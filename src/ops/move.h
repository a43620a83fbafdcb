// Keyboard steering of the pointer during modal loops (menus, moves,
// resizes, window selection).
#pragma once

#include <X11/Xlib.h>

// Turns a key press into pointer motion (arrows and h j k l, b f p n; one
// menu entry per step, 1 pixel with Control, 100 with Shift), into an event
// of type finish_type (Return, space), or into an Escape key press. The
// pointer is warped by the step and the event becomes a MotionNotify at the
// new position. Other keys leave the event as it was.
void Keyboard_shortcuts(XEvent* ev, int finish_type);
