#include "core/event_queue.h"

#include <poll.h>

#include <array>
#include <cstdint>
#include <cstring>
#include <deque>

#include "core/events.h"
#include "core/ortz.h"

namespace {

// An event in its type's own structure's size: the members of the XEvent
// union that fit, or kBig and the address of a whole XEvent, or kTaken
// when it was taken out of the middle of the queue.
struct Slot {
    alignas(XEvent) unsigned char bytes[64];
};
constexpr int kTaken = 0;  // no event has type 0 or 1
constexpr int kBig = 1;

constexpr std::array<unsigned char, LASTEvent> kSizes = [] {
    std::array<unsigned char, LASTEvent> s{};
    s[KeyPress] = s[KeyRelease] = sizeof(XKeyEvent);
    s[ButtonPress] = s[ButtonRelease] = sizeof(XButtonEvent);
    s[MotionNotify] = sizeof(XMotionEvent);
    s[EnterNotify] = s[LeaveNotify] = sizeof(XCrossingEvent);
    s[FocusIn] = s[FocusOut] = sizeof(XFocusChangeEvent);
    s[KeymapNotify] = sizeof(XKeymapEvent);
    s[Expose] = sizeof(XExposeEvent);
    s[GraphicsExpose] = sizeof(XGraphicsExposeEvent);
    s[NoExpose] = sizeof(XNoExposeEvent);
    s[VisibilityNotify] = sizeof(XVisibilityEvent);
    s[CreateNotify] = sizeof(XCreateWindowEvent);
    s[DestroyNotify] = sizeof(XDestroyWindowEvent);
    s[UnmapNotify] = sizeof(XUnmapEvent);
    s[MapNotify] = sizeof(XMapEvent);
    s[MapRequest] = sizeof(XMapRequestEvent);
    s[ReparentNotify] = sizeof(XReparentEvent);
    s[ConfigureNotify] = sizeof(XConfigureEvent);
    s[ConfigureRequest] = sizeof(XConfigureRequestEvent);
    s[GravityNotify] = sizeof(XGravityEvent);
    s[ResizeRequest] = sizeof(XResizeRequestEvent);
    s[CirculateNotify] = sizeof(XCirculateEvent);
    s[CirculateRequest] = sizeof(XCirculateRequestEvent);
    s[PropertyNotify] = sizeof(XPropertyEvent);
    s[SelectionClear] = sizeof(XSelectionClearEvent);
    s[SelectionRequest] = sizeof(XSelectionRequestEvent);
    s[SelectionNotify] = sizeof(XSelectionEvent);
    s[ColormapNotify] = sizeof(XColormapEvent);
    s[ClientMessage] = sizeof(XClientMessageEvent);
    s[MappingNotify] = sizeof(XMappingEvent);
    return s;
}();

// The selection mask that brings each core event, as the Xlib manual's
// XMaskEvent matches them; 0 for those no mask selects.
constexpr long kMotionMasks = PointerMotionMask | PointerMotionHintMask | ButtonMotionMask |
                              Button1MotionMask | Button2MotionMask | Button3MotionMask |
                              Button4MotionMask | Button5MotionMask;
constexpr long kStructure = StructureNotifyMask | SubstructureNotifyMask;
constexpr std::array<long, LASTEvent> kMasks = [] {
    std::array<long, LASTEvent> m{};
    m[KeyPress] = KeyPressMask;
    m[KeyRelease] = KeyReleaseMask;
    m[ButtonPress] = ButtonPressMask;
    m[ButtonRelease] = ButtonReleaseMask;
    m[MotionNotify] = kMotionMasks;
    m[EnterNotify] = EnterWindowMask;
    m[LeaveNotify] = LeaveWindowMask;
    m[FocusIn] = m[FocusOut] = FocusChangeMask;
    m[KeymapNotify] = KeymapStateMask;
    m[Expose] = m[GraphicsExpose] = m[NoExpose] = ExposureMask;
    m[VisibilityNotify] = VisibilityChangeMask;
    m[CreateNotify] = SubstructureNotifyMask;
    m[DestroyNotify] = m[UnmapNotify] = m[MapNotify] = m[ReparentNotify] = kStructure;
    m[ConfigureNotify] = m[GravityNotify] = m[CirculateNotify] = kStructure;
    m[MapRequest] = m[ConfigureRequest] = m[CirculateRequest] = SubstructureRedirectMask;
    m[ResizeRequest] = ResizeRedirectMask;
    m[PropertyNotify] = PropertyChangeMask;
    m[ColormapNotify] = ColormapChangeMask;
    return m;
}();

std::deque<Slot> slots;
// The number of slots.front(); events put back count down from it, so it
// starts far from 0.
unsigned long first_seq = 1UL << 40;
int live = 0;  // slots that hold an event

// The FocusIn that waits, by its slot number; valid while that slot holds one.
unsigned long focus_in_seq = 0;
bool focus_in_waits = false;

int TypeOf(const Slot& s)
{
    int type;
    memcpy(&type, s.bytes, sizeof type);
    return type;
}

XEvent* BigOf(const Slot& s)
{
    uintptr_t address;
    memcpy(&address, s.bytes + sizeof(long), sizeof address);
    return reinterpret_cast<XEvent*>(address);
}

int EventType(const Slot& s)
{
    const int type = TypeOf(s);
    return type == kBig ? BigOf(s)->type : type;
}

void Store(Slot& s, const XEvent& ev)
{
    const size_t size = ev.type >= 0 && ev.type < LASTEvent ? kSizes[ev.type] : 0;
    if (size && size <= sizeof s.bytes) {
        memcpy(s.bytes, &ev, size);
        return;
    }
    const auto address = reinterpret_cast<uintptr_t>(new XEvent(ev));
    const int mark = kBig;
    memcpy(s.bytes, &mark, sizeof mark);
    memcpy(s.bytes + sizeof(long), &address, sizeof address);
}

void Load(const Slot& s, XEvent* out)
{
    if (TypeOf(s) == kBig) {
        *out = *BigOf(s);
        return;
    }
    *out = XEvent{};
    memcpy(out, s.bytes, kSizes[static_cast<size_t>(TypeOf(s))]);
}

// Marks slot i empty; TrimFront then drops the empty slots at the front
// (the deque gives back its blocks as it shrinks).
void MarkTaken(size_t i)
{
    Slot& s = slots[i];
    if (TypeOf(s) == kBig)
        delete BigOf(s);
    const int taken = kTaken;
    memcpy(s.bytes, &taken, sizeof taken);
    --live;
}

void TrimFront()
{
    while (!slots.empty() && TypeOf(slots.front()) == kTaken) {
        slots.pop_front();
        ++first_seq;
    }
}

void Take(size_t i)
{
    MarkTaken(i);
    TrimFront();
}

// What the server has sent, read and converted into the queue; with
// `block`, waits for it first when the queue is empty.
void Read(int mode, bool block)
{
    for (;;) {
        // The converters queue what this reads. Xlib queues only what went
        // past them: a type whose conversion an extension set up later,
        // which is taken over now.
        if (XEventsQueued(dpy, mode) > 0)
            InstallEventQueue();
        if (live > 0 || !block)
            return;
        pollfd p{ConnectionNumber(dpy), POLLIN, 0};
        poll(&p, 1, -1);
        mode = QueuedAfterReading;
    }
}

// The first event from slot index `from` on that pred accepts; its index or -1.
template <class Pred>
long Find(size_t from, Pred pred)
{
    for (size_t i = from; i < slots.size(); ++i)
        if (TypeOf(slots[i]) != kTaken && pred(slots[i]))
            return static_cast<long>(i);
    return -1;
}

// Looks through what is queued, then through what reading brings (and,
// with `block`, what waiting brings); the queue is searched only past what
// was seen already.
template <class Pred>
bool Search(XEvent* ev, bool block, Pred pred)
{
    unsigned long seen = first_seq;  // slot number to go on from
    auto look = [&] {
        const size_t from = seen > first_seq ? seen - first_seq : 0;
        seen = first_seq + slots.size();
        const long i = Find(from, pred);
        if (i < 0)
            return false;
        Load(slots[static_cast<size_t>(i)], ev);
        Take(static_cast<size_t>(i));
        return true;
    };
    if (look())
        return true;
    Read(QueuedAfterReading, false);
    if (look())
        return true;
    Read(QueuedAfterFlush, false);
    if (look())
        return true;
    while (block) {
        pollfd p{ConnectionNumber(dpy), POLLIN, 0};
        poll(&p, 1, -1);
        Read(QueuedAfterReading, false);
        if (look())
            return true;
    }
    return false;
}

// The event an XEvent-level test is given.
template <class Test>
auto Loaded(Test test)
{
    return [test](const Slot& s) {
        XEvent e;
        Load(s, &e);
        return test(e);
    };
}

}  // namespace

