// Handlers that follow a client window through its life: map and unmap,
// destruction, configure requests, property changes, client messages and
// shape changes; RestoreWithdrawnLocation, which hands a client back to the
// root; and Recapture, which hands every client back and captures it anew.
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/shape.h>

#include <string>

#include "config/functions.h"
#include "core/add_window.h"
#include "core/client_props.h"
#include "core/event_queue.h"
#include "core/events.h"
#include "core/ewmh.h"
#include "core/lifecycle.h"
#include "core/names.h"
#include "core/ortz.h"
#include "decor/borders.h"
#include "decor/colormaps.h"
#include "decor/frame.h"
#include "modules/module.h"
#include "ops/focus.h"
#include "ops/icons.h"
#include "ops/misc.h"
#include "ops/resize.h"

static bool IsClickToFocus(const ManagedWindow* t) { return t && (t->flags & IS_CLICK_TO_FOCUS); }
static void ReturnToRoot(ManagedWindow* t, int x, int y, bool restart);
static QueuedEnd EndQueued(const ManagedWindow* t, uint32_t flags);

void HandleMapRequest() { HandleMapRequestKeepRaised(None); }

void HandleMapRequestKeepRaised(Window keep_raised)
{
    Event.xany.window = Event.xmaprequest.window;
    Tmp_win = FindWindowRecord(Event.xany.window);
    if (!PPosOverride)
        XFlush(dpy);
    if (!Tmp_win) {
        Tmp_win = AddWindow(Event.xany.window);
        if (!Tmp_win)
            return;
    }
    if (keep_raised != None)
        XRaiseWindow(dpy, keep_raised);
    if (Tmp_win->flags & IS_ICONIFIED) {
        DeIconify(Tmp_win);
    } else {
        int state = NormalState;
        if (Tmp_win->wm_hints && (Tmp_win->wm_hints->flags & StateHint))
            state = Tmp_win->wm_hints->initial_state;
        if (Tmp_win->flags & STARTS_ICONIC)
            state = IconicState;
        if (isIconicState != 0)
            state = isIconicState;
        {
            ServerGrab grab;
            if (state == IconicState) {
                Iconify(Tmp_win, 0, 0);
            } else if (Tmp_win->desk == Scr.CurrentDesk) {
                XMapWindow(dpy, Tmp_win->client_window);
                XMapWindow(dpy, Tmp_win->frame_window.get());
                // Drawn now, before the exposures of the map are read: they
                // are then dropped as they arrive instead of queueing up
                // behind the rest of a burst of new windows.
                SetBorder(Tmp_win, Scr.Hilite == Tmp_win, true, None);
                Tmp_win->flags |= IS_MAP_PENDING;
                SetMapStateProp(Tmp_win, NormalState);
                if (IsClickToFocus(Tmp_win) && (!Scr.Focus || IsClickToFocus(Scr.Focus)))
                    SetFocus(Tmp_win->client_window, Tmp_win, true);
            } else {
                XMapWindow(dpy, Tmp_win->client_window);
                SetMapStateProp(Tmp_win, NormalState);
            }
            // No wait for the server before the grab ends: the server carries
            // out these requests before the ungrab, and nothing here needs
            // an answer.
        }
    }
    if (!PPosOverride)
        KeepOnTop();
}

// Takes the focus the way SetFocus would and gets it without fail: on this
// desk, not iconified, not refusing input, one screen.
static bool TakesFocusPlainly(const ManagedWindow* t)
{
    const bool refuses = t->wm_hints && (t->wm_hints->flags & InputHint) && !t->wm_hints->input;
    return Scr.NumberOfScreens <= 1 && t->desk == Scr.CurrentDesk && !(t->flags & IS_ICONIFIED) &&
           (!refuses || (t->flags & IS_LENIENT));
}

