// Monitors from RandR: the 1.5 monitor list, else the lit CRTCs, else the
// whole screen. When the screen or its monitors change, the page size
// follows the screen, every window keeps its page, windows left where no
// monitor shows them come back onto the nearest one, and maximized windows
// fill their monitor again.
#include "desktop/monitors.h"

#include <X11/Xlib.h>
#include <X11/extensions/randr.h>

#include <algorithm>
#include <climits>
#include <cstdint>

#include "config/wincmds.h"
#include "core/events.h"
#include "core/ortz.h"
#include "decor/frame.h"
#include "desktop/randr.h"
#include "desktop/virtual.h"
#include "modules/module.h"

bool RandRSupported = false;
int RandREventBase = 0;

namespace {

bool has_monitor_list = false;  // RandR 1.5
std::vector<Monitor> monitors = {Monitor{}};

// Less than this many pixels of a window on a monitor (in either direction,
// or all of it when it is smaller) leave too little to grab.
constexpr int kGrip = 32;

int64_t FloorDiv(int64_t a, int64_t b) { return a / b - ((a % b != 0) && ((a < 0) != (b < 0))); }

int ToInt(int64_t v) { return static_cast<int>(std::clamp<int64_t>(v, INT_MIN, INT_MAX)); }

// Gap between a rectangle and a monitor along one axis; 0 when they overlap.
int64_t Gap(int64_t lo, int64_t len, int64_t mlo, int64_t mlen)
{
    if (lo + len <= mlo)
        return mlo - (lo + len) + 1;
    if (lo >= mlo + mlen)
        return lo - (mlo + mlen) + 1;
    return 0;
}

int64_t Overlap(int64_t lo, int64_t len, int64_t mlo, int64_t mlen)
{
    return std::max<int64_t>(0, std::min(lo + len, mlo + mlen) - std::max(lo, mlo));
}

const Monitor& NearestToRect(std::span<const Monitor> ms, int x, int y, int w, int h)
{
    const Monitor* best = &ms.front();
    int64_t best_d = INT64_MAX;
    for (const Monitor& m : ms) {
        const int64_t gx = Gap(x, w, m.x, m.width), gy = Gap(y, h, m.y, m.height);
        const int64_t d = gx * gx + gy * gy;
        if (d < best_d) {
            best_d = d;
            best = &m;
        }
    }
    return *best;
}

// One axis of PullOntoMonitor: inside [lo, lo + len) if it fits, else
// starting at lo, so the title and the top-left handles show.
int Clamp1(int64_t pos, int64_t size, int64_t lo, int64_t len)
{
    if (pos + size > lo + len)
        pos = lo + len - size;
    return ToInt(std::max(pos, lo));
}

// What the server reports, unchecked.
std::vector<Monitor> ReadRawMonitors()
{
    if (!RandRSupported)
        return {};
    return RandRMonitors(dpy, Scr.Root, has_monitor_list);
}

void ReadScreenSize(int& w, int& h)
{
    Window root;
    int x, y;
    unsigned int uw, uh, bw, depth;
    if (XGetGeometry(dpy, Scr.Root, &root, &x, &y, &uw, &uh, &bw, &depth)) {
        w = ToInt(uw);
        h = ToInt(uh);
    }
}

// What a screen or monitor change started from.
struct Before {
    int w, h, vx, vy;
};

// Carries a rectangle (screen coordinates) to the new screen: it stays on
// the page that holds its centre, at the same place on that page, unless no
// monitor would show it there. A rectangle that stays with the screen
// (sticky) has no page.
void Carry(int& x, int& y, int w, int h, bool sticky, const Before& b)
{
    const int64_t dx = sticky ? 0 : b.vx, dy = sticky ? 0 : b.vy;
    const int64_t px = x + dx, py = y + dy;
    const int64_t page_x = sticky ? 0 : FloorDiv(px + w / 2, std::max(1, b.w));
    const int64_t page_y = sticky ? 0 : FloorDiv(py + h / 2, std::max(1, b.h));
    int lx = ToInt(px - page_x * b.w), ly = ToInt(py - page_y * b.h);
    PullOntoMonitor(monitors, lx, ly, w, h);
    x = ToInt(page_x * Scr.MyDisplayWidth + lx - (sticky ? 0 : Scr.Vx));
    y = ToInt(page_y * Scr.MyDisplayHeight + ly - (sticky ? 0 : Scr.Vy));
}

// The monitor of a maximized window, on the window's own page, in screen
// coordinates.
Monitor MonitorOnPage(const ManagedWindow* t)
{
    if (t->flags & IS_STICKY)
        return MonitorOfRect(t->frame_x, t->frame_y, t->frame_width, t->frame_height);
    const int W = std::max(1, Scr.MyDisplayWidth), H = std::max(1, Scr.MyDisplayHeight);
    const int64_t cx = int64_t{t->frame_x} + Scr.Vx + t->frame_width / 2;
    const int64_t cy = int64_t{t->frame_y} + Scr.Vy + t->frame_height / 2;
    const int64_t ox = FloorDiv(cx, W) * W, oy = FloorDiv(cy, H) * H;
    Monitor m = NearestMonitor(monitors, ToInt(cx - ox), ToInt(cy - oy));
    m.x = ToInt(m.x + ox - Scr.Vx);
    m.y = ToInt(m.y + oy - Scr.Vy);
    return m;
}

void CarryIcon(ManagedWindow* t, const Before& b)
{
    if (t->icon_window == None && t->icon_pixmap_window == None)
        return;
    int x = t->icon_x, y = t->icon_y;
    Carry(x, y, std::max(t->icon_picture_width, t->icon_label_width),
          t->icon_picture_height + t->icon_label_height, t->flags & (IS_STICKY | HAS_STICKY_ICON),
          b);
    if (x == t->icon_x && y == t->icon_y)
        return;
    t->icon_label_x += x - t->icon_x;
    t->icon_x = x;
    t->icon_y = y;
    if (t->icon_pixmap_window != None)
        XMoveWindow(dpy, t->icon_pixmap_window, x, y);
    if (t->icon_window != None)
        XMoveWindow(dpy, t->icon_window, t->icon_label_x, y + t->icon_picture_height);
    if (!(t->flags & ICON_NOT_SHOWN))
        Broadcast(IconMoved,
                  {t->client_window, t->frame_window.get(), RecordId(t),
                   static_cast<unsigned long>(t->icon_x), static_cast<unsigned long>(t->icon_y),
                   static_cast<unsigned long>(t->icon_label_width),
                   static_cast<unsigned long>(t->icon_label_height + t->icon_picture_height)});
}

void CarryWindow(ManagedWindow* t, const Before& b)
{
    const bool sticky = t->flags & IS_STICKY;
    if (t->flags & IS_MAXIMIZED) {
        Carry(t->normal_x, t->normal_y, t->normal_width, t->normal_height, sticky, b);
        int x = t->frame_x, y = t->frame_y;
        Carry(x, y, t->frame_width, t->frame_height, sticky, b);
        t->frame_x = x;
        t->frame_y = y;
        MaximizeOn(t, MonitorOnPage(t));
    } else {
        int x = t->frame_x, y = t->frame_y;
        Carry(x, y, t->frame_width, t->frame_height, sticky, b);
        if (x != t->frame_x || y != t->frame_y)
            SetupFrame(t, x, y, t->frame_width, t->frame_height, false);
    }
    CarryIcon(t, b);
}

void Rearrange(const Before& b)
{
    const int W = Scr.MyDisplayWidth, H = Scr.MyDisplayHeight;
    if (W != b.w || H != b.h) {
        // Same number of pages, each the size of the new screen.
        Scr.VxMax = std::max(0, SamePageOffset(Scr.VxMax, b.w, W));
        Scr.VyMax = std::max(0, SamePageOffset(Scr.VyMax, b.h, H));
        Scr.Vx = std::clamp(SamePageOffset(Scr.Vx, b.w, W), 0, Scr.VxMax);
        Scr.Vy = std::clamp(SamePageOffset(Scr.Vy, b.h, H), 0, Scr.VyMax);
        initPanFrames();
        if (Scr.SizeWindow != None) {
            const int sw = Scr.SizeStringWidth + 10, sh = Scr.StdFont.height + 6;
            XMoveWindow(dpy, Scr.SizeWindow, W / 2 - sw / 2, H / 2 - sh / 2);
        }
    }
    for (ManagedWindow* t = Scr.OrtzRoot.next; t; t = t->next)
        CarryWindow(t, b);
    // Announces the new extents and maps the pan frames that have somewhere to go.
    MoveViewport(Scr.Vx, Scr.Vy, false);
}

}  // namespace

