// Frame layout: SetupFrame is the one routine that gives a managed window a
// new position or size; SetShape keeps a shaped client's frame in step.
#include "decor/frame.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/shape.h>

#include <algorithm>

#include "core/ortz.h"
#include "decor/picture.h"
#include "modules/module.h"

unsigned XSize(int v) { return static_cast<unsigned>(std::clamp(v, 1, 0xffff)); }
int XPos(int v) { return std::clamp(v, -0x8000, 0x7fff); }

static void Place(Window w, int x, int y, int width, int height)
{
    XMoveResizeWindow(dpy, w, XPos(x), XPos(y), XSize(width), XSize(height));
}

// Halving that rounds toward minus infinity, so a mini icon taller than the
// title sits above the title's top edge.
static int FloorHalf(int v) { return v >= 0 ? v / 2 : -((-v + 1) / 2); }

static void PlaceTitle(ManagedWindow* t, int w)
{
    const int hl = t->handle_width, fb = t->frame_border;
    t->title_x = hl >= w - hl ? -10 : hl;
    t->title_y = hl;
    Place(t->title_window, t->title_x, t->title_y, t->title_width, t->title_height);

    int x = hl + 2;
    // The system-menu button takes the mini icon's size when there is one.
    int bw = 16 * Scr.Scale, bh = 14 * Scr.Scale;
    if (t->mini_icon) {
        bw = t->mini_icon->width;
        bh = t->mini_icon->height;
    }
    if (t->left_buttons[0]) {
        int y = FloorHalf(t->title_height - bh) + hl - 1;
        if (x + bw >= w - hl)
            x = -bw;
        Place(t->left_buttons[0], x, y, bw, bh);
        x += bw + 2;
    }
    const int BW = Scr.ButtonWidth, BH = Scr.ButtonHeight;
    for (int i = 1; i < Scr.nr_left_buttons && i < MAX_BUTTONS; ++i) {
        if (!t->left_buttons[i])
            continue;
        int y = FloorHalf(t->title_height - BH) + hl + 2;
        if (x + BW >= w - hl)
            x = -BW;
        Place(t->left_buttons[i], x, y, BW, BH);
        x += BW + 2;
    }
    x = w - hl + fb;
    for (int i = 0; i < Scr.nr_right_buttons && i < MAX_BUTTONS; ++i) {
        if (!t->right_buttons[i])
            continue;
        int y = FloorHalf(t->title_height - BH) + hl;
        x -= BW;
        if (hl >= x)
            x = -BW;
        Place(t->right_buttons[i], x, y, BW, BH);
    }
}

void PlaceTitleButtons(ManagedWindow* t)
{
    if (t->flags & HAS_TITLE)
        PlaceTitle(t, t->frame_width);
}

static void PlaceHandles(ManagedWindow* t, int w, int h)
{
    const int hl = t->handle_width, fb = t->frame_border;
    t->corner_size = Scr.TitleHeight + fb + hl;
    if (w < 2 * t->corner_size)
        t->corner_size = w / 3;
    if (h < 2 * t->corner_size)
        t->corner_size = h / 3;
    const int cs = t->corner_size;
    int xw = w - 2 * cs + fb;
    if (xw <= 1)
        xw = 2;
    int yh = h - 2 * cs;
    if (yh <= 1)
        yh = 2;
    Place(t->side_windows[0], cs, 0, xw, hl);
    Place(t->side_windows[1], w - hl + fb, cs, hl, yh);
    Place(t->side_windows[2], cs, h - hl + fb, xw, hl + fb);
    Place(t->side_windows[3], 0, cs, hl, yh);
    Place(t->corner_windows[0], 0, 0, cs, cs);
    Place(t->corner_windows[1], w - cs + fb, 0, cs, cs);
    Place(t->corner_windows[2], 0, h - cs, cs, cs);
    Place(t->corner_windows[3], w - cs + fb, h - cs, cs, cs);
}