// In a burst of maps that a burst of releases follows, each map would give
// its window the focus only for the next map to take it away again, and
// the window is going anyway. Both hold when the next event is the map of
// another click-to-focus window that takes the focus plainly, with nothing
// in between to see who has it, and this window's unmap or destruction is
// queued already. The focus, the grabs and the window list then end as
// they would; the going client misses a WM_TAKE_FOCUS and a focus in and
// out, and no FocusIn of it comes back (it is dropped as the next one
// arrives when both are queued together). See HACKING.md, 'How Ortzen works'.
static bool FocusPassesOnAtOnce(const ManagedWindow* t)
{
    if (!TakesFocusPlainly(t) || QueueLength() == 0)
        return false;
    XEvent next;
    QueuePeekEvent(&next);
    if (next.type != MapNotify || next.xmap.event != next.xmap.window)
        return false;
    const ManagedWindow* successor = FindWindowRecord(next.xmap.window);
    if (!successor || successor == t || successor->client_window != next.xmap.window ||
        !IsClickToFocus(successor) || !TakesFocusPlainly(successor))
        return false;
    const uint32_t after_map = (t->flags | IS_MAPPED) & ~IS_ICONIFIED;
    return EndQueued(t, after_map) == QueuedEnd::Released;
}

void HandleMapNotify()
{
    const XMapEvent& ev = Event.xmap;
    if (!Tmp_win) {
        if (ev.override_redirect && ev.window != Scr.NoFocusWin) {
            XSelectInput(dpy, ev.window, FocusChangeMask);
            Scr.UnknownWinFocused = ev.window;
        }
        return;
    }
    if (ev.event != ev.window)
        return;
    {
        ServerGrab grab;
        if (Tmp_win->icon_window)
            XUnmapWindow(dpy, Tmp_win->icon_window);
        if (Tmp_win->icon_pixmap_window)
            XUnmapWindow(dpy, Tmp_win->icon_pixmap_window);
        XMapSubwindows(dpy, Tmp_win->frame_window.get());
        if (Tmp_win->desk == Scr.CurrentDesk)
            XMapWindow(dpy, Tmp_win->frame_window.get());
        Broadcast((Tmp_win->flags & IS_ICONIFIED) ? WindowDeiconified : WindowMapped,
                  {Tmp_win->client_window, Tmp_win->frame_window.get(), RecordId(Tmp_win)});
        if (IsClickToFocus(Tmp_win) && Scr.Focus && IsClickToFocus(Scr.Focus)) {
            if (FocusPassesOnAtOnce(Tmp_win))
                PassFocusOver(Tmp_win);
            else
                SetFocus(Tmp_win->client_window, Tmp_win, true);
        }
        // Nothing else would draw a frame that is only a thin border.
        if (!(Tmp_win->flags & (HAS_TITLE | HAS_HANDLES)) && Tmp_win->handle_width <= 1)
            SetBorder(Tmp_win, false, true, Tmp_win->frame_window.get());
        // No wait here either (see HandleMapRequestKeepRaised).
    }
    XFlush(dpy);
    Tmp_win->flags |= IS_MAPPED;
    Tmp_win->flags &= ~(IS_ICONIFIED | ICON_NOT_SHOWN | IS_MAP_PENDING);
    KeepOnTop();
}

// An iconified client is unmapped already; it withdraws by sending an
// UnmapNotify of its own to the root instead (ICCCM 4.1.4).
static bool WithdrawsIcon(const XUnmapEvent& ev)
{
    if (!ev.send_event || ev.event != Scr.Root)
        return false;
    const ManagedWindow* t = FindWindowRecord(ev.window);
    return t && t->client_window == ev.window && (t->flags & IS_ICONIFIED);
}

