// Painting of frames: the raised 3-D edges of handles and thin frames, the
// title-button pictures and the title bar, in the active or inactive look.
#pragma once

#include <X11/Xlib.h>

struct ManagedWindow;

// Repaints the decorations of `t` active or inactive. Without force nothing
// happens unless the highlight changes. exposed_window names the one
// decoration window known to need painting, or None for all of them.
void SetBorder(ManagedWindow* t, bool active, bool force, Window exposed_window);

// Repaints the title bar of `t`; new_title clears it first (a new name).
void SetTitleBar(ManagedWindow* t, bool active, bool new_title);

// Draws the 3-D edge lines of the rectangle in `target`. Their shape
// depends on what target is within t's frame: a side (side 1 top, 2 right,
// 4 bottom, 8 left), a corner, or anything else (a full raised box).
void RelieveWindow(ManagedWindow* t, Window target, int x, int y, int w, int h, GC light, GC dark,
                   int side);

// Removes the Expose events of `target` that wait at the head of the
// event queue (where a window's exposures arrive); returns how many.
int flush_expose(Window target);

// Whether Expose event ev of one of t's decoration windows was generated
// before a redraw that painted all of them, so it needs no drawing.
bool ExposeIsStale(const ManagedWindow* t, const XExposeEvent& ev);

// The same test against the frame redrawn in full last, without a record
// lookup, for an event that is just being read: a frame painted right
// after it was mapped keeps the exposures of that map out of the queue.
bool ExposeCoveredOnArrival(const XExposeEvent& ev);

// Makes the two decoration GCs that never change (BlackEdgeGC, WorkGC).
void InitDecorationGCs();
