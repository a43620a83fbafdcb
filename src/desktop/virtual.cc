// Desks, pages and the viewport, and paging at the screen edges. Frame
// positions are kept relative to the viewport, so a viewport move shifts
// every window that is not sticky; a desk change unmaps the frames of the
// old desk and maps those of the new one.
#include "desktop/virtual.h"

#include <cstdio>
#include <cstdlib>
#include <optional>

#include "core/event_queue.h"
#include "core/events.h"
#include "core/ortz.h"
#include "decor/frame.h"
#include "lib/msg.h"
#include "lib/sleep.h"
#include "lib/strutils.h"
#include "modules/module.h"
#include "ops/focus.h"
#include "ops/icons.h"
#include "ops/move.h"

namespace {

unsigned long U(int v) { return static_cast<unsigned long>(v); }

void BroadcastPage()
{
    Broadcast(PageChanged, {U(Scr.Vx), U(Scr.Vy), U(Scr.CurrentDesk), U(Scr.VxMax), U(Scr.VyMax)});
}

// Icons that stay on the screen are placed again once the desktop has
// moved under them, so that they do not lie on one another.
void ReplaceScreenIcons()
{
    for (ManagedWindow* t = Scr.OrtzRoot.next; t; t = t->next)
        if ((t->flags & IS_ICONIFIED) && (t->flags & (IS_STICKY | HAS_STICKY_ICON)) &&
            !(t->flags & (IS_ICON_MOVED | ICON_NOT_SHOWN)) && t->desk == Scr.CurrentDesk)
            AutoPlace(t);
}

// Moves a window's icon with the desktop, unless it stays on the screen.
void ShiftIcon(ManagedWindow* t, int dx, int dy)
{
    if (t->flags & HAS_STICKY_ICON)
        return;
    t->icon_x += dx;
    t->icon_label_x += dx;
    t->icon_y += dy;
    if (t->icon_pixmap_window)
        XMoveWindow(dpy, t->icon_pixmap_window, XPos(t->icon_x), XPos(t->icon_y));
    // The label sits under the picture at its own x: a focused label is
    // wider than the picture and centred under it.
    if (t->icon_window)
        XMoveWindow(dpy, t->icon_window, XPos(t->icon_label_x),
                    XPos(t->icon_y + t->icon_picture_height));
    if (!(t->flags & ICON_NOT_SHOWN))
        Broadcast(IconMoved, {t->client_window, t->frame_window.get(), RecordId(t), U(t->icon_x),
                              U(t->icon_y), U(t->icon_label_width),
                              U(t->icon_label_height + t->icon_picture_height)});
}

// Pointer motion queued before the move describes the old view.
void DiscardMotion()
{
    XEvent ev;
    while (QueueCheckMaskEvent(PointerMotionMask | ButtonMotionMask, &ev))
        StashEventTime(&ev);
}

bool HasFocus(const ManagedWindow* t) { return Scr.Focus == t; }

PanFrame* const kPanFrames[] = {&Scr.PanFrameTop, &Scr.PanFrameLeft, &Scr.PanFrameRight,
                                &Scr.PanFrameBottom};

void ShowPanFrame(PanFrame& pf, bool show)
{
    if (pf.win == None || pf.isMapped == show)
        return;
    if (show)
        XMapRaised(dpy, pf.win);
    else
        XUnmapWindow(dpy, pf.win);
    pf.isMapped = show;
}

// One axis of checkPanFrames: the frame before the first page and the one
// after the last.
void CheckAxis(PanFrame& low, PanFrame& high, int pos, int max, bool wrap)
{
    if (pos == 0 && !wrap)
        ShowPanFrame(low, false);
    else if (pos > 0)
        ShowPanFrame(low, true);
    if (pos == max && !wrap)
        ShowPanFrame(high, false);
    else if (pos < max)
        ShowPanFrame(high, true);
}

// A Scroll amount above 99999 in magnitude asks for wrapping; the amount is
// then given in thousandths.
bool TakeWrap(int& value)
{
    if (value > 99999 || value < -99999) {
        value /= 1000;
        return true;
    }
    return false;
}

// Past the end of one axis, Scroll goes on at the start of the next line
// of pages along the other axis (and from the very last page to the first);
// before the start, at the end of the previous line.
void WrapAxis(int& along, int along_max, int& across, int across_max, int line)
{
    if (along > along_max) {
        along = 0;
        across += line;
        if (across > across_max)
            across = 0;
    }
    if (along < 0) {
        along = along_max;
        across -= line;
        if (across < 0)
            across = across_max;
    }
}

}  // namespace

