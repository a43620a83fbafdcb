// Resizing frames: the Resize command and its drag, the size display, and
// the size constraints from the client's ICCCM size hints.
#include "ops/resize.h"

#include <X11/keysym.h>

#include <algorithm>
#include <climits>
#include <cstdint>
#include <cstdio>
#include <optional>

#include "config/decorations.h"
#include "core/event_queue.h"
#include "core/events.h"
#include "core/input.h"
#include "core/ortz.h"
#include "decor/colormaps.h"
#include "decor/frame.h"
#include "desktop/monitors.h"
#include "desktop/virtual.h"
#include "lib/strutils.h"
#include "lib/xutil.h"
#include "menus/menus.h"
#include "ops/move.h"

int xmotion = 0, ymotion = 0;

// The drag's rectangles (inside the frame's X border): where it began and
// where the outline is now; the pointer's distance from the moving edges;
// the size shown last.
static int origx, origy, origWidth, origHeight;
static int dragx, dragy, dragWidth, dragHeight;
static int XOffset, YOffset;
static int last_width, last_height;

// A multiple of inc not above a (inc 1 leaves a as it is).
static int64_t mult(int64_t a, int64_t inc) { return inc == 1 ? a : (a / inc) * inc; }

void ConstrainSize(const ManagedWindow* tmp_win, int* widthp, int* heightp)
{
    // Wide enough that no sum or product of hints and sizes can overflow,
    // whatever the client put in its hints.
    using i64 = int64_t;
    const XSizeHints& h = tmp_win->size_hints;
    const Decor d = DecorOf(tmp_win);
    // Capture normalises the hints; stay safe if a caller did not.
    const i64 width_inc = h.width_inc > 0 ? h.width_inc : 1;
    const i64 height_inc = h.height_inc > 0 ? h.height_inc : 1;
    const i64 min_width = h.min_width, min_height = h.min_height;
    const i64 max_width = h.max_width, max_height = h.max_height;

    i64 dw = i64{*widthp} - d.ExtraWidth();
    i64 dh = i64{*heightp} - d.ExtraHeight();
    if (dw < min_width)
        dw = min_width;
    if (dh < min_height)
        dh = min_height;
    if (dw > max_width)
        dw = max_width;
    if (dh > max_height)
        dh = max_height;
    dw = ((dw - h.base_width) / width_inc) * width_inc + h.base_width;
    dh = ((dh - h.base_height) / height_inc) * height_inc + h.base_height;

    // Aspect values of 0 or below would divide by zero: such a ratio means nothing.
    const bool aspect = (h.flags & PAspect) && h.min_aspect.x > 0 && h.min_aspect.y > 0 &&
                        h.max_aspect.x > 0 && h.max_aspect.y > 0;
    if (aspect) {
        const i64 minax = h.min_aspect.x, minay = h.min_aspect.y;
        const i64 maxax = h.max_aspect.x, maxay = h.max_aspect.y;
        if (minax * dh > minay * dw) {  // too narrow
            if (xmotion == 0) {
                i64 delta = mult(minax * dh / minay - dw, width_inc);
                if (dw + delta <= max_width)
                    dw += delta;
            }
            if (minax * dh > minay * dw) {
                i64 delta = mult(dh - minay * dw / minax, height_inc);
                if (dh - delta >= min_height) {
                    dh -= delta;
                } else {
                    delta = mult(minax * dh / minay - dw, width_inc);
                    if (dw + delta <= max_width)
                        dw += delta;
                }
            }
        }
        if (maxax * dh < maxay * dw) {  // too wide
            if (ymotion == 0) {
                i64 delta = mult(maxay * dw / maxax - dh, height_inc);
                if (dh + delta <= max_height)
                    dh += delta;
            }
            if (maxax * dh < maxay * dw) {
                i64 delta = mult(dw - maxax * dh / maxay, width_inc);
                if (dw - delta >= min_width) {
                    dw -= delta;
                } else {
                    delta = mult(maxay * dw / maxax - dh, height_inc);
                    if (dh + delta <= max_height)
                        dh += delta;
                }
            }
        }
    }
    // What X can hold: a frame of at most 32767 pixels, a client of at least 1.
    constexpr i64 kLargest = 32767;
    dw = std::clamp<i64>(dw, 1, std::max<i64>(1, kLargest - d.ExtraWidth()));
    dh = std::clamp<i64>(dh, 1, std::max<i64>(1, kLargest - d.ExtraHeight()));
    *widthp = static_cast<int>(std::clamp<i64>(dw + d.ExtraWidth(), 1, kLargest));
    *heightp = static_cast<int>(std::clamp<i64>(dh + d.ExtraHeight(), 1, kLargest));
}