bool EventMatchesMask(const XEvent& ev, long mask)
{
    if (ev.type < 0 || ev.type >= LASTEvent || !(kMasks[ev.type] & mask))
        return false;
    if (ev.type != MotionNotify)
        return true;
    // Motion matches a button's motion mask only while that button is down.
    constexpr long kAnyMotion = PointerMotionMask | PointerMotionHintMask | ButtonMotionMask;
    constexpr long kButtons = Button1MotionMask | Button2MotionMask | Button3MotionMask |
                              Button4MotionMask | Button5MotionMask;
    return (mask & kAnyMotion) || (mask & kButtons & ev.xmotion.state);
}

void QueueArrived(const XEvent& ev)
{
    slots.emplace_back();
    Store(slots.back(), ev);
    ++live;
}

void QueueArrivedFocusIn(const XEvent& ev)
{
    if (focus_in_waits && focus_in_seq >= first_seq) {
        Slot& s = slots[focus_in_seq - first_seq];
        if (TypeOf(s) == FocusIn) {
            Store(s, ev);
            return;
        }
    }
    focus_in_seq = first_seq + slots.size();
    focus_in_waits = true;
    QueueArrived(ev);
}

Window QueueTakeFocusIns()
{
    Read(QueuedAfterReading, false);
    Window newest = None;
    for (size_t i = 0; i < slots.size(); ++i) {
        if (TypeOf(slots[i]) != FocusIn)
            continue;
        XEvent e;
        Load(slots[i], &e);
        newest = e.xfocus.window;
        MarkTaken(i);
    }
    TrimFront();
    focus_in_waits = false;
    return newest;
}

