// Interactive move: the Move command, the drag loop shared with manual
// placement, the XOR outline and the position window, and the keyboard
// steering of the pointer shared by the modal loops.
#include "ops/move.h"

#include <X11/keysym.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <optional>

#include "core/event_queue.h"
#include "core/events.h"
#include "core/lifecycle.h"
#include "core/ortz.h"
#include "decor/borders.h"
#include "decor/colormaps.h"
#include "decor/frame.h"
#include "desktop/monitors.h"
#include "desktop/virtual.h"
#include "lib/strutils.h"
#include "lib/xutil.h"
#include "menus/menus.h"
#include "modules/module.h"

// The rectangle on screen now; all zero when no outline is drawn.
static int lastx = 0, lasty = 0, lastWidth = 0, lastHeight = 0;

void MoveOutline(int x, int y, int width, int height)
{
    if (x == lastx && y == lasty && width == lastWidth && height == lastHeight)
        return;
    // Without an XORValue there is nothing to draw with.
    GC gc = Scr.DrawGC;
    // Drawing the same rectangle again with xor takes it off the screen.
    if (gc && (lastWidth || lastHeight))
        XDrawRectangle(dpy, Scr.Root, gc, lastx, lasty, static_cast<unsigned>(lastWidth),
                       static_cast<unsigned>(lastHeight));
    lastx = x;
    lasty = y;
    lastWidth = width;
    lastHeight = height;
    if (gc && (width || height))
        XDrawRectangle(dpy, Scr.Root, gc, x, y, static_cast<unsigned>(width),
                       static_cast<unsigned>(height));
}

void CentreSizeWindow(const Monitor& m)
{
    if (Scr.SizeWindow == None)
        return;
    const int w = Scr.SizeStringWidth + 10, h = Scr.StdFont.height + 6;
    XMoveWindow(dpy, Scr.SizeWindow, m.x + m.width / 2 - w / 2, m.y + m.height / 2 - h / 2);
}

void DrawSizeWindowText(const char* text, bool first)
{
    if (Scr.SizeWindow == None || !Scr.StdFont.Loaded())
        return;
    if (first) {
        XClearWindow(dpy, Scr.SizeWindow);
        if (Scr.d_depth >= 2)
            RelieveWindow(&Scr.OrtzRoot, Scr.SizeWindow, 0, 0, Scr.SizeStringWidth + 10,
                          Scr.StdFont.height + 6, Scr.LightEdgeGC, Scr.DarkEdgeGC, 15);
    } else {
        XClearArea(dpy, Scr.SizeWindow, 5, 3, static_cast<unsigned>(Scr.SizeStringWidth),
                   static_cast<unsigned>(Scr.StdFont.height), False);
    }
    const int text_width = Scr.StdFont.TextWidth(text);
    Scr.StdFont.Draw(Scr.SizeWindow, Scr.StandardGC, (Scr.SizeStringWidth - (text_width - 10)) / 2,
                     Scr.StdFont.y + 3, text);
}

void DisplayPosition(const ManagedWindow*, int x, int y, bool first)
{
    char text[64];
    snprintf(text, sizeof text, " %+-4d %+-4d ", x, y);
    DrawSizeWindowText(text, first);
}

// Keeps a window that is pushed less than MoveResistance past a screen edge
// flush with that edge.
static void SnapToEdges(const ManagedWindow* t, int& xl, int& yt, int width, int height)
{
    const int W = Scr.MyDisplayWidth, H = Scr.MyDisplayHeight, R = Scr.MoveResistance;
    if (xl + width >= W && xl + width < W + R)
        xl = W - width - t->frame_border;
    if (xl <= 0 && xl > -R)
        xl = 0;
    if (yt + height >= H && yt + height < H + R)
        yt = H - height - t->frame_border;
    if (yt <= 0 && yt > -R)
        yt = 0;
}

// Where an icon's label goes: centred under its picture.
static int IconLabelX(const ManagedWindow* t, int x)
{
    return x - (t->icon_label_width - t->icon_picture_width) / 2;
}