// The withdrawal of t's client, whose UnmapNotify is being handled, before
// its record goes.
static void GiveBackClient(ManagedWindow* t, Window client)
{
    // No question to the server. Whether somebody else has reparented the
    // client shows in the ReparentNotify that follows its unmap (noted by
    // the event filter, ClientTaken). Whether it still exists does not
    // matter: the requests below fail on a client that is gone, and those
    // errors are ignored; its DestroyNotify then finds no record. Asking
    // was a round trip for every window released.
    SetMapStateProp(t, WithdrawnState);
    if (ClientTaken(client)) {
        if (t->old_border_width)
            XSetWindowBorderWidth(dpy, client, static_cast<unsigned>(t->old_border_width));
        if (!(t->flags & HAS_NO_ICON) && t->wm_hints && (t->wm_hints->flags & IconWindowHint))
            XUnmapWindow(dpy, t->wm_hints->icon_window);
    } else {
        // It always sits at (0, 0) of its parent.
        ReturnToRoot(t, 0, 0, false);
    }
    XRemoveFromSaveSet(dpy, client);
    XSelectInput(dpy, client, NoEventMask);
}

// See HACKING.md, 'Pointers to a record that must be cleared'.
void HandleUnmapNotify()
{
    const XUnmapEvent& ev = Event.xunmap;
    if (ev.event != ev.window && !WithdrawsIcon(ev))
        return;
    if (!Tmp_win)
        Tmp_win = FindWindowRecord(ev.window);
    if (!Tmp_win)
        return;
    ManagedWindow* t = Tmp_win;
    ForgetWindow(t, Forget::Shown);
    if (!(t->flags & (IS_MAPPED | IS_ICONIFIED)))
        return;  // an unmap we caused ourselves

    {
        ServerGrab grab;
        // A client whose DestroyNotify has been read is gone at the server:
        // each request on it would fail, change nothing, and come back as
        // an error for Xlib to read and the handler to look at.
        if (!DestroyRead(ev.window))
            GiveBackClient(t, ev.window);
        Destroy(t);
    }
    // After the ungrab, which would otherwise wait in the buffer while the
    // server stays grabbed.
    XFlush(dpy);
}

void HandleDestroyNotify()
{
    ForgetDestroyRead(Event.xdestroywindow.window);
    Destroy(Tmp_win);
}

// flags: t's flags as they will be when the queued events are handled.
static QueuedEnd EndQueued(const ManagedWindow* t, uint32_t flags)
{
    struct Scan {
        const ManagedWindow* t;
        uint32_t flags;
        QueuedEnd found = QueuedEnd::Nothing;
    } scan{t, flags};
    // The same events HandleDestroyNotify and HandleUnmapNotify release on
    // (WithdrawsIcon spelt out: a predicate makes no Xlib calls), and the
    // client's cancel of a move or resize; one walk of the queue for both.
    auto ends = [](Display*, XEvent* e, XPointer arg) -> Bool {
        Scan& s = *reinterpret_cast<Scan*>(arg);
        const Window client = s.t->client_window;
        const bool iconified = s.flags & IS_ICONIFIED;
        if ((e->type == DestroyNotify && e->xdestroywindow.window == client) ||
            (e->type == UnmapNotify && e->xunmap.window == client &&
             (s.flags & (IS_MAPPED | IS_ICONIFIED)) &&
             (e->xunmap.event == client ||
              (e->xunmap.send_event && e->xunmap.event == Scr.Root && iconified))))
            s.found = QueuedEnd::Released;
        else if (s.found == QueuedEnd::Nothing && EwmhIsMoveResizeCancel(*e, client))
            s.found = QueuedEnd::Cancelled;
        return False;
    };
    XEvent unused;
    QueueCheckIfEvent(&unused, ends, reinterpret_cast<XPointer>(&scan));
    return scan.found;
}

QueuedEnd GestureEndQueued(const ManagedWindow* t) { return EndQueued(t, t->flags); }

bool ReleaseQueued(const ManagedWindow* t) { return GestureEndQueued(t) == QueuedEnd::Released; }

void HandleConfigureRequest()
{
    const XConfigureRequestEvent& cre = Event.xconfigurerequest;
    Event.xany.window = cre.window;
    Tmp_win = FindWindowRecord(cre.window);
    ManagedWindow* t = Tmp_win;

    if (!t || cre.window == t->icon_window || cre.window == t->icon_pixmap_window) {
        // Unmanaged windows, icon windows (a client's own one among them)
        // get what they ask for.
        if (t && cre.window == t->icon_window)
            FollowLabelMove(t, cre);
        XWindowChanges xwc{};
        xwc.x = cre.x;
        xwc.y = cre.y;
        xwc.width = cre.width;
        xwc.height = cre.height;
        xwc.border_width = cre.border_width;
        unsigned mask = static_cast<unsigned>(cre.value_mask) &
                        (CWX | CWY | CWWidth | CWHeight | CWBorderWidth);
        XConfigureWindow(dpy, cre.window, mask, &xwc);
        return;
    }

    ConfigureClient(t, cre, WindowGravity(t));
}

