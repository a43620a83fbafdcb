// Keeps events that no handler acts on out of the event queue. The root's
// substructure selection brings one for every frame made, moved, mapped,
// restacked, reparented or destroyed, and a burst of new windows used to
// queue tens of thousands of them at once, each a queue entry that Xlib
// keeps for good. Key and button events that a client sent are kept out
// too: with them any client could run any binding or menu item.
#include <algorithm>
#include <utility>
#include <vector>

#include "core/events.h"
#include "core/ewmh.h"
#include "core/ortz.h"
#include "decor/borders.h"

// The extension interface; last, for it defines min and max as macros.
#include <X11/Xlibint.h>
#undef min
#undef max

namespace {

using WireToEvent = Bool (*)(Display*, XEvent*, xEvent*);

// Types without a handler; FocusOut among them (focus is followed by the
// FocusIn of the window that gets it). ReparentNotify has a converter of its
// own (ConvertReparent), which notes what the release needs of it first.
// See HACKING.md, 'Rules of the speed-ups'.
constexpr int kFiltered[] = {CreateNotify, GravityNotify, CirculateNotify, FocusOut};
// Types whose root copies the handlers ignore.
constexpr int kRootCopies[] = {MapNotify, UnmapNotify, DestroyNotify};
// Input that only the user's devices may give.
constexpr int kUserInput[] = {KeyPress, KeyRelease, ButtonPress, ButtonRelease};

WireToEvent default_conversion[LASTEvent] = {};
WireToEvent default_property = nullptr;
WireToEvent default_expose = nullptr;
WireToEvent default_configure = nullptr;
WireToEvent default_focus_in = nullptr;
WireToEvent default_reparent = nullptr;

// Managed clients whose latest ReparentNotify put them into a window that is
// not their frame's: somebody else took them. Nearly always empty.
std::vector<Window> taken_clients;
// (window, new parent) of the clients' ReparentNotify events read and not
// yet looked at, in the order they came.
std::vector<std::pair<Window, Window>> reparents_read;
// Windows whose own DestroyNotify has been read and not yet handled: the
// server has destroyed them already, so any request on them would fail.
std::vector<Window> destroys_read;

// FocusIn events that entered the queue since it was last cleared of them:
// at least as many as wait there, so at 0 there is nothing to look for.
int queued_focus_ins = 0;

// A FocusIn that waits in the queue, found by the last walk; valid while its
// queue serial is the one noted (Xlib zeroes it on taking the entry off).
_XQEvent* waiting_focus_in = nullptr;
unsigned long waiting_focus_in_serial = 0;

_XQEvent* WaitingFocusIn(Display* d)
{
    if (waiting_focus_in && waiting_focus_in->qserial_num == waiting_focus_in_serial &&
        waiting_focus_in->event.type == FocusIn)
        return waiting_focus_in;
    waiting_focus_in = nullptr;
    if (queued_focus_ins == 0)
        return nullptr;
    for (_XQEvent* q = d->head; q; q = q->next) {
        if (q->event.type == FocusIn) {
            waiting_focus_in = q;
            waiting_focus_in_serial = q->qserial_num;
            return q;
        }
    }
    return nullptr;
}

// HandleFocusIn acts on the newest FocusIn read when it meets the first one
// queued, and takes the others off: so a newer one can take the place of
// one that waits instead of queueing. A burst of new windows then keeps one
// entry, not one per window.
Bool CountFocusIn(Display* d, XEvent* event, xEvent* wire)
{
    if (!default_focus_in(d, event, wire))
        return False;
    if (_XQEvent* waiting = WaitingFocusIn(d)) {
        waiting->event = *event;
        return False;
    }
    ++queued_focus_ins;
    return True;
}

// An exposure that the last full frame redraw has painted over already.
Bool ConvertExpose(Display* d, XEvent* event, xEvent* wire)
{
    if (!default_expose(d, event, wire))
        return False;
    return !ExposeCoveredOnArrival(event->xexpose);
}

// The root's copy of a map, unmap or destruction of one of its children:
// the handlers act on the window's own event (a mapped override-redirect
// window and a client's synthetic unmap to the root excepted).
Bool ConvertRootCopy(Display* d, XEvent* event, xEvent* wire)
{
    const int type = wire->u.u.type & 0x7f;
    if (!default_conversion[type](d, event, wire))
        return False;
    const XAnyEvent& any = event->xany;
    if (type == DestroyNotify && !any.send_event &&
        event->xdestroywindow.window == event->xdestroywindow.event)
        destroys_read.push_back(event->xdestroywindow.window);
    if (any.window != Scr.Root || any.send_event)
        return True;
    switch (type) {
    case MapNotify: return event->xmap.window == Scr.Root || event->xmap.override_redirect;
    case UnmapNotify: return event->xunmap.window == Scr.Root;
    case DestroyNotify: return event->xdestroywindow.window == Scr.Root;
    default: return True;
    }
}

// A key or button event sent with SendEvent (the wire type's top bit).
Bool ConvertUserInput(Display* d, XEvent* event, xEvent* wire)
{
    if (wire->u.u.type & 0x80)
        return False;
    return default_conversion[wire->u.u.type & 0x7f](d, event, wire);
}

// Only the root's own configuration matters (the server sends one when its
// monitors change); the frames' copies would fill the queue.
Bool ConvertRootConfigure(Display* d, XEvent* event, xEvent* wire)
{
    if (!default_configure(d, event, wire))
        return False;
    return event->xconfigure.window == Scr.Root && EventHandlerJumpTable[ConfigureNotify];
}

// Xlib queues an event only when its conversion returns True. A type that
// gets a handler in the table is queued again; nothing waits for these
// types outside the table (XMaskEvent and the like).
Bool ConvertOrDrop(Display* d, XEvent* event, xEvent* wire)
{
    const int type = wire->u.u.type & 0x7f;
    if (type >= LASTEvent || !default_conversion[type])
        return False;
    if (!EventHandlerJumpTable[type])
        return False;
    return default_conversion[type](d, event, wire);
}

// A client's own ReparentNotify: kept aside for TakeReparents (a converter
// may not look up records: Xlib holds the display's lock), then dropped like
// the other types without a handler.
Bool ConvertReparent(Display* d, XEvent* event, xEvent* wire)
{
    if (!default_reparent(d, event, wire))
        return False;
    const XReparentEvent& ev = event->xreparent;
    if (ev.event == ev.window && !ev.send_event)
        reparents_read.push_back({ev.window, ev.parent});
    return EventHandlerJumpTable[ReparentNotify] != nullptr;
}

// The echo of a property Ortzen itself keeps (the window manager hints on
// the root and on every client): a few per capture, read by nobody.
Bool ConvertProperty(Display* d, XEvent* event, xEvent* wire)
{
    if (!default_property(d, event, wire))
        return False;
    return event->xany.send_event || !EwmhWritesProperty(event->xproperty.atom);
}

}  // namespace

