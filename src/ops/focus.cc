// Focus and stacking: who gets the keyboard, which click-to-focus frame has
// its focus-click grabs removed, and the order of frames and icons on the
// screen.
#include "ops/focus.h"

#include <vector>

#include <X11/Xatom.h>

#include "config/functions.h"
#include "core/event_queue.h"
#include "core/events.h"
#include "core/ewmh.h"
#include "core/ortz.h"
#include "decor/frame.h"
#include "desktop/virtual.h"
#include "lib/strutils.h"
#include "modules/module.h"

void GrabFocusButtons(ManagedWindow* t)
{
    for (unsigned button = 1; button <= 3; ++button) {
        if (!(Scr.buttons2grab & (1u << (button - 1))))
            continue;
        for (unsigned mods : {0u, static_cast<unsigned>(LockMask)})
            XGrabButton(dpy, button, mods, t->frame_window.get(), True, ButtonPressMask,
                        GrabModeSync, GrabModeAsync, None, Scr.OrtzCursors[SYS]);
    }
}

void UngrabFocusButtons(ManagedWindow* t)
{
    for (unsigned button = 1; button <= 3; ++button) {
        if (!(Scr.buttons2grab & (1u << (button - 1))))
            continue;
        for (unsigned mods : {0u, static_cast<unsigned>(LockMask)})
            XUngrabButton(dpy, button, mods, t->frame_window.get());
    }
}

static void MoveToFrontOfList(ManagedWindow* t)
{
    if (!t->prev || Scr.OrtzRoot.next == t)
        return;
    t->prev->next = t->next;
    if (t->next)
        t->next->prev = t->prev;
    t->next = Scr.OrtzRoot.next;
    if (t->next)
        t->next->prev = t;
    Scr.OrtzRoot.next = t;
    t->prev = &Scr.OrtzRoot;
}

static bool IsClickToFocus(const ManagedWindow* t) { return t && (t->flags & IS_CLICK_TO_FOCUS); }

// Gives the ungrabbed click-to-focus window its focus-click grabs back. No
// wait for the server first: it carries out the requests in order anyway.
static void RegrabUngrabbed()
{
    GrabFocusButtons(Scr.Ungrabbed);
    Scr.Ungrabbed = nullptr;
}

static bool PointerOnOurScreen()
{
    Window root, child;
    int rx, ry, wx, wy;
    unsigned mask;
    return XQueryPointer(dpy, Scr.Root, &root, &child, &rx, &ry, &wx, &wy, &mask) &&
           root == Scr.Root;
}

static bool RefusesInput(const ManagedWindow* t)
{
    return t && t->wm_hints && (t->wm_hints->flags & InputHint) && !t->wm_hints->input;
}

// The server's time now, read from the PropertyNotify of an empty append to
// the no-focus window; it becomes the latest event time too.
static Time FreshServerTime()
{
    // Commands run while the start-up file is read come before the window
    // exists; there would be no PropertyNotify to wait for.
    if (Scr.NoFocusWin == None)
        return CurrentTime;
    static const Atom stamp = XInternAtom(dpy, "_ORTZ_SERVER_TIME", False);
    XChangeProperty(dpy, Scr.NoFocusWin, stamp, XA_STRING, 8, PropModeAppend, nullptr, 0);
    XEvent ev;
    QueueIfEvent(
        &ev,
        [](Display*, XEvent* e, XPointer) -> Bool {
            return e->type == PropertyNotify && e->xproperty.window == Scr.NoFocusWin;
        },
        nullptr);
    lastTimestamp = ev.xproperty.time;
    return lastTimestamp;
}

// Ortzen's own no-focus window takes the focus at once. A command from a
// module brings no fresh event time, and the server ignores a focus change
// older than the last one: the keyboard would stay with a client while a
// menu or a window pick runs. A real time stamp, not CurrentTime, so that
// later focus changes stamped with the latest event time still count.
static Time FocusTime(Window w) { return w == Scr.NoFocusWin ? FreshServerTime() : lastTimestamp; }