void ConfigureClient(ManagedWindow* t, const XConfigureRequestEvent& cre, int gravity)
{
    if (cre.value_mask & CWStackMode) {
        XWindowChanges xwc{};
        ManagedWindow* sibling = (cre.value_mask & CWSibling) ? FindWindowRecord(cre.above)
                                                              : nullptr;
        xwc.sibling = sibling ? sibling->frame_window.get() : cre.above;
        xwc.stack_mode = cre.detail;
        unsigned mask = CWStackMode | (cre.value_mask & CWSibling ? CWSibling : 0);
        XConfigureWindow(dpy, t->frame_window.get(), mask, &xwc);
        EwmhRestacked(t, cre.detail, sibling);
    }
    if (EwmhHoldsGeometry(t)) {
        // Full screen is the window manager's size: the client hears so.
        SetupFrame(t, t->frame_x, t->frame_y, t->frame_width, t->frame_height, true);
        return;
    }

    if (ShapesSupported) {
        int bounding = 0, clip = 0, xbs, ybs, xcs, ycs;
        unsigned wbs, hbs, wcs, hcs;
        XShapeQueryExtents(dpy, t->client_window, &bounding, &xbs, &ybs, &wbs, &hbs, &clip, &xcs,
                           &ycs, &wcs, &hcs);
        t->is_shaped = bounding;
    }

    // A requested position is that of the client's reference point for its
    // win_gravity (ICCCM); an axis the request leaves out keeps the frame's
    // reference point, so a new size alone keeps it too.
    const Decor d = DecorOf(t);
    Point ref = FrameReference(d, gravity, FrameRect(t));
    if (cre.value_mask & CWBorderWidth)
        t->old_border_width = cre.border_width;  // the client itself keeps border 0
    const int bw = t->old_border_width;
    const int cw = (cre.value_mask & CWWidth) ? cre.width : t->client_width();
    const int ch = (cre.value_mask & CWHeight) ? cre.height : t->client_height();
    const Point asked = ClientReference(gravity, {cre.x, cre.y, cw, ch}, bw);
    if (cre.value_mask & CWX)
        ref.x = asked.x;
    if (cre.value_mask & CWY)
        ref.y = asked.y;
    const int w = d.FrameWidth(cw), h = d.FrameHeight(ch);
    const Point at = FrameAtReference(d, gravity, ref, w, h);
    SetupFrame(t, at.x, at.y, w, h, false);
    // Released, the client goes where it believes it is: the offsets are
    // taken from the frame's inside origin, as capture takes them.
    const Point client = ClientAtReference(gravity, ref, cw, ch, bw);
    const Point inside = d.Inside(t->frame_x, t->frame_y);
    t->x_gravity_offset = client.x - inside.x;
    t->y_gravity_offset = client.y - inside.y;
    KeepOnTop();
}

