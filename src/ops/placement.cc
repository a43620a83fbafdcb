// Placement of new windows. For now every window keeps the position it
// asked for, adjusted for its window gravity so that a window anchored at
// the bottom or right keeps that edge where it asked; smart, cascading and
// manual placement come later.
#include "ops/placement.h"

#include <X11/Xutil.h>

#include "config/style.h"
#include "core/add_window.h"
#include "core/ortz.h"

// Sign of the anchoring per axis, by ICCCM win_gravity.
static void GravityOffsets(const ManagedWindow* t, int& gx, int& gy)
{
    static constexpr int table[11][2] = {
        {0, 0}, {-1, -1}, {0, -1}, {1, -1}, {-1, 0}, {0, 0}, {1, 0}, {-1, 1}, {0, 1}, {1, 1}, {0, 0},
    };
    int g = (t->size_hints.flags & PWinGravity) ? t->size_hints.win_gravity : NorthWestGravity;
    if (g < 0 || g > 10) {
        gx = gy = 0;
        return;
    }
    gx = table[g][0];
    gy = table[g][1];
}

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
        XGetWindowProperty(dpy, t->client_window, _XA_WM_DESKTOP, 0L, 1L, True, _XA_WM_DESKTOP,
                           &atype, &aformat, &nitems, &bytes_remain, &prop) == Success) {
        XPtr<unsigned char> owned(prop);
        if (prop && aformat == 32 && nitems >= 1)
            desk = static_cast<int>(*reinterpret_cast<long*>(prop));
    }
    return desk;
}

bool PlaceWindow(ManagedWindow* t, uint32_t style_bits, int style_desk)
{
    int gx, gy;
    GravityOffsets(t, gx, gy);
    t->desk = ChooseDesk(t, style_bits, style_desk);

    t->x_gravity_offset = t->client_x();
    t->y_gravity_offset = t->client_y();
    t->client_y() -= gy * (t->frame_border - t->old_border_width);
    t->client_x() -= gx * (t->frame_border - t->old_border_width);
    if (gy > 0)
        t->client_y() -= 2 * t->handle_width + t->title_height;
    if (gx > 0)
        t->client_x() -= 2 * t->handle_width;
    return true;
}
