// Frame layout: SetupFrame is the one routine that gives a managed window a
// new position or size; SetShape keeps a shaped client's frame in step; the
// gravity helpers turn a client's own idea of its place into a frame's.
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

    const int th = t->title_height;
    t->client_width() = w - 2 * hl;
    t->client_height() = h - th - 2 * hl;
    XResizeWindow(dpy, t->client_window, XSize(t->client_width()), XSize(t->client_height()));
    Place(t->client_parent, hl - fb, hl + th - fb, t->client_width(), t->client_height());

    t->frame_x = x;
    t->frame_y = y;
    t->frame_width = w;
    t->frame_height = h;
    Place(t->frame_window.get(), x, y, w, h);

    if (ShapesSupported && resized && t->is_shaped)
        SetShape(t, w);

    // No wait for the server before the ConfigureNotify and the packet: the
    // server carries the synthetic event out after the changes above, and
    // nothing here needs an answer.

    if (send_configure) {
        XEvent client_event{};
        client_event.type = ConfigureNotify;
        client_event.xconfigure.display = dpy;
        client_event.xconfigure.event = t->client_window;
        client_event.xconfigure.window = t->client_window;
        client_event.xconfigure.x = x + hl;
        client_event.xconfigure.y = y + th + hl;
        client_event.xconfigure.width = w - 2 * hl;
        client_event.xconfigure.height = h - 2 * hl - th;
        client_event.xconfigure.border_width = fb;
        client_event.xconfigure.above = t->frame_window.get();
        client_event.xconfigure.override_redirect = False;
        XSendEvent(dpy, t->client_window, False, StructureNotifyMask, &client_event);
    }
    BroadcastConfig(WindowConfigured, t);
}

namespace {

// Where a gravity anchors each axis: -1 the left (top) edge, 0 the middle,
// 1 the right (bottom) edge; Static anchors the client area instead.
struct Anchor {
    int x, y;
    bool client_area;
};

Anchor AnchorOf(int gravity)
{
    static constexpr Anchor table[] = {
        {-1, -1, false},  // Forget means nothing for a window: the default
        {-1, -1, false},  // NorthWest
        {0, -1, false},   // North
        {1, -1, false},   // NorthEast
        {-1, 0, false},   // West
        {0, 0, false},    // Center
        {1, 0, false},    // East
        {-1, 1, false},   // SouthWest
        {0, 1, false},    // South
        {1, 1, false},    // SouthEast
        {0, 0, true},     // Static
    };
    if (gravity < 0 || gravity > StaticGravity)
        gravity = NorthWestGravity;
    return table[gravity];
}

// How far the anchored point lies from the start of a span of size s. The
// same rounding both ways keeps a point where it was through any number of
// size changes.
int Along(int anchor, int s) { return anchor < 0 ? 0 : anchor == 0 ? s / 2 : s; }

// The client area's offset from the frame's outer corner.
int InnerX(const ManagedWindow* t) { return t->frame_border + t->handle_width; }
int InnerY(const ManagedWindow* t) { return InnerX(t) + t->title_height; }

}  // namespace

int WindowGravity(const ManagedWindow* t)
{
    return (t->size_hints.flags & PWinGravity) ? t->size_hints.win_gravity : NorthWestGravity;
}

GravityPoint ClientReference(const ManagedWindow*, int gravity, int x, int y, int w, int h, int bw)
{
    const Anchor a = AnchorOf(gravity);
    if (a.client_area)
        return {x + bw, y + bw};
    return {x + Along(a.x, w + 2 * bw), y + Along(a.y, h + 2 * bw)};
}

GravityPoint FrameReference(const ManagedWindow* t, int gravity, int frame_x, int frame_y,
                            int frame_w, int frame_h)
{
    const Anchor a = AnchorOf(gravity);
    if (a.client_area)
        return {frame_x + InnerX(t), frame_y + InnerY(t)};
    const int fb2 = 2 * t->frame_border;
    return {frame_x + Along(a.x, frame_w + fb2), frame_y + Along(a.y, frame_h + fb2)};
}

void FrameAtReference(const ManagedWindow* t, int gravity, GravityPoint r, int frame_w,
                      int frame_h, int* frame_x, int* frame_y)
{
    const Anchor a = AnchorOf(gravity);
    if (a.client_area) {
        *frame_x = r.x - InnerX(t);
        *frame_y = r.y - InnerY(t);
        return;
    }
    const int fb2 = 2 * t->frame_border;
    *frame_x = r.x - Along(a.x, frame_w + fb2);
    *frame_y = r.y - Along(a.y, frame_h + fb2);
}

void ClientAtReference(const ManagedWindow*, int gravity, GravityPoint r, int w, int h, int bw,
                       int* x, int* y)
{
    const Anchor a = AnchorOf(gravity);
    if (a.client_area) {
        *x = r.x - bw;
        *y = r.y - bw;
        return;
    }
    *x = r.x - Along(a.x, w + 2 * bw);
    *y = r.y - Along(a.y, h + 2 * bw);
}

void SetShape(ManagedWindow* t, int w)
{
    if (!ShapesSupported)
        return;
    const int hl = t->handle_width;
    XShapeCombineShape(dpy, t->frame_window.get(), ShapeBounding, hl, t->title_height + hl,
                       t->client_window, ShapeBounding, ShapeSet);
    if (t->title_window) {
        XRectangle rect;
        rect.x = static_cast<short>(XPos(hl));
        rect.y = static_cast<short>(XPos(t->title_y));
        rect.width = static_cast<unsigned short>(XSize(w - 2 * hl + t->frame_border));
        rect.height = static_cast<unsigned short>(XSize(t->title_height));
        XShapeCombineRectangles(dpy, t->frame_window.get(), ShapeBounding, 0, 0, &rect, 1,
                                ShapeUnion, Unsorted);
    }
}