void HandlePropertyNotify()
{
    ManagedWindow* t = Tmp_win;
    if (!t)
        return;
    const Atom atom = Event.xproperty.atom;
    if (EwmhPropertyNotify(t, atom))
        return;
    // Most changes need nothing done (Ortzen's own WM_STATE among them); only
    // those that do are worth asking whether the client still exists.
    const bool acts = IsNameProperty(atom, false) || IsNameProperty(atom, true) ||
                      atom == XA_WM_HINTS || atom == XA_WM_NORMAL_HINTS ||
                      atom == _XA_WM_PROTOCOLS || atom == _XA_WM_COLORMAP_WINDOWS ||
                      (atom == _XA_WM_STATE && IsClickToFocus(t) && Scr.Focus == t);
    // A client whose DestroyNotify is read already would fail the read.
    if (!acts || DestroyRead(t->client_window))
        return;
    Window root;
    int gx, gy;
    unsigned gw, gh, gbw, depth;
    if (!XGetGeometry(dpy, t->client_window, &root, &gx, &gy, &gw, &gh, &gbw, &depth))
        return;

    std::string text;
    if (IsNameProperty(atom, false)) {
        if (!ReadWindowName(t->client_window, false, text))
            return;  // deleted: keep the old title
        free_window_name(t);
        t->name = text.empty() ? "Untitled" : text;
        const unsigned long cw = t->client_window, fw = t->frame_window.get(), id = RecordId(t);
        BroadcastName(WindowTitle, cw, fw, id, t->name.c_str());
        if (!(t->flags & IS_ICONIFIED))
            SetTitleBar(t, Scr.Hilite == t, true);
        if (t->icon_name == "Untitled") {
            t->icon_name = t->name;
            BroadcastName(IconTitle, cw, fw, id, t->icon_name.c_str());
            RedoIconName(t);
        }
    } else if (IsNameProperty(atom, true)) {
        if (!ReadWindowName(t->client_window, true, text))
            return;
        free_icon_name(t);
        t->icon_name = text.empty() ? "Untitled" : text;
        BroadcastName(IconTitle, t->client_window, t->frame_window.get(), RecordId(t),
                      t->icon_name.c_str());
        RedoIconName(t);
    } else if (atom == XA_WM_HINTS) {
        t->wm_hints.reset(GetWMHints(t->client_window));
        ReplaceIcon(t);
    } else if (atom == XA_WM_NORMAL_HINTS) {
        GetWindowSizeHints(t);
        int w = t->frame_width, h = t->frame_height;
        ConstrainSize(t, &w, &h);
        if ((w != t->frame_width || h != t->frame_height) && !EwmhHoldsGeometry(t))
            SetupFrame(t, t->frame_x, t->frame_y, w, h, false);
        BroadcastConfig(WindowConfigured, t);
    } else if (atom == _XA_WM_PROTOCOLS) {
        FetchWmProtocols(t);
    } else if (atom == _XA_WM_COLORMAP_WINDOWS) {
        FetchWmColormapWindows(t);
        ReInstallActiveColormap();
    } else if (atom == _XA_WM_STATE) {
        if (IsClickToFocus(t) && Scr.Focus == t) {
            Scr.Focus = nullptr;
            SetFocus(t->client_window, t, false);
        }
    }
}

void HandleClientMessage()
{
    const XClientMessageEvent& cm = Event.xclient;
    if (EwmhClientMessage(cm))
        return;
    if (cm.message_type == _XA_WM_CHANGE_STATE && Tmp_win && cm.data.l[0] == IconicState &&
        !(Tmp_win->flags & IS_ICONIFIED)) {
        Window root, child;
        int x = 0, y = 0, wx, wy;
        unsigned mask;
        XQueryPointer(dpy, Scr.Root, &root, &child, &x, &y, &wx, &wy, &mask);
        XEvent button{};
        button.type = 0;
        button.xbutton.x_root = x;
        button.xbutton.y_root = y;
        ExecuteFunction("Iconify", Tmp_win, &button, C_FRAME, -1);
        return;
    }
    if (Tmp_win && cm.window != Tmp_win->client_window) {
        // A message for a frame or decoration window belongs to the client.
        XEvent forward = Event;
        forward.xclient.window = Tmp_win->client_window;
        XSendEvent(dpy, Tmp_win->client_window, False, NoEventMask, &forward);
    }
}

void HandleShapeNotify()
{
    if (!ShapesSupported || !Tmp_win)
        return;
    const auto& sev = reinterpret_cast<const XShapeEvent&>(Event);
    if (sev.kind != ShapeBounding)
        return;
    Tmp_win->is_shaped = sev.shaped;
    SetShape(Tmp_win, Tmp_win->frame_width);
}