void SetupFrame(ManagedWindow* t, int x, int y, int w, int h, bool send_configure)
{
    // The record holds no size X cannot, so the sums below stay in range.
    w = std::clamp(w, 1, 0xffff);
    h = std::clamp(h, 1, 0xffff);
    if (!(t->flags & IS_MAXIMIZED)) {
        t->normal_x = x;
        t->normal_y = y;
        t->normal_width = w;
        t->normal_height = h;
    }
    const bool resized = w != t->frame_width || h != t->frame_height;
    if (!resized && (x != t->frame_x || y != t->frame_y))
        send_configure = true;

    const int hl = t->handle_width, fb = t->frame_border;
    if (resized) {
        if (t->flags & HAS_TITLE)
            t->title_height = Scr.TitleHeight + fb;
        t->title_width = w - 2 * hl + fb;
        if (t->title_width <= 0)
            t->title_width = 1;
        if (t->flags & HAS_TITLE)
            PlaceTitle(t, w);
        if (t->flags & HAS_HANDLES)
            PlaceHandles(t, w, h);
    }

    // The title height as now stored: a resize above may have changed it.
    const Decor d = DecorOf(t);
    const Rect client = d.ClientIn({x, y, w, h});
    t->client_width() = client.width;
    t->client_height() = client.height;
    XResizeWindow(dpy, t->client_window, XSize(client.width), XSize(client.height));
    const Point at = d.ClientOffset();
    Place(t->client_parent, at.x - fb, at.y - fb, client.width, client.height);

    t->frame_x = x;
    t->frame_y = y;
    t->frame_width = w;
    t->frame_height = h;
    Place(t->frame_window.get(), x, y, w, h);

    if (ShapesSupported && resized && t->is_shaped)
        SetShape(t, w);

    // The frame's new place is in effect at the server before a module hears
    // of it: a module that asks the server after the packet (or after the
    // CommandDone of a Move or Maximize) must find it there. Capture at
    // start-up runs without waiting each time.
    if (!PPosOverride)
        SyncIfPending();

    if (send_configure) {
        XEvent client_event{};
        client_event.type = ConfigureNotify;
        client_event.xconfigure.display = dpy;
        client_event.xconfigure.event = t->client_window;
        client_event.xconfigure.window = t->client_window;
        // The client and its parent's border, as one window with that
        // border: its inside is where the client is.
        client_event.xconfigure.x = client.x - fb;
        client_event.xconfigure.y = client.y - fb;
        client_event.xconfigure.width = client.width;
        client_event.xconfigure.height = client.height;
        client_event.xconfigure.border_width = fb;
        client_event.xconfigure.above = t->frame_window.get();
        client_event.xconfigure.override_redirect = False;
        XSendEvent(dpy, t->client_window, False, StructureNotifyMask, &client_event);
    }
    BroadcastConfig(WindowConfigured, t);
}

Decor DecorOf(const ManagedWindow* t)
{
    return {t->handle_width, t->title_height, t->frame_border};
}

Rect FrameRect(const ManagedWindow* t)
{
    return {t->frame_x, t->frame_y, t->frame_width, t->frame_height};
}

int WindowGravity(const ManagedWindow* t)
{
    return (t->size_hints.flags & PWinGravity) ? t->size_hints.win_gravity : NorthWestGravity;
}

void SetShape(ManagedWindow* t, int w)
{
    if (!ShapesSupported)
        return;
    const Decor d = DecorOf(t);
    const Point at = d.ClientOffset();
    XShapeCombineShape(dpy, t->frame_window.get(), ShapeBounding, at.x, at.y, t->client_window,
                       ShapeBounding, ShapeSet);
    if (t->title_window) {
        XRectangle rect;
        rect.x = static_cast<short>(XPos(d.handle));
        rect.y = static_cast<short>(XPos(t->title_y));
        rect.width = static_cast<unsigned short>(XSize(d.ClientWidth(w) + d.border));
        rect.height = static_cast<unsigned short>(XSize(t->title_height));
        XShapeCombineRectangles(dpy, t->frame_window.get(), ShapeBounding, 0, 0, &rect, 1,
                                ShapeUnion, Unsorted);
    }
}