void SetFocus(Window w, ManagedWindow* Fw, bool by_pointer)
{
    if (by_pointer && Fw && Fw != Scr.Focus && Fw != &Scr.OrtzRoot)
        MoveToFrontOfList(Fw);

    if (Scr.NumberOfScreens > 1 && !PointerOnOurScreen()) {
        if (IsClickToFocus(Scr.Ungrabbed)) {
            RegrabUngrabbed();
            Scr.Focus = nullptr;
            XSetInputFocus(dpy, Scr.NoFocusWin, RevertToParent, lastTimestamp);
        }
        return;
    }

    if (Fw && Fw->desk != Scr.CurrentDesk) {
        Fw = nullptr;
        w = Scr.NoFocusWin;
    }

    // The grabs come back with Caps Lock too, as they were made at capture,
    // so a click with Caps Lock on focuses every window alike.
    if (IsClickToFocus(Scr.Ungrabbed) && Scr.Ungrabbed != Fw)
        RegrabUngrabbed();

    // The ungrabbed window has its grabs removed already; only Ortzen
    // makes or removes them.
    if (IsClickToFocus(Fw) && Fw != Scr.Ungrabbed) {
        UngrabFocusButtons(Fw);
        Scr.Ungrabbed = Fw;
    }

    if (Fw && (Fw->flags & IS_ICONIFIED) && Fw->icon_window)
        w = Fw->icon_window;

    // A client whose DestroyNotify is read already is gone at the server:
    // the focus request and WM_TAKE_FOCUS would fail and leave the focus
    // where it is, so they are not sent.
    const bool gone = Fw && DestroyRead(w);
    if ((Fw && (Fw->flags & IS_LENIENT)) || !RefusesInput(Fw)) {
        if (!gone)
            XSetInputFocus(dpy, w, RevertToParent, FocusTime(w));
        Scr.Focus = Fw;
        Scr.UnknownWinFocused = None;
    } else if (!(Scr.Focus && Scr.Focus->desk == Scr.CurrentDesk)) {
        // The client takes no input; keep the old focus when it is here.
        XSetInputFocus(dpy, Scr.NoFocusWin, RevertToParent, FocusTime(Scr.NoFocusWin));
        Scr.Focus = nullptr;
    }

    if (Fw && (Fw->flags & HAS_TAKE_FOCUS) && !gone)
        send_clientmessage(w, _XA_WM_TAKE_FOCUS, lastTimestamp);
    // No wait for the server: nothing here needs its answer, and what
    // follows reaches it after these requests. A wait per focus change was
    // two round trips for every window mapped or released in a burst.
    XFlush(dpy);
}

void PassFocusOver(ManagedWindow* t)
{
    if (t != Scr.Focus)
        MoveToFrontOfList(t);
    Scr.Focus = t;
}

void send_clientmessage(Window w, Atom a, Time timestamp)
{
    XEvent ev{};
    ev.xclient.type = ClientMessage;
    ev.xclient.window = w;
    ev.xclient.message_type = _XA_WM_PROTOCOLS;
    ev.xclient.format = 32;
    ev.xclient.data.l[0] = static_cast<long>(a);
    ev.xclient.data.l[1] = static_cast<long>(timestamp);
    XSendEvent(dpy, w, False, NoEventMask, &ev);
}

// Icon windows that stack with an iconified window: its label, unless the
// style hides it, and its picture.
static void PushIconWindows(std::vector<Window>& out, const ManagedWindow* t)
{
    if (!(t->flags & IS_ICONIFIED) || (t->flags & HAS_NO_ICON))
        return;
    if (!(t->flags & HAS_NO_ICON_TITLE) && t->icon_window)
        out.push_back(t->icon_window);
    if (t->icon_pixmap_window)
        out.push_back(t->icon_pixmap_window);
}

static void Announce(uint32_t type, const ManagedWindow* t)
{
    Broadcast(type, {t->client_window, t->frame_window.get(), RecordId(t)});
}

void RaiseWindow(ManagedWindow* t)
{
    if (!t)
        return;
    Announce(WindowRaised, t);
    // Top to bottom: StaysOnTop windows, the transients with their icons,
    // the window's icons, the frame.
    std::vector<Window> wins;
    for (ManagedWindow* s = Scr.OnTopCount > 0 ? Scr.OrtzRoot.next : nullptr; s; s = s->next)
        if (s->flags & STAYS_ON_TOP) {
            wins.push_back(s->frame_window.get());
            Announce(WindowRaised, s);
        }
    for (ManagedWindow* s = Scr.TransientCount > 0 ? Scr.OrtzRoot.next : nullptr; s; s = s->next) {
        if (s == t || !(s->flags & IS_TRANSIENT) || s->transient_for != t->client_window ||
            (s->flags & STAYS_ON_TOP))
            continue;
        wins.push_back(s->frame_window.get());
        PushIconWindows(wins, s);
        Announce(WindowRaised, s);
    }
    PushIconWindows(wins, t);
    if (!(t->flags & STAYS_ON_TOP)) {
        wins.push_back(t->frame_window.get());
        Scr.LastWindowRaised = t;
    }

    if (!wins.empty()) {
        XRaiseWindow(dpy, wins.front());
        XRestackWindows(dpy, wins.data(), static_cast<int>(wins.size()));
        EwmhRaised(wins.data(), wins.size());
    }
    raisePanFrames();
}

void LowerWindow(ManagedWindow* t)
{
    if (!t)
        return;
    XLowerWindow(dpy, t->frame_window.get());
    EwmhLowered(t);
    Announce(WindowLowered, t);
    if ((t->flags & IS_ICONIFIED) && !(t->flags & HAS_NO_ICON)) {
        if (t->icon_window)
            XLowerWindow(dpy, t->icon_window);
        if (t->icon_pixmap_window)
            XLowerWindow(dpy, t->icon_pixmap_window);
    }
    Scr.LastWindowRaised = nullptr;
}