bool IsPinned(const ManagedWindow* t)
{
    return (t->flags & IS_STICKY) || ((t->flags & IS_ICONIFIED) && (t->flags & HAS_STICKY_ICON)) ||
           (t->flags & ICON_NOT_SHOWN);
}

void MoveViewport(int new_x, int new_y, bool grab_server)
{
    std::optional<ServerGrab> grab;
    if (grab_server)
        grab.emplace();

    if (new_x > Scr.VxMax)
        new_x = Scr.VxMax;
    if (new_y > Scr.VyMax)
        new_y = Scr.VyMax;
    if (new_x < 0)
        new_x = 0;
    if (new_y < 0)
        new_y = 0;

    int dx = Scr.Vx - new_x;
    int dy = Scr.Vy - new_y;
    Scr.Vx = new_x;
    Scr.Vy = new_y;
    BroadcastPage();

    if (dx != 0 || dy != 0) {
        for (ManagedWindow* t = Scr.OrtzRoot.next; t; t = t->next) {
            if ((t->flags & IS_STICKY) ||
                ((t->flags & IS_ICONIFIED) && (t->flags & HAS_STICKY_ICON)))
                continue;
            ShiftIcon(t, dx, dy);
            SetupFrame(t, t->frame_x + dx, t->frame_y + dy, t->frame_width, t->frame_height,
                       false);
        }
        ReplaceScreenIcons();
    }

    checkPanFrames();
    DiscardMotion();
}

void UnmapIt(ManagedWindow* t)
{
    // Our own unmap must not look like the client withdrawing.
    XWindowAttributes wa;
    long mask = 0;
    if (XGetWindowAttributes(dpy, t->client_window, &wa))
        mask = wa.your_event_mask;
    XSelectInput(dpy, t->client_window, mask & ~StructureNotifyMask);
    if (t->flags & IS_ICONIFIED) {
        if (t->icon_pixmap_window)
            XUnmapWindow(dpy, t->icon_pixmap_window);
        if (t->icon_window)
            XUnmapWindow(dpy, t->icon_window);
    } else if (t->flags & (IS_MAPPED | IS_MAP_PENDING)) {
        XUnmapWindow(dpy, t->frame_window.get());
    }
    XSelectInput(dpy, t->client_window, mask);
}

void MapIt(ManagedWindow* t)
{
    if (t->flags & IS_ICONIFIED) {
        if (t->icon_pixmap_window)
            XMapWindow(dpy, t->icon_pixmap_window);
        if (t->icon_window)
            XMapWindow(dpy, t->icon_window);
    } else if (t->flags & IS_MAPPED) {
        XMapWindow(dpy, t->frame_window.get());
        t->flags |= IS_MAP_PENDING;
        XMapWindow(dpy, t->client_parent);
    }
}

void changeDesks(int relative, int absolute)
{
    int old_desk = Scr.CurrentDesk;
    if (relative != 0) {
        // Desks are unbounded, but a sum must not wrap round to the far end.
        Scr.CurrentDesk = ClampInt(static_cast<long long>(Scr.CurrentDesk) + relative);
    } else {
        if (absolute == Scr.CurrentDesk)
            return;
        Scr.CurrentDesk = absolute;
    }
    Broadcast(DeskChanged, {U(Scr.CurrentDesk)});

    ManagedWindow* focus_back = nullptr;
    {
        ServerGrab grab;
        for (ManagedWindow* t = Scr.OrtzRoot.next; t; t = t->next) {
            if (IsPinned(t)) {
                t->desk = Scr.CurrentDesk;
                if (HasFocus(t))
                    t->focus_desk = old_desk;
            } else if (t->desk == old_desk) {
                t->focus_desk = HasFocus(t) ? old_desk : -1;
                UnmapIt(t);
            } else if (t->desk == Scr.CurrentDesk) {
                MapIt(t);
                if (t->focus_desk == Scr.CurrentDesk)
                    focus_back = t;
            }
        }
    }
    ReplaceScreenIcons();

    // Only a click-to-focus window gets its focus back here; with the focus
    // following the mouse the pointer decides.
    if (focus_back && (focus_back->flags & IS_CLICK_TO_FOCUS))
        SetFocus(focus_back->client_window, focus_back, false);
    else
        SetFocus(Scr.NoFocusWin, nullptr, false);
}