// See HACKING.md, 'Rules of the speed-ups'.
bool TakeQueuedMotion(XEvent* e)
{
    auto first = [](Display*, XEvent* queued, XPointer arg) -> Bool {
        bool& blocked = *reinterpret_cast<bool*>(arg);
        if (queued->type == KeyPress || queued->type == ButtonPress ||
            queued->type == ButtonRelease)
            blocked = true;
        return !blocked && queued->type == MotionNotify;
    };
    bool blocked = false;
    if (!QueueCheckIfEvent(e, first, reinterpret_cast<XPointer>(&blocked)))
        return false;
    StashEventTime(e);
    return true;
}

bool DragReleaseLost(const XEvent* eventp, int* x, int* y)
{
    if (!eventp || eventp->type != ButtonPress)
        return false;
    constexpr unsigned int buttons = Button1Mask | Button2Mask | Button3Mask | Button4Mask |
                                     Button5Mask;
    Window root, child;
    int wx, wy;
    unsigned int mask = 0;
    XQueryPointer(dpy, Scr.Root, &root, &child, x, y, &wx, &wy, &mask);
    if (mask & buttons)
        return false;
    // A release the server handled before the query is in the queue by now;
    // it stays there to end the drag.
    struct Found {
        bool any = false;
        XEvent release;
    } found;
    auto first_release = [](Display*, XEvent* queued, XPointer arg) -> Bool {
        Found& f = *reinterpret_cast<Found*>(arg);
        if (queued->type == ButtonRelease && !f.any) {
            f.any = true;
            f.release = *queued;
        }
        return False;
    };
    XEvent unused;
    QueueCheckIfEvent(&unused, first_release, reinterpret_cast<XPointer>(&found));
    if (!found.any)
        return true;
    *x = found.release.xbutton.x_root;
    *y = found.release.xbutton.y_root;
    return false;
}

void moveLoop(ManagedWindow* t, int XOffset, int YOffset, int Width, int Height, int* FinalX,
              int* FinalY, bool opaque, bool outline_first)
{
    const bool iconified = t->flags & IS_ICONIFIED;
    // Escape gives back where the drag began (an opaque drag moves the
    // windows but not the record's frame position).
    const int start_x = iconified ? t->icon_x : t->frame_x;
    const int start_y = iconified ? t->icon_y : t->frame_y;

    Window root, child;
    int px, py, wx, wy;
    unsigned int mask;
    XQueryPointer(dpy, Scr.Root, &root, &child, &px, &py, &wx, &wy, &mask);
    int xl = px + XOffset, yt = py + YOffset;
    if (outline_first)
        MoveOutline(xl, yt, Width, Height);
    DisplayPosition(t, xl + Scr.Vx, yt + Scr.Vy, true);

    constexpr long wait_mask = KeyPressMask | ButtonPressMask | ButtonReleaseMask |
                               PointerMotionMask | ButtonMotionMask | ExposureMask;
    bool finished = false;
    while (!finished) {
        XEvent ev;
        if (!MaskEventOrShutdown(wait_mask, &ev, t)) {
            // A shutdown takes the drag back, as Escape does; so does the
            // window's going away, left to the main loop to release.
            if (!opaque)
                MoveOutline(0, 0, 0, 0);
            *FinalX = start_x;
            *FinalY = start_y;
            return;
        }
        StashEventTime(&ev);
        // Only the latest of a burst of motion matters.
        if (ev.type == MotionNotify)
            while (TakeQueuedMotion(&ev)) {
            }
        if (ev.type == KeyPress)
            Keyboard_shortcuts(&ev, ButtonRelease);

        switch (ev.type) {
        case KeyPress:
            if (XLookupKeysym(&ev.xkey, 0) == XK_Escape) {
                if (!opaque)
                    MoveOutline(0, 0, 0, 0);
                *FinalX = start_x;
                *FinalY = start_y;
                finished = true;
            }
            break;
        case ButtonPress:
            XAllowEvents(dpy, ReplayPointer, CurrentTime);
            // Shift and button 1 ends a placement and goes on resizing.
            if (ev.xbutton.button != 1 || !(ev.xbutton.state & ShiftMask))
                break;
            NeedToResizeToo = true;
            [[fallthrough]];
        case ButtonRelease:
            if (!opaque)
                MoveOutline(0, 0, 0, 0);
            xl = ev.xbutton.x_root + XOffset;
            yt = ev.xbutton.y_root + YOffset;
            SnapToEdges(t, xl, yt, Width, Height);
            *FinalX = xl;
            *FinalY = yt;
            finished = true;
            break;
        case MotionNotify: {
            // At a screen edge the desktop may page by a whole screen; the
            // pointer then comes back from the opposite edge.
            int rx = ev.xmotion.x_root, ry = ev.xmotion.y_root, dx = 0, dy = 0;
            HandlePaging(Scr.MyDisplayWidth, Scr.MyDisplayHeight, &rx, &ry, &dx, &dy, false);
            xl = rx + XOffset;
            yt = ry + YOffset;
            SnapToEdges(t, xl, yt, Width, Height);
            if (!opaque) {
                MoveOutline(xl, yt, Width, Height);
            } else if (iconified) {
                t->icon_x = xl;
                t->icon_label_x = IconLabelX(t, xl);
                t->icon_y = yt;
                if (t->icon_pixmap_window != None)
                    XMoveWindow(dpy, t->icon_pixmap_window, t->icon_x, yt);
                else if (t->icon_window != None)
                    XMoveWindow(dpy, t->icon_window, t->icon_label_x, yt + t->icon_picture_height);
            } else {
                XMoveWindow(dpy, t->frame_window.get(), XPos(xl), XPos(yt));
            }
            DisplayPosition(t, xl + Scr.Vx, yt + Scr.Vy, false);
            break;
        }
        default:
            // Exposures: let the windows repaint without the outline on them.
            if (!opaque)
                MoveOutline(0, 0, 0, 0);
            Event = ev;
            DispatchEvent();
            if (!opaque)
                MoveOutline(xl, yt, Width, Height);
            break;
        }
    }
}

