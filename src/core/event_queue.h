// Ortzen's own event queue. Xlib never frees a queue entry (208 bytes each)
// and a burst of new windows queues tens of thousands of events at once:
// every window's later events wait behind the map requests of the rest.
// So every event is taken as Xlib converts it (the converters in
// event_filter.cc) and kept here in 64 bytes, a larger one in an XEvent of
// its own; Xlib's queue stays empty. The calls answer as their Xlib
// namesakes do, on this queue.
#pragma once

#include <X11/Xlib.h>

using EventPredicate = Bool (*)(Display*, XEvent*, XPointer);

// Called by the converters with each event that is to be queued.
void QueueArrived(const XEvent& ev);
// A FocusIn: it takes the place of one that waits (HandleFocusIn acts on
// the newest anyway), so a burst of new windows keeps one, not one each.
void QueueArrivedFocusIn(const XEvent& ev);
// Takes every FocusIn off the queue; the window of the newest, or None.
Window QueueTakeFocusIns();

int QueueLength();                                                      // XQLength
int QueueEventsQueued(int mode);                                        // XEventsQueued
int QueuePending();                                                     // XPending
void QueueNextEvent(XEvent* ev);                                        // XNextEvent
void QueuePeekEvent(XEvent* ev);                                        // XPeekEvent
void QueuePutBackEvent(const XEvent& ev);                               // XPutBackEvent
bool QueueCheckIfEvent(XEvent* ev, EventPredicate pred, XPointer arg);  // XCheckIfEvent
void QueueIfEvent(XEvent* ev, EventPredicate pred, XPointer arg);       // XIfEvent
bool QueueCheckMaskEvent(long mask, XEvent* ev);                        // XCheckMaskEvent
bool QueueCheckTypedEvent(int type, XEvent* ev);                        // XCheckTypedEvent
bool QueueCheckTypedWindowEvent(Window w, int type, XEvent* ev);        // XCheckTypedWindowEvent
void QueueWindowEvent(Window w, long mask, XEvent* ev);                 // XWindowEvent

// Whether an event of the type matches an event mask, as XMaskEvent has it.
bool EventMatchesMask(const XEvent& ev, long mask);
