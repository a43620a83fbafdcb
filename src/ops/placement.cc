// Placement of new windows: their desk, and where their frame goes. A
// position the user or the program chose is kept, adjusted for the window
// gravity; otherwise the style chooses between the first free spot, a
// cascade from the top-left, and the user dragging an outline to the spot.
#include "ops/placement.h"

#include <X11/Xutil.h>

#include <vector>

#include "config/functions.h"
#include "config/style.h"
#include "core/add_window.h"
#include "core/client_props.h"
#include "core/ewmh.h"
#include "core/ortz.h"
#include "decor/frame.h"
#include "desktop/monitors.h"
#include "desktop/virtual.h"
#include "ops/free_spot.h"
#include "ops/move.h"

// The desk of the window's group or of the window it is transient for, and
// WM_DESKTOP (left by a restart), each later rule winning.
static int ChooseDesk(ManagedWindow* t, uint32_t style_bits, int style_desk)
{
    int desk = Scr.CurrentDesk;
    if (style_bits & STYLE_STICKY)
        return desk;
    if (style_bits & STYLE_STARTS_ON_DESK)
        return style_desk;
    if (t->wm_hints && (t->wm_hints->flags & WindowGroupHint) &&
        t->wm_hints->window_group != None && t->wm_hints->window_group != Scr.Root) {
        Window group = t->wm_hints->window_group;
        for (ManagedWindow* o = Scr.OrtzRoot.next; o; o = o->next) {
            if (o == t)
                continue;
            if (o->client_window == group ||
                (o->wm_hints && (o->wm_hints->flags & WindowGroupHint) &&
                 o->wm_hints->window_group == group))
                desk = o->desk;
        }
    }
    if ((t->flags & IS_TRANSIENT) && t->transient_for != None && t->transient_for != Scr.Root) {
        if (ManagedWindow* leader = FindWindowRecord(t->transient_for))
            desk = leader->desk;
    }
    Atom atype;
    int aformat;
    unsigned long nitems, bytes_remain;
    unsigned char* prop = nullptr;
    if (ClientHasProperty(_XA_WM_DESKTOP) &&
        GetWindowProperty(t->client_window, _XA_WM_DESKTOP, 1L, True, _XA_WM_DESKTOP, &atype,
                          &aformat, &nitems, &bytes_remain, &prop) == Success) {
        XPtr<unsigned char> owned(prop);
        if (prop && aformat == 32 && nitems >= 1)
            desk = static_cast<int>(*reinterpret_cast<long*>(prop));
    }
    return desk;
}

void SmartPlacement(const ManagedWindow* t, const Monitor& m, int width, int height, int* x,
                    int* y)
{
    std::vector<SpotRect> frames;
    for (const ManagedWindow* o = Scr.OrtzRoot.next; o; o = o->next) {
        if (o == t || o->desk != Scr.CurrentDesk || (o->flags & IS_ICONIFIED))
            continue;
        const Decor d = DecorOf(o);
        frames.push_back({o->frame_x - m.x, o->frame_y - m.y, d.OuterWidth(o->frame_width),
                          d.OuterHeight(o->frame_height)});
    }
    const Spot spot = FirstFreeSpot(frames, width, height, m.width, m.height);
    *x = spot.x < 0 ? -1 : spot.x + m.x;
    *y = spot.y < 0 ? -1 : spot.y + m.y;
}

// The next cascade spot on the monitor m: down and right by a title height
// each time, back near the top-left once half the monitor is passed.
static void NextCascadeSpot(const Monitor& m, int& x, int& y)
{
    Scr.randomx += Scr.TitleHeight;
    if (Scr.randomx > m.width / 2)
        Scr.randomx = Scr.TitleHeight;
    Scr.randomy += 2 * Scr.TitleHeight;
    if (Scr.randomy > m.height / 2)
        Scr.randomy = 2 * Scr.TitleHeight;
    x = m.x + Scr.randomx;
    y = m.y + Scr.randomy;
}

// The position the client asked for, adjusted for its gravity: a window
// anchored at the bottom or right keeps that edge where it asked.
static bool KeepRequestedPosition(ManagedWindow* t)
{
    t->x_gravity_offset = t->client_x();
    t->y_gravity_offset = t->client_y();
    const Point placed = CaptureKeep(DecorOf(t), WindowGravity(t), t->client_x(), t->client_y(),
                                     t->old_border_width);
    t->client_x() = placed.x;
    t->client_y() = placed.y;
    return true;
}

