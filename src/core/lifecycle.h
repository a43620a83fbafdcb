// The client lifecycle handlers and the hand-back of a client to the root.
#pragma once

#include <X11/Xlib.h>

#include "config/functions.h"

struct ManagedWindow;

// The handlers of EventHandlerJumpTable for client windows.
void HandleMapRequest();
void HandleMapNotify();
void HandleUnmapNotify();
void HandleDestroyNotify();
void HandleConfigureRequest();
void HandlePropertyNotify();
void HandleClientMessage();
void HandleShapeNotify();

// Whether the queue holds an event that ends the management of t (its
// client destroyed or withdrew its window); the event stays queued for the
// main loop, which releases the window.
bool ReleaseQueued(const ManagedWindow* t);
// What a modal loop working on t finds queued: nothing, an event that ends
// t's management (as ReleaseQueued), or its client's cancel of the move or
// resize it asked for. One walk of the queue.
enum class QueuedEnd { Nothing, Released, Cancelled };
QueuedEnd GestureEndQueued(const ManagedWindow* t);

// The body of the map-request handler; start-up capture passes the
// blackout window to keep above the windows it maps.
void HandleMapRequestKeepRaised(Window keep_raised);

// Carries out a managed client's request to restack, move or resize (the
// parts cre's value mask names), placing the frame by ICCCM gravity: the
// ConfigureRequest handler passes the window's own, a _NET_MOVERESIZE_WINDOW
// message may name another. Only the request's own fields are read.
void ConfigureClient(ManagedWindow* tmp_win, const XConfigureRequestEvent& cre, int gravity);

// Gives the client back to the root where it asked to be (frame position
// plus the gravity offsets), with its own border width. Without restart an
// off-screen position is wrapped back onto the screen, and the server is
// synchronised.
void RestoreWithdrawnLocation(ManagedWindow* tmp_win, bool restart);

// The Recapture command: gives every client back and captures it anew with
// the current styles, decorations and bindings, keeping its desk and state.
CommandFn Recapture;