// ---------------------------------------------------------------- pan frames

void initPanFrames()
{
    const int w = Scr.MyDisplayWidth, h = Scr.MyDisplayHeight;
    struct Geometry {
        PanFrame* frame;
        int x, y, width, height;
        int cursor;
    };
    const Geometry frames[] = {
        {&Scr.PanFrameTop, 0, 0, w, 2, TOP},
        {&Scr.PanFrameLeft, 0, 2, 2, h - 4, LEFT},
        {&Scr.PanFrameRight, w - 2, 2, 2, h - 4, RIGHT},
        {&Scr.PanFrameBottom, 0, h - 2, w, 2, BOTTOM},
    };
    XSetWindowAttributes attr{};
    attr.event_mask = EnterWindowMask | LeaveWindowMask | VisibilityChangeMask;
    for (const Geometry& g : frames) {
        // Once made, they only follow the screen's size.
        if (g.frame->win != None) {
            XMoveResizeWindow(dpy, g.frame->win, g.x, g.y, XSize(g.width), XSize(g.height));
            continue;
        }
        attr.cursor = Scr.OrtzCursors[g.cursor];
        g.frame->win = XCreateWindow(dpy, Scr.Root, g.x, g.y, XSize(g.width), XSize(g.height), 0,
                                     0, InputOnly, CopyFromParent, CWEventMask | CWCursor, &attr);
        g.frame->isMapped = false;
    }
    checkPanFrames();
}

void checkPanFrames()
{
    if (!(Scr.flags & WindowsCaptured))
        return;
    if (Scr.EdgeScrollY == 0) {
        ShowPanFrame(Scr.PanFrameTop, false);
        ShowPanFrame(Scr.PanFrameBottom, false);
    }
    if (Scr.EdgeScrollX == 0) {
        ShowPanFrame(Scr.PanFrameLeft, false);
        ShowPanFrame(Scr.PanFrameRight, false);
    }
    if (Scr.EdgeScrollX != 0)
        CheckAxis(Scr.PanFrameLeft, Scr.PanFrameRight, Scr.Vx, Scr.VxMax, Scr.flags & EdgeWrapX);
    if (Scr.EdgeScrollY != 0)
        CheckAxis(Scr.PanFrameTop, Scr.PanFrameBottom, Scr.Vy, Scr.VyMax, Scr.flags & EdgeWrapY);
}

void raisePanFrames()
{
    for (PanFrame* pf : kPanFrames)
        if (pf->win != None && pf->isMapped)
            XRaiseWindow(dpy, pf->win);
}

bool IsPanFrame(Window w)
{
    if (w == None)
        return false;
    for (PanFrame* pf : kPanFrames)
        if (pf->win == w)
            return true;
    return false;
}

// One axis of the paging step: the step towards the edge the pointer is at
// and where the pointer goes, wrapping past the last page when allowed.
static void PageAxis(int pos, int max, int size, bool wrap, int at, int& delta, int& pointer)
{
    if (pos + delta < 0) {
        if (wrap) {
            delta = max;
            pointer = at + size;
        }
    } else if (pos + delta > max) {
        if (wrap) {
            delta = -max;
            pointer = at - size;
        }
    } else {
        pointer = at - delta;
    }
    // Off the edge, or the pointer would page again at once.
    if (pointer <= 2)
        pointer = 3;
    else if (pointer >= size - 2)
        pointer = size - 3;
}

