// Interactive move of windows and icons, the position window, the XOR
// outline, and the keyboard steering of the pointer shared by the modal
// loops (menus, moves, resizes, window selection).
#pragma once

#include <X11/Xlib.h>

#include "config/functions.h"

struct ManagedWindow;
struct Monitor;

// Move: to the position in the arguments (percent of the screen, or pixels
// with p), or by dragging with the pointer or the keyboard.
CommandFn move_window;

// The whole interactive drag of `target` (the frame, or an icon window of
// t): grabs, runs moveLoop and releases. *FinalX, *FinalY get the spot;
// they are left alone when the pointer could not be grabbed.
void InteractiveMove(Window target, ManagedWindow* t, int* FinalX, int* FinalY, XEvent* eventp);

// The drag loop: the outline's (or the window's, when opaque) top-left
// corner follows the pointer at offset (XOffset, YOffset) until a button is
// released (Return, space), or Escape gives back the starting position.
// With outline_first the outline is drawn before the first motion.
void moveLoop(ManagedWindow* t, int XOffset, int YOffset, int Width, int Height, int* FinalX,
              int* FinalY, bool opaque, bool outline_first);

// Takes the next queued motion if it comes before every key press, button
// press and button release: a drag catches up with the pointer, but those
// steer or end it in their turn (an Escape typed before the release aborts).
bool TakeQueuedMotion(XEvent* e);

// For a drag begun by a button press, once Ortzen holds the pointer: true
// when no release will ever end it, the button being up with no release
// queued (the release went where Ortzen could not see it, or the press was
// sent with no button held). Otherwise (x, y) becomes where the drag is:
// the pointer, or the queued release when the button is up already. Drags
// begun otherwise leave (x, y) alone.
bool DragReleaseLost(const XEvent* eventp, int* x, int* y);

// Shows " %+-4d %+-4d " in the position window; first redraws its relief.
void DisplayPosition(const ManagedWindow* t, int x, int y, bool first);

// Moves the XOR outline to the rectangle; (0, 0, 0, 0) removes it. Drawn on
// the root including inferiors, so the server must be grabbed meanwhile.
void MoveOutline(int x, int y, int width, int height);

// Puts the position window in the middle of the monitor m.
void CentreSizeWindow(const Monitor& m);

// Draws `text` centred in the position window; first clears it all and
// draws its raised relief, otherwise only the text area is cleared.
void DrawSizeWindowText(const char* text, bool first);

// Turns a key press into pointer motion (arrows and h j k l, b f p n; one
// menu entry per step, 1 pixel with Control, 100 with Shift), into an event
// of type finish_type (Return, space), or into an Escape key press. The
// pointer is warped by the step and the event becomes a MotionNotify at the
// new position. Other keys leave the event as it was.
void Keyboard_shortcuts(XEvent* ev, int finish_type);