Point SizeInIncrements(const ManagedWindow* t, int frame_w, int frame_h)
{
    const XSizeHints& h = t->size_hints;
    const Decor d = DecorOf(t);
    // Wide, whatever the caller's sizes and the client's hints.
    const long long width_inc = h.width_inc > 0 ? h.width_inc : 1;
    const long long height_inc = h.height_inc > 0 ? h.height_inc : 1;
    const long long w = (int64_t{d.ClientWidth(frame_w)} - h.base_width) / width_inc;
    const long long ht = (int64_t{d.ClientHeight(frame_h)} - h.base_height) / height_inc;
    return {static_cast<int>(std::clamp<long long>(w, INT_MIN, INT_MAX)),
            static_cast<int>(std::clamp<long long>(ht, INT_MIN, INT_MAX))};
}

void DisplaySize(const ManagedWindow* tmp_win, int width, int height, bool first)
{
    if (width == last_width && height == last_height && !first)
        return;
    last_width = width;
    last_height = height;
    const Point steps = SizeInIncrements(tmp_win, width, height);
    char text[64];
    snprintf(text, sizeof text, " %4d x %-4d ", steps.x, steps.y);
    // The window is as wide as 13 characters of the widest digits.
    text[13] = '\0';
    DrawSizeWindowText(text, first);
}

// The outline of a resize runs along the middle of the handles.
static void DrawResizeOutline(const ManagedWindow* t)
{
    const int fb = t->frame_border, hl = t->handle_width;
    MoveOutline(dragx - fb + hl / 2, dragy - fb + hl / 2, dragWidth + 2 * fb - hl,
                dragHeight + 2 * fb - hl);
}

// After choosing an edge: the pointer's distance from the edges that move.
static void EdgeOffsets(int x, int y)
{
    XOffset = x - dragx;
    YOffset = y - dragy;
    if (ymotion < 0)
        YOffset = dragHeight - YOffset;
    if (xmotion < 0)
        XOffset = dragWidth - XOffset;
}

void DoResize(int x, int y, ManagedWindow* tmp_win)
{
    const int ox = origx, oy = origy, ow = origWidth, oh = origHeight;
    if (xmotion == 0 && ymotion == 0) {
        // The edge or corner the pointer leaves the starting rectangle by;
        // within a quarter of a side from a corner, that corner.
        if (y > oy && y < oy + oh - 1) {
            if (x <= ox || x >= ox + ow - 1) {
                xmotion = x <= ox ? 1 : -1;
                const int q = oh / 4;
                if (y <= oy + q)
                    ymotion = 1;
                else if (y >= oy + oh - q - 1)
                    ymotion = -1;
            }
        } else {
            ymotion = y <= oy ? 1 : -1;
            const int q = ow / 4;
            if (x <= ox + q)
                xmotion = 1;
            else if (x >= ox + ow - q - 1)
                xmotion = -1;
        }
        if (xmotion || ymotion)
            EdgeOffsets(x, y);
    }

    bool changed = false;
    if (ymotion == 1 && y < oy + oh - 1) {
        dragy = y - YOffset;
        dragHeight = oy + oh - y + YOffset;
        changed = true;
    } else if (ymotion == -1 && y > oy) {
        dragy = oy;
        dragHeight = y - oy + 1 + YOffset;
        changed = true;
    }
    if (xmotion == 1 && x < ox + ow - 1) {
        dragx = x - XOffset;
        dragWidth = ox + ow - x + XOffset;
        changed = true;
    } else if (xmotion == -1 && x > ox) {
        dragx = ox;
        dragWidth = x - ox + 1 + XOffset;
        changed = true;
    }
    if (changed) {
        ConstrainSize(tmp_win, &dragWidth, &dragHeight);
        // The opposite edge stays put whatever the rounding did.
        if (xmotion == 1)
            dragx = ox + ow - dragWidth;
        if (ymotion == 1)
            dragy = oy + oh - dragHeight;
        DrawResizeOutline(tmp_win);
    }
    DisplaySize(tmp_win, dragWidth, dragHeight, false);
}