// Whether the pointer left the edge during the resistance wait.
static bool LeftPanFrame()
{
    XEvent ev;
    for (PanFrame* pf : kPanFrames) {
        if (pf->win != None && QueueCheckTypedWindowEvent(pf->win, LeaveNotify, &ev)) {
            StashEventTime(&ev);
            return true;
        }
    }
    return false;
}

void HandlePaging(int step_x, int step_y, int* x, int* y, int* delta_x, int* delta_y,
                  bool grab_server)
{
    *delta_x = 0;
    *delta_y = 0;
    Broadcast(EdgePointer, {U(*x), U(*y)});

    if (Scr.ScrollResistance >= 10000 || (step_x == 0 && step_y == 0))
        return;
    const int W = Scr.MyDisplayWidth, H = Scr.MyDisplayHeight;
    bool at_x = Scr.VxMax > 0 && (*x <= 1 || *x >= W - 2);
    bool at_y = Scr.VyMax > 0 && (*y <= 1 || *y >= H - 2);
    if (!at_x && !at_y)
        return;

    for (int waited = 0; waited < Scr.ScrollResistance; waited += 10) {
        sleep_a_little(10000);
        if (LeftPanFrame() || ShutdownPending())
            return;
    }

    Window root, child;
    int px, py, wx, wy;
    unsigned mask;
    if (!XQueryPointer(dpy, Scr.Root, &root, &child, &px, &py, &wx, &wy, &mask))
        return;
    // An outline of a move or resize would stay behind on the old view.
    MoveOutline(0, 0, 0, 0);

    if (Scr.VxMax > 0)
        *delta_x = px <= 1 ? -step_x : px >= W - 2 ? step_x : 0;
    if (Scr.VyMax > 0)
        *delta_y = py <= 1 ? -step_y : py >= H - 2 ? step_y : 0;
    PageAxis(Scr.Vx, Scr.VxMax, W, Scr.flags & EdgeWrapX, px, *delta_x, *x);
    PageAxis(Scr.Vy, Scr.VyMax, H, Scr.flags & EdgeWrapY, py, *delta_y, *y);

    if (*delta_x == 0 && *delta_y == 0)
        return;

    std::optional<ServerGrab> grab;
    if (grab_server)
        grab.emplace();
    XWarpPointer(dpy, None, Scr.Root, 0, 0, 0, 0, *x, *y);
    MoveViewport(Scr.Vx + *delta_x, Scr.Vy + *delta_y, false);
    if (XQueryPointer(dpy, Scr.Root, &root, &child, &px, &py, &wx, &wy, &mask)) {
        *x = px;
        *y = py;
    }
}

// ---------------------------------------------------------------- commands

void changeDesks_func(XEvent*, Window, ManagedWindow*, int, const char* action, int*)
{
    int relative = 0, absolute = 0;
    const char* p = action ? action : "";
    if (ReadInt(p, relative))
        ReadInt(p, absolute);
    changeDesks(relative, absolute);
}

void goto_page_func(XEvent*, Window, ManagedWindow*, int, const char* action, int*)
{
    int col, row, cu, ru;
    if (GetTwoArguments(action ? action : "", &col, &row, &cu, &ru) != 2) {
        ortz_msg(ERR, "goto_page_func", "GotoPage requires two arguments");
        return;
    }
    if (cu != Scr.MyDisplayWidth || ru != Scr.MyDisplayHeight)
        ortz_msg(ERR, "goto_page_func", "GotoPage arguments should be unitless");
    MoveViewport(ClampInt(static_cast<long long>(col) * Scr.MyDisplayWidth),
                 ClampInt(static_cast<long long>(row) * Scr.MyDisplayHeight), true);
}