void InteractiveMove(Window target, ManagedWindow* t, int* FinalX, int* FinalY, XEvent* eventp)
{
    InstallRootColormap();
    // A menu opened on the window goes away before the drag starts.
    if (menuFromFrameOrWindowOrTitlebar)
        XFlush(dpy);

    Window root, child;
    int start_x, start_y, wx, wy;
    unsigned int mask;
    if (eventp && (eventp->type == ButtonPress || eventp->type == ButtonRelease)) {
        start_x = eventp->xbutton.x_root;
        start_y = eventp->xbutton.y_root;
    } else if (eventp && (eventp->type == KeyPress || eventp->type == KeyRelease)) {
        start_x = eventp->xkey.x_root;
        start_y = eventp->xkey.y_root;
    } else if (eventp && eventp->type == MotionNotify) {
        start_x = eventp->xmotion.x_root;
        start_y = eventp->xmotion.y_root;
    } else {
        // A module's command has no event: the drag starts where the pointer is.
        XQueryPointer(dpy, Scr.Root, &root, &child, &start_x, &start_y, &wx, &wy, &mask);
    }

    if (!GrabEm(MOVE)) {
        RingBell();
        UninstallRootColormap();
        return;
    }

    int x, y;
    unsigned int width, height, bw, depth;
    if (!XGetGeometry(dpy, target, &root, &x, &y, &width, &height, &bw, &depth)) {
        UninstallRootColormap();
        UngrabEm();
        return;
    }
    const long area = static_cast<long>(width) * height;
    const long screen = static_cast<long>(Scr.MyDisplayWidth) * Scr.MyDisplayHeight;
    const bool opaque = area < Scr.OpaqueSize * screen / 100;
    const bool iconified = t->flags & IS_ICONIFIED;
    std::optional<ServerGrab> grab;
    if (!opaque) {
        grab.emplace();
        if (iconified)
            XUnmapWindow(dpy, target);
    }
    const int w = static_cast<int>(width + bw), h = static_cast<int>(height + bw);

    CentreSizeWindow(MonitorOfRect(x, y, w, h));
    XMapRaised(dpy, Scr.SizeWindow);
    // A drag no release can end leaves the window where it is.
    int px = start_x, py = start_y;
    if (!DragReleaseLost(eventp, &px, &py))
        moveLoop(t, x - start_x, y - start_y, w, h, FinalX, FinalY, opaque, false);
    XUnmapWindow(dpy, Scr.SizeWindow);
    UninstallRootColormap();
    if (!opaque && iconified)
        XMapWindow(dpy, target);
    grab.reset();
    UngrabEm();
}