// The edges a press on a side or corner handle moves.
static void EdgesFromHandle(const ManagedWindow* t, Window pressed)
{
    static constexpr int sides[4][2] = {{0, 1}, {-1, 0}, {0, -1}, {1, 0}};
    static constexpr int corners[4][2] = {{1, 1}, {-1, 1}, {1, -1}, {-1, -1}};
    for (int i = 0; i < 4; ++i) {
        if (pressed == t->side_windows[i]) {
            xmotion = sides[i][0];
            ymotion = sides[i][1];
        }
        if (pressed == t->corner_windows[i]) {
            xmotion = corners[i][0];
            ymotion = corners[i][1];
        }
    }
}

// The root position of the event that started a command; the pointer's
// when there is none (a module's command).
static void EventRootPosition(const XEvent* e, int& x, int& y)
{
    if (e && (e->type == ButtonPress || e->type == ButtonRelease)) {
        x = e->xbutton.x_root;
        y = e->xbutton.y_root;
        return;
    }
    if (e && (e->type == KeyPress || e->type == KeyRelease)) {
        x = e->xkey.x_root;
        y = e->xkey.y_root;
        return;
    }
    if (e && e->type == MotionNotify) {
        x = e->xmotion.x_root;
        y = e->xmotion.y_root;
        return;
    }
    Window root, child;
    int wx, wy;
    unsigned int mask;
    XQueryPointer(dpy, Scr.Root, &root, &child, &x, &y, &wx, &wy, &mask);
}

static bool MotionQueued()
{
    auto any = [](Display*, XEvent* queued, XPointer arg) -> Bool {
        if (queued->type == MotionNotify)
            *reinterpret_cast<bool*>(arg) = true;
        return False;
    };
    bool found = false;
    XEvent unused;
    QueueCheckIfEvent(&unused, any, reinterpret_cast<XPointer>(&found));
    return found;
}

// The drag itself; true when it ended with a release (not aborted).
static bool ResizeLoop(ManagedWindow* t)
{
    constexpr long wait_mask = KeyPressMask | ButtonPressMask | ButtonReleaseMask |
                               PointerMotionMask | ButtonMotionMask | ExposureMask;
    for (;;) {
        XEvent ev;
        // A shutdown aborts, as Escape does; so does the window's going
        // away, left to the main loop to release.
        if (!MaskEventOrShutdown(wait_mask, &ev, t))
            return false;
        StashEventTime(&ev);
        // Catch up with the pointer once the edges are chosen; before that
        // every motion counts, as the first one out of the window chooses
        // them and the point they move from.
        if (ev.type == MotionNotify && (xmotion || ymotion))
            while (TakeQueuedMotion(&ev)) {
            }
        if (ev.type == KeyPress)
            Keyboard_shortcuts(&ev, ButtonRelease);
        switch (ev.type) {
        case ButtonPress: XAllowEvents(dpy, ReplayPointer, CurrentTime); break;
        case KeyPress:
            if (XLookupKeysym(&ev.xkey, 0) == XK_Escape)
                return false;
            break;
        case ButtonRelease: return true;
        case MotionNotify: {
            // A page change carries the rectangles along with the desktop.
            int px = ev.xmotion.x_root, py = ev.xmotion.y_root, dx = 0, dy = 0;
            HandlePaging(Scr.EdgeScrollX, Scr.EdgeScrollY, &px, &py, &dx, &dy, false);
            origx -= dx;
            origy -= dy;
            dragx -= dx;
            dragy -= dy;
            DoResize(px, py, t);
            break;
        }
        default:
            MoveOutline(0, 0, 0, 0);
            Event = ev;
            DispatchEvent();
            DrawResizeOutline(t);
            break;
        }
    }
}