void KeepOnTop()
{
    // Windows without STAYS_ON_TOP carry SKIPPED_BY_TOP_PASS from the moment
    // they are listed or lose it, so without such windows nothing changes.
    if (Scr.OnTopCount <= 0)
        return;
    for (ManagedWindow* t = Scr.OrtzRoot.next; t; t = t->next) {
        if ((t->flags & STAYS_ON_TOP) && !(t->flags & IS_VISIBLE)) {
            RaiseWindow(t);
            t->flags &= ~SKIPPED_BY_TOP_PASS;
        } else {
            t->flags |= SKIPPED_BY_TOP_PASS;
        }
    }
}

void SetStaysOnTop(ManagedWindow* t, bool on)
{
    const bool was = t->flags & STAYS_ON_TOP;
    if (on == was)
        return;
    if (on) {
        t->flags |= STAYS_ON_TOP;
    } else {
        t->flags &= ~STAYS_ON_TOP;
        t->flags |= SKIPPED_BY_TOP_PASS;
    }
    if (t->prev)
        Scr.OnTopCount += on ? 1 : -1;
}

// See HACKING.md, 'Rules of the speed-ups'.
void CountListed(const ManagedWindow* t, int delta)
{
    if (t->flags & STAYS_ON_TOP)
        Scr.OnTopCount += delta;
    if (t->flags & IS_TRANSIENT)
        Scr.TransientCount += delta;
}

// The point that decides which page a window is on: its frame's centre, or
// the middle of its icon label while iconified.
static void ReferencePoint(const ManagedWindow* t, int& x, int& y)
{
    if (t->flags & IS_ICONIFIED) {
        x = t->icon_label_x + t->icon_label_width / 2;
        y = t->icon_y + t->icon_picture_height + (Scr.IconFont.height + 6) / 2;
    } else {
        x = t->frame_x + t->frame_width / 2;
        y = t->frame_y + t->frame_height / 2;
    }
}

// Shows the desk and the page that hold the window.
static void GoToWindow(const ManagedWindow* t)
{
    if (t->desk != Scr.CurrentDesk)
        changeDesks(0, t->desk);
    int x, y;
    ReferencePoint(t, x, y);
    const int W = Scr.MyDisplayWidth, H = Scr.MyDisplayHeight;
    MoveViewport((x + Scr.Vx) / W * W, (y + Scr.Vy) / H * H, true);
}

static bool WhollyOffScreen(const ManagedWindow* t)
{
    return t->frame_x + t->frame_width < 0 || t->frame_y + t->frame_height < 0 ||
           t->frame_x > Scr.MyDisplayWidth || t->frame_y > Scr.MyDisplayHeight;
}

void FocusOn(ManagedWindow* t, int go_there)
{
    if (!t)
        return;
    if (go_there) {
        GoToWindow(t);
        RaiseWindow(t);
        KeepOnTop();
        if (WhollyOffScreen(t)) {
            SetupFrame(t, 0, 0, t->frame_width, t->frame_height, false);
            if (!IsClickToFocus(t))
                XWarpPointer(dpy, None, Scr.Root, 0, 0, 0, 0, 2, 2);
        }
        UngrabEm();
    }
    SetFocus(t->client_window, t, true);
}

void WarpOn(ManagedWindow* t, int x, int x_unit, int y, int y_unit)
{
    if (!t || ((t->flags & IS_ICONIFIED) && !t->icon_window))
        return;
    GoToWindow(t);
    int px, py;
    if (t->flags & IS_ICONIFIED) {
        ReferencePoint(t, px, py);
        px += 2;
        py += 2;
    } else {
        // Wide sums: the offsets come from command lines.
        auto along = [](int origin, int size, int v, bool percent) {
            return ClampCoord(origin + (percent ? ArgPixels(v, size - 4) : v) + 2LL);
        };
        px = along(t->frame_x, t->frame_width, x, x_unit == Scr.MyDisplayWidth);
        py = along(t->frame_y, t->frame_height, y, y_unit == Scr.MyDisplayHeight);
    }
    if (px >= 0 && py >= 0)
        XWarpPointer(dpy, None, Scr.Root, 0, 0, 0, 0, px, py);
    RaiseWindow(t);
    KeepOnTop();
    if (WhollyOffScreen(t)) {
        SetupFrame(t, 0, 0, t->frame_width, t->frame_height, false);
        XWarpPointer(dpy, None, Scr.Root, 0, 0, 0, 0, 2, 2);
    }
    UngrabEm();
}

void HandleHardFocus(ManagedWindow* next)
{
    FocusOnNextTimeStamp = next;
    Scr.Focus = nullptr;
    Window root, child;
    int x, y, wx, wy;
    unsigned mask;
    if (!XQueryPointer(dpy, Scr.Root, &root, &child, &x, &y, &wx, &wy, &mask))
        return;
    GrabEm(WAIT);
    // The round trip off and back makes the server send crossing events.
    XWarpPointer(dpy, None, Scr.Root, 0, 0, 0, 0, x + 2, y + 2);
    XSync(dpy, False);
    XWarpPointer(dpy, None, Scr.Root, 0, 0, 0, 0, x, y);
    UngrabEm();
}