// The user places the window: the outline's top-left corner follows the
// pointer until a click. Escape gives (0, 0), the record's frame position
// so far; so does a pointer Ortzen cannot grab. False when the client went
// away before the drag began.
static bool PlaceByHand(ManagedWindow* t, int& x, int& y)
{
    x = y = 0;
    if (!GrabEm(POSITION)) {
        RingBell();
        return true;
    }
    {
        ServerGrab grab;
        // GrabEm may have waited a while for the pointer.
        Window root;
        int cx, cy;
        unsigned int cw, ch, cbw, depth;
        if (!XGetGeometry(dpy, t->client_window, &root, &cx, &cy, &cw, &ch, &cbw, &depth)) {
            // The pointer goes back too, or no one could click again.
            UngrabEm();
            return false;
        }
        CentreSizeWindow(PointerMonitor());
        XMapRaised(dpy, Scr.SizeWindow);
        moveLoop(t, 0, 0, t->frame_width, t->frame_height, &x, &y, false, true);
        XUnmapWindow(dpy, Scr.SizeWindow);
    }
    UngrabEm();
    return true;
}

bool PlaceWindow(ManagedWindow* t, uint32_t style_bits, int style_desk)
{
    t->desk = ChooseDesk(t, style_bits, style_desk);
    // A new window is shown where it lives, unless its style says to leave
    // the desk alone; windows captured at start-up never move the desk.
    if (!PPosOverride && !(t->flags & SKIPS_MAPPING))
        changeDesks(0, t->desk);

    const long hint_flags = t->size_hints.flags;
    const bool keep = (t->flags & IS_TRANSIENT) || (hint_flags & USPosition) ||
                      ((hint_flags & PPosition) && !(style_bits & STYLE_NO_PPOSITION)) ||
                      PPosOverride || EwmhKeepsPosition(t) ||
                      (t->wm_hints && (t->wm_hints->flags & StateHint) &&
                       t->wm_hints->initial_state == IconicState);
    if (keep)
        return KeepRequestedPosition(t);

    const Decor d = DecorOf(t);
    const int fw = d.OuterWidth(t->frame_width), fh = d.OuterHeight(t->frame_height);
    int x = -1, y = -1;
    // Placement runs on the pointer's monitor, as if it were the screen,
    // less the strips panels reserve.
    const Monitor m = EwmhWorkAreaOn(PointerMonitor());
    if (style_bits & STYLE_RANDOM_PLACEMENT) {
        if (style_bits & STYLE_SMART_PLACEMENT)
            SmartPlacement(t, m, fw, fh, &x, &y);
        if (x < 0)
            NextCascadeSpot(m, x, y);
        const int bw = t->old_border_width;
        t->client_x() = x - bw;
        t->client_y() = y - bw;
        const int frame_x = d.FrameFromPlaced(t->client_x(), bw);
        const int frame_y = d.FrameFromPlaced(t->client_y(), bw);
        // A window that would cross the right or bottom edge is pushed back.
        const int right = m.x + m.width, bottom = m.y + m.height;
        if (frame_x + t->frame_width + d.ExtraWidth() > right) {
            t->client_x() = d.PlacedFromFrame(right - d.FrameWidth(t->client_width()), bw);
            Scr.randomx = 0;
        }
        if (frame_y + t->frame_height + d.ExtraHeight() > bottom) {
            t->client_y() = d.PlacedFromFrame(bottom - d.FrameHeight(t->client_height()), bw);
            Scr.randomy = 0;
        }
        t->x_gravity_offset = t->client_x() - d.border;
        t->y_gravity_offset = t->client_y() - d.border;
        return true;
    }

    if (style_bits & STYLE_SMART_PLACEMENT)
        SmartPlacement(t, m, fw, fh, &x, &y);
    if (x < 0 && !PlaceByHand(t, x, y))
        return false;
    t->client_x() = d.PlacedFromFrame(x, t->old_border_width);
    t->client_y() = d.PlacedFromFrame(y, t->old_border_width);
    t->x_gravity_offset = x;
    t->y_gravity_offset = y;
    return true;
}