void resize_window(XEvent* eventp, Window w, ManagedWindow* tmp_win, int context,
                   const char* action, int*)
{
    if (DeferExecution(eventp, w, tmp_win, context, MOVE, ButtonPress) || !tmp_win)
        return;
    if (!check_allowed_function2(F_RESIZE, tmp_win)) {
        RingBell();
        return;
    }
    int val1 = 0, val2 = 0, unit1 = 0, unit2 = 0;
    const int n = GetTwoArguments(action ? action : "", &val1, &val2, &unit1, &unit2);
    tmp_win->flags &= ~IS_MAXIMIZED;
    if (tmp_win->flags & IS_ICONIFIED)
        return;

    const int hl = tmp_win->handle_width, fb = tmp_win->frame_border;
    if (Scr.DrawGC)
        XSetLineAttributes(dpy, Scr.DrawGC, static_cast<unsigned>(std::max(hl - 1, 0)), LineSolid,
                           CapButt, JoinMiter);

    if (n == 2) {
        const Decor d = DecorOf(tmp_win);
        int width = ClampSize(ArgPixels(val1, unit1) + d.ExtraWidth());
        int height = ClampSize(ArgPixels(val2, unit2) + d.ExtraHeight());
        ConstrainSize(tmp_win, &width, &height);
        SetupFrame(tmp_win, tmp_win->frame_x, tmp_win->frame_y, width, height, false);
        return;
    }

    InstallRootColormap();
    if (menuFromFrameOrWindowOrTitlebar)
        XFlush(dpy);
    if (!GrabEm(MOVE)) {
        RingBell();
        UninstallRootColormap();
        return;
    }
    std::optional<ServerGrab> grab(std::in_place);
    // Paging at the edges during the drag never wraps around.
    const uint32_t wrap = Scr.flags & (EdgeWrapX | EdgeWrapY);
    Scr.flags &= ~(EdgeWrapX | EdgeWrapY);

    Window root;
    int gx = tmp_win->frame_x, gy = tmp_win->frame_y;
    unsigned int gw = static_cast<unsigned>(tmp_win->frame_width),
                 gh = static_cast<unsigned>(tmp_win->frame_height), bw, depth;
    XGetGeometry(dpy, tmp_win->frame_window.get(), &root, &gx, &gy, &gw, &gh, &bw, &depth);
    int ex, ey;
    EventRootPosition(eventp, ex, ey);
    XOffset = ex - gx;
    YOffset = ey - gy;
    origx = dragx = gx + fb;
    origy = dragy = gy + fb;
    origWidth = dragWidth = static_cast<int>(gw);
    origHeight = dragHeight = static_cast<int>(gh);
    xmotion = ymotion = 0;
    last_width = last_height = 0;

    CentreSizeWindow(MonitorOfRect(origx, origy, origWidth, origHeight));
    XMapRaised(dpy, Scr.SizeWindow);
    DisplaySize(tmp_win, origWidth, origHeight, true);
    if (PressedW != None && PressedW != Scr.Root)
        EdgesFromHandle(tmp_win, PressedW);
    if (ymotion < 0)
        YOffset = dragHeight - YOffset;
    if (xmotion < 0)
        XOffset = dragWidth - XOffset;
    DrawResizeOutline(tmp_win);

    // Until the pointer grab held, its motions went to the pressed
    // decoration, which does not ask for them: catch up with them. Motions
    // queued since the grab are older than that query, so they go first and
    // the query is only needed without them: the edges of a drag from the
    // title are those of the first motion out of the window.
    int px = ex, py = ey;
    const bool lost = DragReleaseLost(eventp, &px, &py);
    // The press's own position is no step of the drag.
    if (!lost && (px != ex || py != ey) && !MotionQueued())
        DoResize(px, py, tmp_win);
    const bool finished = !lost && ResizeLoop(tmp_win);

    MoveOutline(0, 0, 0, 0);
    XUnmapWindow(dpy, Scr.SizeWindow);
    if (finished) {
        ConstrainSize(tmp_win, &dragWidth, &dragHeight);
        SetupFrame(tmp_win, dragx - fb, dragy - fb, dragWidth, dragHeight, false);
    }
    UninstallRootColormap();
    grab.reset();
    UngrabEm();
    xmotion = ymotion = 0;
    Scr.flags |= wrap;
}
