// Takes every event from Xlib as it is read into Ortzen's own queue, and
// keeps those that no handler acts on out of it. The root's substructure
// selection brings one for every frame made, moved, mapped, restacked,
// reparented or destroyed, and a burst of new windows would queue tens of
// thousands of them at once. Key and button events that a client sent are
// kept out too: with them any client could run any binding or menu item.
#include <algorithm>
#include <utility>
#include <vector>

#include "core/event_queue.h"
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
// FocusIn of the window that gets it). ReparentNotify has a test of its
// own (KeepReparent), which notes what the release needs of it first.
// See HACKING.md, 'Rules of the speed-ups'.
constexpr int kFiltered[] = {CreateNotify, GravityNotify, CirculateNotify, FocusOut};

// Xlib's own conversion of each wire type, which Convert calls first.
WireToEvent xlib_conversion[128] = {};

// Managed clients whose latest ReparentNotify put them into a window that is
// not their frame's: somebody else took them. Nearly always empty.
std::vector<Window> taken_clients;
// (window, new parent) of the clients' ReparentNotify events read and not
// yet looked at, in the order they came.
std::vector<std::pair<Window, Window>> reparents_read;
// Windows whose own DestroyNotify has been read and not yet handled: the
// server has destroyed them already, so any request on them would fail.
std::vector<Window> destroys_read;

// The root's copy of a map, unmap or destruction of one of its children:
// the handlers act on the window's own event (a mapped override-redirect
// window and a client's synthetic unmap to the root excepted).
bool KeepRootCopy(int type, const XEvent& event)
{
    const XAnyEvent& any = event.xany;
    if (type == DestroyNotify && !any.send_event &&
        event.xdestroywindow.window == event.xdestroywindow.event)
        destroys_read.push_back(event.xdestroywindow.window);
    if (any.window != Scr.Root || any.send_event)
        return true;
    switch (type) {
    case MapNotify: return event.xmap.window == Scr.Root || event.xmap.override_redirect;
    case UnmapNotify: return event.xunmap.window == Scr.Root;
    case DestroyNotify: return event.xdestroywindow.window == Scr.Root;
    default: return true;
    }
}

// A client's own ReparentNotify: kept aside for TakeReparents (a converter
// may not look up records: Xlib holds the display's lock), then dropped like
// the other types without a handler.
bool KeepReparent(const XReparentEvent& ev)
{
    if (ev.event == ev.window && !ev.send_event)
        reparents_read.push_back({ev.window, ev.parent});
    return EventHandlerJumpTable[ReparentNotify] != nullptr;
}

// Off until the handler table is filled: what comes before is kept, to be
// handled once the main loop runs.
bool filtering = false;

// Whether an event Xlib has converted goes into the queue.
bool Keep(int type, const XEvent& event)
{
    if (!filtering)
        return true;
    switch (type) {
    case KeyPress:
    case KeyRelease:
    case ButtonPress:
    case ButtonRelease:
        // Input that only the user's devices may give: not sent with
        // SendEvent.
        return !event.xany.send_event;
    case MapNotify:
    case UnmapNotify:
    case DestroyNotify: return KeepRootCopy(type, event);
    // An exposure that the last full frame redraw has painted over already.
    case Expose: return !ExposeCoveredOnArrival(event.xexpose);
    // Only the root's own configuration matters (the server sends one when
    // its monitors change); the frames' copies would fill the queue.
    case ConfigureNotify:
        return event.xconfigure.window == Scr.Root && EventHandlerJumpTable[ConfigureNotify];
    case ReparentNotify: return KeepReparent(event.xreparent);
    // The echo of a property Ortzen itself keeps (the window manager hints
    // on the root and on every client): a few per capture, read by nobody.
    case PropertyNotify: return event.xany.send_event || !EwmhWritesProperty(event.xproperty.atom);
    default: break;
    }
    // A type that gets a handler in the table is queued again; nothing waits
    // for these types outside the table (a modal loop's XMaskEvent and the like).
    for (int filtered : kFiltered)
        if (type == filtered)
            return EventHandlerJumpTable[type] != nullptr;
    return true;
}

// Every event goes through here as Xlib reads it, and into Ortzen's own
// queue (event_queue.cc) unless it is one of those above that nobody
// reads; Xlib is told to queue nothing.
Bool Convert(Display* d, XEvent* event, xEvent* wire)
{
    const int type = wire->u.u.type & 0x7f;
    if (!xlib_conversion[type] || !xlib_conversion[type](d, event, wire))
        return False;
    if (!Keep(type, *event))
        return False;
    if (type == FocusIn)
        QueueArrivedFocusIn(*event);
    else
        QueueArrived(*event);
    return False;
}

}  // namespace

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
    if (QueueLength() == 0)
        QueueEventsQueued(QueuedAfterReading);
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

void InstallEventQueue()
{
    // Every type but GenericEvent (which Xlib converts by another road, and
    // which Ortzen selects none of). Again after an extension registered its
    // conversions.
    for (int type = KeyPress; type < 128; ++type) {
        if (type != GenericEvent && dpy->event_vec[type] != Convert)
            xlib_conversion[type] = XESetWireToEvent(dpy, type, Convert);
    }
    // What Xlib queued before, in its order (nothing reads its queue now).
    while (XQLength(dpy) > 0) {
        XEvent ev;
        XNextEvent(dpy, &ev);
        QueueArrived(ev);
    }
}

void DropUnhandledStructureEvents()
{
    InstallEventQueue();
    filtering = true;
}