// Puts an icon at (x, y) for good: its label centred below its picture.
static void MoveIconTo(ManagedWindow* t, int x, int y)
{
    t->flags |= IS_ICON_MOVED;
    t->icon_x = x;
    t->icon_label_x = IconLabelX(t, x);
    t->icon_y = y;
    Broadcast(IconMoved,
              {t->client_window, t->frame_window.get(), static_cast<unsigned long>(RecordId(t)),
               static_cast<unsigned long>(t->icon_x), static_cast<unsigned long>(t->icon_y),
               static_cast<unsigned long>(t->icon_label_width),
               static_cast<unsigned long>(t->icon_label_height + t->icon_picture_height)});
    if (t->icon_window != None)
        XMoveWindow(dpy, t->icon_window, t->icon_label_x, y + t->icon_picture_height);
    if (t->icon_pixmap_window != None) {
        if (t->icon_window != None)
            XMapWindow(dpy, t->icon_window);
        XMoveWindow(dpy, t->icon_pixmap_window, t->icon_x, y);
        XMapWindow(dpy, t->icon_pixmap_window);
    }
}

void move_window(XEvent* eventp, Window w, ManagedWindow* tmp_win, int context, const char* action,
                 int*)
{
    int val1 = 0, val2 = 0, unit1 = 0, unit2 = 0;
    const int n = GetTwoArguments(action ? action : "", &val1, &val2, &unit1, &unit2);
    if (DeferExecution(eventp, w, tmp_win, context, MOVE, ButtonPress) || !tmp_win)
        return;

    if (Scr.DrawGC)
        XSetLineAttributes(dpy, Scr.DrawGC,
                           static_cast<unsigned>(std::max(tmp_win->handle_width - 1, 0)),
                           LineSolid, CapButt, JoinMiter);

    const bool iconified = tmp_win->flags & IS_ICONIFIED;
    Window target = tmp_win->frame_window.get();
    if (iconified) {
        target = tmp_win->icon_pixmap_window != None ? tmp_win->icon_pixmap_window
                                                     : tmp_win->icon_window;
        if (target == None)
            return;
        // The label stays hidden while its picture moves.
        if (tmp_win->icon_pixmap_window != None && tmp_win->icon_window != None)
            XUnmapWindow(dpy, tmp_win->icon_window);
    }

    int x = iconified ? tmp_win->icon_x : tmp_win->frame_x;
    int y = iconified ? tmp_win->icon_y : tmp_win->frame_y;
    if (n == 2) {
        x = ClampCoord(ArgPixels(val1, unit1));
        y = ClampCoord(ArgPixels(val2, unit2));
    } else {
        InteractiveMove(target, tmp_win, &x, &y, eventp);
        // A window that went during the drag is released as it is.
        if (ReleaseQueued(tmp_win))
            return;
    }

    if (iconified)
        MoveIconTo(tmp_win, x, y);
    else
        SetupFrame(tmp_win, x, y, tmp_win->frame_width, tmp_win->frame_height, false);
}

void Keyboard_shortcuts(XEvent* ev, int finish_type)
{
    int step = Scr.EntryHeight;
    if (ev->xkey.state & ControlMask)
        step = 1;
    if (ev->xkey.state & ShiftMask)
        step = 100;

    int dx = 0, dy = 0;
    switch (XLookupKeysym(&ev->xkey, 0)) {
    case XK_Up:
    case XK_k:
    case XK_p: dy = -step; break;
    case XK_Down:
    case XK_j:
    case XK_n: dy = step; break;
    case XK_Left:
    case XK_h:
    case XK_b: dx = -step; break;
    case XK_Right:
    case XK_l:
    case XK_f: dx = step; break;
    case XK_Return:
    case XK_space: ev->type = finish_type; break;
    case XK_Escape:
        ev->type = KeyPress;
        ev->xkey.keycode = XKeysymToKeycode(dpy, XK_Escape);
        break;
    default: break;
    }

    Window root, child;
    int x_root, y_root, x, y;
    unsigned int mask;
    XQueryPointer(dpy, Scr.Root, &root, &child, &x_root, &y_root, &x, &y, &mask);
    ev->xany.window = child;
    if (dx == 0 && dy == 0)
        return;
    XWarpPointer(dpy, None, Scr.Root, 0, 0, 0, 0, x_root + dx, y_root + dy);
    ev->type = MotionNotify;
    ev->xmotion.x = x + dx;
    ev->xmotion.y = y + dy;
    ev->xmotion.x_root = x_root + dx;
    ev->xmotion.y_root = y_root + dy;
}