Window TakeQueuedFocusIns()
{
    XEventsQueued(dpy, QueuedAfterReading);
    if (queued_focus_ins == 0)
        return None;
    // One walk: taking them with XCheckTypedEvent starts again at the head
    // for each, and a burst of new windows queues one per window.
    Window newest = None;
    LockDisplay(dpy);
    _XQEvent* prev = nullptr;
    for (_XQEvent* q = dpy->head; q;) {
        _XQEvent* next = q->next;
        if (q->event.type == FocusIn) {
            newest = q->event.xany.window;
            _XDeq(dpy, prev, q);
        } else {
            prev = q;
        }
        q = next;
    }
    UnlockDisplay(dpy);
    queued_focus_ins = 0;
    return newest;
}

void TakeReparents()
{
    for (auto [window, parent] : reparents_read) {
        const ManagedWindow* t = FindWindowRecord(window);
        if (!t || t->client_window != window)
            continue;  // Ortzen's own reparent of a record gone since, or no client
        auto it = std::find(taken_clients.begin(), taken_clients.end(), window);
        const bool away = parent != t->client_parent;
        if (away && it == taken_clients.end())
            taken_clients.push_back(window);
        else if (!away && it != taken_clients.end())
            taken_clients.erase(it);
    }
    reparents_read.clear();
}

bool ClientTaken(Window client)
{
    // The client's ReparentNotify follows its UnmapNotify at once when one
    // request caused both; when nothing after the unmap has been read yet,
    // take what the server has sent meanwhile (without waiting).
    if (XQLength(dpy) == 0)
        XEventsQueued(dpy, QueuedAfterReading);
    TakeReparents();
    return std::find(taken_clients.begin(), taken_clients.end(), client) != taken_clients.end();
}

void ForgetTakenClient(Window client) { std::erase(taken_clients, client); }

bool DestroyRead(Window w)
{
    return std::find(destroys_read.begin(), destroys_read.end(), w) != destroys_read.end();
}

void ForgetDestroyRead(Window w)
{
    // Order does not matter; a burst handles them from the front.
    auto it = std::find(destroys_read.begin(), destroys_read.end(), w);
    if (it == destroys_read.end())
        return;
    *it = destroys_read.back();
    destroys_read.pop_back();
}

void DropUnhandledStructureEvents()
{
    for (int type : kFiltered)
        if (!default_conversion[type])
            default_conversion[type] = XESetWireToEvent(dpy, type, ConvertOrDrop);
    for (int type : kRootCopies)
        if (!default_conversion[type])
            default_conversion[type] = XESetWireToEvent(dpy, type, ConvertRootCopy);
    for (int type : kUserInput)
        if (!default_conversion[type])
            default_conversion[type] = XESetWireToEvent(dpy, type, ConvertUserInput);
    if (!default_expose)
        default_expose = XESetWireToEvent(dpy, Expose, ConvertExpose);
    if (!default_configure)
        default_configure = XESetWireToEvent(dpy, ConfigureNotify, ConvertRootConfigure);
    if (!default_focus_in)
        default_focus_in = XESetWireToEvent(dpy, FocusIn, CountFocusIn);
    if (!default_reparent)
        default_reparent = XESetWireToEvent(dpy, ReparentNotify, ConvertReparent);
    if (!default_property)
        default_property = XESetWireToEvent(dpy, PropertyNotify, ConvertProperty);
}