// Puts t's client back on the root where its frame showed it; (x, y) is
// the client's position inside its parent.
static void ReturnToRoot(ManagedWindow* t, int x, int y, bool restart)
{
    // From frame coordinates to the root's.
    const Point inside = DecorOf(t).Inside(t->frame_x, t->frame_y);
    int rx = inside.x + x + t->x_gravity_offset, ry = inside.y + y + t->y_gravity_offset;

    if (!restart) {
        // Bring a frame that lies off the screen (another page) back onto it.
        const int dw = Scr.MyDisplayWidth, dh = Scr.MyDisplayHeight;
        if (t->frame_x < 0 || t->frame_y < 0 || t->frame_x >= dw || t->frame_y >= dh) {
            const int hw = t->frame_width / 2, hh = t->frame_height / 2;
            if (rx < -hw || rx > dw - hw) {
                rx %= dw;
                if (rx < -hw)
                    rx += dw;
            }
            if (ry < -hh || ry > dh - hh) {
                ry %= dh;
                if (ry < -hh)
                    ry += dh;
            }
        }
    }

    XReparentWindow(dpy, t->client_window, Scr.Root, XPos(rx), XPos(ry));
    if ((t->flags & IS_ICONIFIED) && !(t->flags & HAS_NO_ICON)) {
        if (t->icon_window)
            XUnmapWindow(dpy, t->icon_window);
        if (t->icon_pixmap_window)
            XUnmapWindow(dpy, t->icon_pixmap_window);
    }
    XWindowChanges xwc{};
    xwc.x = XPos(rx);
    xwc.y = XPos(ry);
    xwc.border_width = t->old_border_width;
    XConfigureWindow(dpy, t->client_window, CWX | CWY | CWBorderWidth, &xwc);
}

void RestoreWithdrawnLocation(ManagedWindow* t, bool restart)
{
    if (!t)
        return;
    Window root;
    int x, y;
    unsigned w, h, bw, depth;
    if (!XGetGeometry(dpy, t->client_window, &root, &x, &y, &w, &h, &bw, &depth))
        return;
    ReturnToRoot(t, x, y, restart);
    if (!restart)
        XSync(dpy, False);
}

void Recapture(XEvent*, Window, ManagedWindow*, int, const char*, int*)
{
    Window root, parent;
    Window* children = nullptr;
    unsigned int count = 0;
    if (!XQueryTree(dpy, Scr.Root, &root, &parent, &children, &count))
        return;
    XPtr<Window> owned(children);
    BlackoutScreen();
    PPosOverride = true;
    {
        ServerGrab grab;
        for (unsigned i = 0; i < count; ++i) {
            ManagedWindow* t = FindWindowRecord(children[i]);
            if (!t)
                continue;
            // Frames are the root's children; their clients come back.
            Window client = t->client_window;
            isIconicState = 0;
            Atom atype;
            int aformat;
            unsigned long nitems, bytes_remain;
            unsigned char* prop = nullptr;
            if (XGetWindowProperty(dpy, client, _XA_WM_STATE, 0L, 3L, False, _XA_WM_STATE, &atype,
                                   &aformat, &nitems, &bytes_remain, &prop) == Success) {
                XPtr<unsigned char> state(prop);
                if (prop && aformat == 32 && nitems >= 1)
                    isIconicState = static_cast<int>(*reinterpret_cast<long*>(prop));
            }
            long desk = t->desk;
            XChangeProperty(dpy, client, _XA_WM_DESKTOP, _XA_WM_DESKTOP, 32, PropModeReplace,
                            reinterpret_cast<unsigned char*>(&desk), 1);
            XSelectInput(dpy, client, NoEventMask);
            XUnmapWindow(dpy, t->frame_window.get());
            XUnmapWindow(dpy, client);
            RestoreWithdrawnLocation(t, true);
            Destroy(t);
            FakeMapRequest(client);
        }
        UnBlackoutScreen();
        isIconicState = 0;
        PPosOverride = false;
        KeepOnTop();
    }
    XSync(dpy, False);
}