std::vector<Monitor> SaneMonitors(std::span<const Monitor> raw, int screen_w, int screen_h)
{
    std::vector<Monitor> out;
    for (const Monitor& m : raw) {
        const int64_t x0 = std::max<int64_t>(m.x, 0), y0 = std::max<int64_t>(m.y, 0);
        const int64_t x1 = std::min<int64_t>(int64_t{m.x} + std::max(m.width, 0), screen_w);
        const int64_t y1 = std::min<int64_t>(int64_t{m.y} + std::max(m.height, 0), screen_h);
        if (x1 <= x0 || y1 <= y0)
            continue;
        const Monitor c{ToInt(x0), ToInt(y0), ToInt(x1 - x0), ToInt(y1 - y0)};
        if (std::find(out.begin(), out.end(), c) == out.end())
            out.push_back(c);
    }
    if (out.empty())
        out.push_back({0, 0, std::max(screen_w, 1), std::max(screen_h, 1)});
    return out;
}

const Monitor& NearestMonitor(std::span<const Monitor> ms, int x, int y)
{
    return NearestToRect(ms, x, y, 1, 1);
}

bool RectReachable(std::span<const Monitor> ms, int x, int y, int w, int h)
{
    const int64_t need_w = std::clamp(w, 1, kGrip), need_h = std::clamp(h, 1, kGrip);
    for (const Monitor& m : ms)
        if (Overlap(x, std::max(w, 1), m.x, m.width) >= need_w &&
            Overlap(y, std::max(h, 1), m.y, m.height) >= need_h)
            return true;
    return false;
}

