// The event wait, the dispatcher and the event handler table.
#pragma once

#include <X11/Xlib.h>

struct ManagedWindow;

extern XEvent Event;            // the one event record every handler reads
extern ManagedWindow* Tmp_win;  // record of Event's window, or none
extern int last_event_type;     // type being dispatched; 0 while waiting
extern Time lastTimestamp;      // latest server time seen in an event
extern ManagedWindow* FocusOnNextTimeStamp;

using EventHandler = void (*)();
extern EventHandler EventHandlerJumpTable[256];

// Fills EventHandlerJumpTable; called once at start-up.
void InitEventHandlerJumpTable();

// Turns on the filter that keeps out of the event queue what no handler
// acts on: the types without a handler in the table (create, configure, reparent, gravity,
// circulate, focus out), the root's copies of its children's maps, unmaps and destructions, and
// key and button events a client sent with SendEvent.
void DropUnhandledStructureEvents();
// From now on every event Xlib reads goes into Ortzen's queue
// (core/event_queue.h); DropUnhandledStructureEvents then filters it.
void InstallEventQueue();

// Whether the ReparentNotify events read so far show that somebody else has
// reparented the managed client out of its frame; ForgetTakenClient drops
// the note when the record goes. TakeReparents looks at the events read
// since it last ran (DispatchEvent calls it, to keep them few).
bool ClientTaken(Window client);
void ForgetTakenClient(Window client);
void TakeReparents();
// Whether w's own DestroyNotify has been read and not yet handled: w is gone
// at the server, and every request on it would only come back as an error.
// HandleDestroyNotify drops the note, and so does a new capture of the id.
bool DestroyRead(Window w);
void ForgetDestroyRead(Window w);
// Returns true with a new event in *event; false when it only served modules.
bool My_XNextEvent(XEvent* event);
void DispatchEvent();
[[noreturn]] void HandleEvents();
// Notes the event's time stamp; true when the type carries one.
bool StashEventTime(XEvent* ev);
// Reaps every exited child without waiting.
void ReapChildren();

// Set by the termination and restart signals; acted on by the main loop.
void NoteSignal(int sig);
// A shutdown or restart waits for the main loop: modal loops leave at once,
// as if aborted, and no further command runs.
bool ShutdownPending();
// The modal loops' wait: XMaskEvent, except that it returns false, with
// *ev untouched, as soon as a shutdown or restart is pending, or, given the
// window the loop works on, as soon as an event that ends its management
// is queued (ReleaseQueued; GestureAbandoned is then set) or its client
// cancels the move or resize it asked for (the loop ends as on Escape).
// See HACKING.md, 'Rules of the speed-ups'.
bool MaskEventOrShutdown(long mask, XEvent* ev, const ManagedWindow* watched = nullptr);
// Set when a modal loop gave up because its window went away. The button
// that began it may stay down long after, so WaitForButtonsUp does not wait
// for it; the main loop clears the flag.
extern bool GestureAbandoned;