void scroll(XEvent*, Window, ManagedWindow*, int, const char* action, int*)
{
    int vx, vy, ux, uy;
    if (GetTwoArguments(action ? action : "", &vx, &vy, &ux, &uy) != 2) {
        ortz_msg(ERR, "scroll", "Scroll requires two arguments");
        return;
    }
    bool wrap_x = TakeWrap(vx);
    bool wrap_y = TakeWrap(vy);
    const int W = Scr.MyDisplayWidth, H = Scr.MyDisplayHeight;
    // Any target past an edge acts alike; bounded, the wrap sums stay small.
    constexpr int kFar = 1 << 20;
    int x = ClampTo(Scr.Vx + ArgPixels(vx, ux), -kFar, kFar);
    int y = ClampTo(Scr.Vy + ArgPixels(vy, uy), -kFar, kFar);

    // Wrapping reads the pages like lines of text: past the end of a row
    // comes the start of the next one (of a column, with y).
    if (wrap_x)
        WrapAxis(x, Scr.VxMax, y, Scr.VyMax, H);
    if (wrap_y)
        WrapAxis(y, Scr.VyMax, x, Scr.VxMax, W);
    MoveViewport(x, y, true);
}

void changeWindowsDesk(XEvent* eventp, Window w, ManagedWindow* tmp_win, int context,
                       const char* action, int*)
{
    if (DeferExecution(eventp, w, tmp_win, context, SELECT, ButtonRelease) || !tmp_win)
        return;
    long desk;
    if (GetOneArgument(action ? action : "", &desk) != 1) {
        ortz_msg(ERR, "changeWindowsDesk", "WindowsDesk requires one argument");
        return;
    }
    int new_desk = ClampInt(desk);
    if (new_desk == tmp_win->desk)
        return;
    if (!IsPinned(tmp_win)) {
        if (tmp_win->desk == Scr.CurrentDesk) {
            tmp_win->desk = new_desk;
            UnmapIt(tmp_win);
        } else if (new_desk == Scr.CurrentDesk) {
            tmp_win->desk = new_desk;
            if (tmp_win->flags & IS_ICONIFIED)
                AutoPlace(tmp_win);
            MapIt(tmp_win);
        } else {
            tmp_win->desk = new_desk;
        }
    }
    BroadcastConfig(WindowConfigured, tmp_win);
}

void movecursor(XEvent*, Window, ManagedWindow*, int, const char* action, int*)
{
    int vx = 0, vy = 0, ux = 0, uy = 0;
    GetTwoArguments(action ? action : "", &vx, &vy, &ux, &uy);

    Window root, child;
    int x, y, wx, wy;
    unsigned mask;
    if (!XQueryPointer(dpy, Scr.Root, &root, &child, &x, &y, &wx, &wy, &mask))
        return;

    const int W = Scr.MyDisplayWidth, H = Scr.MyDisplayHeight;
    int step_x = 0, step_y = 0, back_x = 0, back_y = 0;
    if (x >= W - 2) {
        step_x = Scr.EdgeScrollX;
        back_x = Scr.EdgeScrollX - 4;
    }
    if (y >= H - 2) {
        step_y = Scr.EdgeScrollY;
        back_y = Scr.EdgeScrollY - 4;
    }
    if (x <= 1) {
        step_x = -Scr.EdgeScrollX;
        back_x = -Scr.EdgeScrollX + 4;
    }
    if (y <= 1) {
        step_y = -Scr.EdgeScrollY;
        back_y = -Scr.EdgeScrollY + 4;
    }
    // Stay within the desktop.
    if (Scr.Vx + step_x < 0)
        step_x = -Scr.Vx;
    if (Scr.Vx + step_x > Scr.VxMax)
        step_x = Scr.VxMax - Scr.Vx;
    if (Scr.Vy + step_y < 0)
        step_y = -Scr.Vy;
    if (Scr.Vy + step_y > Scr.VyMax)
        step_y = Scr.VyMax - Scr.Vy;

    if (step_x != 0 || step_y != 0) {
        MoveViewport(Scr.Vx + step_x, Scr.Vy + step_y, true);
        XWarpPointer(dpy, None, Scr.Root, 0, 0, 0, 0, x - back_x, y - back_y);
    }
    XWarpPointer(dpy, None, Scr.Root, 0, 0, 0, 0, ClampCoord(x + ArgPixels(vx, ux) - back_x),
                 ClampCoord(y + ArgPixels(vy, uy) - back_y));
}