int QueueLength() { return live; }

int QueueEventsQueued(int mode)
{
    if (mode != QueuedAlready)
        Read(mode, false);
    return live;
}

int QueuePending() { return QueueEventsQueued(QueuedAfterFlush); }

void QueueNextEvent(XEvent* ev)
{
    if (live == 0)
        Read(QueuedAfterFlush, true);
    const long i = Find(0, [](const Slot&) { return true; });
    Load(slots[static_cast<size_t>(i)], ev);
    Take(static_cast<size_t>(i));
}

void QueuePeekEvent(XEvent* ev)
{
    if (live == 0)
        Read(QueuedAfterFlush, true);
    Load(slots[static_cast<size_t>(Find(0, [](const Slot&) { return true; }))], ev);
}

void QueuePutBackEvent(const XEvent& ev)
{
    slots.emplace_front();
    Store(slots.front(), ev);
    --first_seq;
    ++live;
}

bool QueueCheckIfEvent(XEvent* ev, EventPredicate pred, XPointer arg)
{
    return Search(ev, false,
                  Loaded([pred, arg](XEvent& e) { return pred(dpy, &e, arg) != False; }));
}

void QueueIfEvent(XEvent* ev, EventPredicate pred, XPointer arg)
{
    Search(ev, true, Loaded([pred, arg](XEvent& e) { return pred(dpy, &e, arg) != False; }));
}

bool QueueCheckMaskEvent(long mask, XEvent* ev)
{
    return Search(ev, false, [mask](const Slot& s) {
        const int type = EventType(s);
        if (type < 0 || type >= LASTEvent || !(kMasks[type] & mask))
            return false;
        XEvent e;
        Load(s, &e);
        return EventMatchesMask(e, mask);
    });
}

bool QueueCheckTypedEvent(int type, XEvent* ev)
{
    return Search(ev, false, [type](const Slot& s) { return EventType(s) == type; });
}

bool QueueCheckTypedWindowEvent(Window w, int type, XEvent* ev)
{
    return Search(ev, false, [w, type](const Slot& s) {
        if (EventType(s) != type)
            return false;
        XEvent e;
        Load(s, &e);
        return e.xany.window == w;
    });
}

void QueueWindowEvent(Window w, long mask, XEvent* ev)
{
    Search(ev, true, Loaded([w, mask](XEvent& e) {
               return e.xany.window == w && EventMatchesMask(e, mask);
           }));
}