void PullOntoMonitor(std::span<const Monitor> ms, int& x, int& y, int w, int h)
{
    if (RectReachable(ms, x, y, w, h))
        return;
    const Monitor& m = NearestToRect(ms, x, y, std::max(w, 1), std::max(h, 1));
    x = Clamp1(x, w, m.x, m.width);
    y = Clamp1(y, h, m.y, m.height);
}

int SamePageOffset(int coord, int old_size, int new_size)
{
    if (old_size <= 0)
        return coord;
    const int64_t page = FloorDiv(coord, old_size);
    const int64_t offset = std::min<int64_t>(coord - page * old_size, new_size);
    return ToInt(page * new_size + offset);
}

std::span<const Monitor> Monitors() { return monitors; }

const Monitor& MonitorAt(int x, int y) { return NearestMonitor(monitors, x, y); }

const Monitor& MonitorOfRect(int x, int y, int width, int height)
{
    return MonitorAt(ToInt(int64_t{x} + width / 2), ToInt(int64_t{y} + height / 2));
}

const Monitor& PointerMonitor()
{
    if (monitors.size() == 1)
        return monitors.front();
    Window root, child;
    int x = 0, y = 0, wx, wy;
    unsigned int mask;
    XQueryPointer(dpy, Scr.Root, &root, &child, &x, &y, &wx, &wy, &mask);
    return MonitorAt(x, y);
}

void InitMonitors()
{
    RandRSupported = RandRQuery(dpy, &RandREventBase, &has_monitor_list);
    if (RandRSupported)
        RandRSelectInput(dpy, Scr.Root);
    monitors = SaneMonitors(ReadRawMonitors(), Scr.MyDisplayWidth, Scr.MyDisplayHeight);
}

void HandleRandRNotify()
{
    if (RandRSupported && Event.type == RandREventBase + RRScreenChangeNotify)
        RandRUpdateConfiguration(&Event);
    // The events come in bursts and their sizes may be stale: ask the server,
    // and act only on what differs.
    const Before before{Scr.MyDisplayWidth, Scr.MyDisplayHeight, Scr.Vx, Scr.Vy};
    int w = before.w, h = before.h;
    ReadScreenSize(w, h);
    std::vector<Monitor> now = SaneMonitors(ReadRawMonitors(), w, h);
    if (w == before.w && h == before.h && now == monitors)
        return;
    Scr.MyDisplayWidth = w;
    Scr.MyDisplayHeight = h;
    monitors = std::move(now);
    Rearrange(before);
}
