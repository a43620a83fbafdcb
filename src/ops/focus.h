// Keyboard focus after the ICCCM input model, the click-to-focus button
// grabs, and the stacking order (transients above their leader, StaysOnTop
// windows above everything).
#pragma once

#include <X11/Xlib.h>

struct ManagedWindow;

// Gives the focus to X window `w` on behalf of record `tmp_win` (none for
// Ortzen's own windows). A client whose WM_HINTS refuse input keeps the old
// focus unless its style is Lenience; one that lists WM_TAKE_FOCUS is sent
// that message. A click-to-focus window loses its focus-click grabs while it
// holds the focus. by_pointer moves the record to the front of the window
// list.
void SetFocus(Window w, ManagedWindow* tmp_win, bool by_pointer);
// What SetFocus leaves in the window list and the focus record for t, with
// nothing sent to the server: for a focus change that the next one
// overrides at once (core/lifecycle.cc, HandleMapNotify). The grabs stay
// with the window that has the focus now, as the next SetFocus expects.
void PassFocusOver(ManagedWindow* t);

// Focuses the window; with go_there also moves to its desk and page, raises
// it and brings a frame lying wholly off the screen to (0, 0).
void FocusOn(ManagedWindow* tmp_win, int go_there);

// Moves to the window's page and warps the pointer into it, at x and y
// percent of the frame when the unit is the screen size, else at pixels.
void WarpOn(ManagedWindow* tmp_win, int x, int x_unit, int y, int y_unit);

// Raises the frame with its transients and their icons above it, keeping
// StaysOnTop windows above all; announces WindowRaised.
void RaiseWindow(ManagedWindow* tmp_win);
// Lowers the frame and its icon to the bottom; announces WindowLowered.
void LowerWindow(ManagedWindow* tmp_win);
// Raises every StaysOnTop window that is not fully visible.
void KeepOnTop();
// Gives a listed window STAYS_ON_TOP or takes it away, keeping count.
void SetStaysOnTop(ManagedWindow* tmp_win, bool on);
// Counts a window entering or leaving the window list.
void CountListed(const ManagedWindow* tmp_win, int delta);

// Sends a WM_PROTOCOLS client message (WM_TAKE_FOCUS, WM_DELETE_WINDOW).
void send_clientmessage(Window w, Atom a, Time timestamp);

// Hands the focus on when the focused click-to-focus window goes away:
// `next` gets it at the next timed event, and a small pointer warp lets the
// crossing rules pick the window under the pointer.
void HandleHardFocus(ManagedWindow* next);

// The focus-click grabs of a click-to-focus frame: each button of
// Scr.buttons2grab, synchronous so the click can be replayed to the client.
void GrabFocusButtons(ManagedWindow* tmp_win);
void UngrabFocusButtons(ManagedWindow* tmp_win);
