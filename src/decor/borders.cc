// Drawing of borders, title bars and title buttons. Exactly one window, the
// highlighted one, is drawn active; only its title bar differs.
#include "decor/borders.h"

#include <cstring>

#include "core/event_queue.h"
#include "core/input.h"
#include "core/ortz.h"
#include "decor/colors.h"
#include "decor/picture.h"
#include "ops/icons.h"

namespace {

bool OneBit() { return Scr.d_depth <= 1; }

// The title bar's drawing, for callers that have drained its Expose events.
// Flushes unless the caller will (a redraw of the whole frame flushes once).
void DrawTitleBar(ManagedWindow* t, bool active, bool new_title, bool flush = true);

// The background attributes a decoration window gets when the highlight
// changes: border DefaultShadow, background DefaultBack (the stipple on
// 1-bit displays). The window is cleared to show them.
void Restyle(Window w, Pixmap stipple)
{
    XSetWindowAttributes attr{};
    unsigned long mask = CWBorderPixel;
    attr.border_pixel = Scr.DefaultShadow;
    if (OneBit()) {
        attr.background_pixmap = stipple;
        mask |= CWBackPixmap;
    } else {
        attr.background_pixel = Scr.DefaultBack;
        mask |= CWBackPixel;
    }
    XChangeWindowAttributes(dpy, w, mask, &attr);
    XClearWindow(dpy, w);
}

// The Expose events of one frame's windows that wait at the head of the
// event queue, taken off it before a redraw. A frame's windows are exposed
// together, so their events arrive together; looking no further than the
// head keeps a redraw from costing the queue's length, which is longest
// exactly when many windows are mapped or released at once. Events of the
// frame left further back are dropped when they come up if the redraw
// painted every window after they were generated (ExposeIsStale).
// See HACKING.md, 'Rules of the speed-ups'.
class FrameExposes {
public:
    explicit FrameExposes(const ManagedWindow* t)
    {
        AddAll(t);
        XEvent ev;
        while (QueueEventsQueued(QueuedAlready) > 0) {
            QueuePeekEvent(&ev);
            int i = ev.type == Expose ? Find(ev.xexpose.window) : -1;
            if (i < 0)
                break;
            QueueNextEvent(&ev);
            ++count_[i];
        }
        first_request_ = NextRequest(dpy);
    }

    // Whether w is painted in this pass: it was exposed, or had Expose
    // events queued, or every window is.
    bool Paint(Window w, Window exposed_window)
    {
        int i = Find(w);
        if ((i >= 0 && count_[i] > 0) || exposed_window == w || exposed_window == None)
            return true;
        skipped_ = true;
        return false;
    }

    // Whether w, which this pass leaves as it is, has Expose events to
    // answer.
    bool PaintQueued(Window w)
    {
        int i = Find(w);
        if (i >= 0 && count_[i] > 0)
            return true;
        skipped_ = true;
        return false;
    }

    // Records on t when every window was painted by this pass.
    void Done(ManagedWindow* t) const
    {
        if (skipped_)
            return;
        t->painted_serial = first_request_;
        last_full_ = *this;
    }

    // Whether w belongs to the frame redrawn in full last and the event
    // with this serial came before that redraw.
    static bool CoveredByLastRedraw(Window w, unsigned long serial)
    {
        return serial < last_full_.first_request_ && last_full_.Find(w) >= 0;
    }

    // Whether w is one of the windows a redraw of t paints.
    static bool Member(const ManagedWindow* t, Window w)
    {
        FrameExposes wins;
        wins.AddAll(t);
        return wins.Find(w) >= 0;
    }

private:
    FrameExposes() = default;

    void AddAll(const ManagedWindow* t)
    {
        Add(t->frame_window.get());
        Add(t->title_window);
        for (Window b : t->left_buttons)
            Add(b);
        for (Window b : t->right_buttons)
            Add(b);
        for (int i = 0; i < 4; ++i) {
            Add(t->side_windows[i]);
            Add(t->corner_windows[i]);
        }
    }

    void Add(Window w)
    {
        if (w != None && n_ < kMax)
            win_[n_++] = w;
    }

    int Find(Window w) const
    {
        for (int i = 0; i < n_; ++i)
            if (win_[i] == w)
                return i;
        return -1;
    }

    static constexpr int kMax = 2 + 2 * MAX_BUTTONS + 8;
    Window win_[kMax] = {};
    int count_[kMax] = {};
    int n_ = 0;
    unsigned long first_request_ = 0;
    bool skipped_ = false;
    static FrameExposes last_full_;
};

FrameExposes FrameExposes::last_full_;

void DrawMiniIcon(const Picture* p, Window button)
{
    XSetClipMask(dpy, Scr.WorkGC, p->mask);
    XSetClipOrigin(dpy, Scr.WorkGC, 0, 0);
    if (p->depth == Scr.d_depth) {
        XCopyArea(dpy, p->pixmap, button, Scr.WorkGC, 0, 0, static_cast<unsigned>(p->width),
                  static_cast<unsigned>(p->height), 0, 0);
    } else {
        // A bitmap: one plane in the decoration colours.
        XSetForeground(dpy, Scr.WorkGC, Scr.DefaultFore);
        XSetBackground(dpy, Scr.WorkGC, Scr.DefaultBack);
        XCopyPlane(dpy, p->pixmap, button, Scr.WorkGC, 0, 0, static_cast<unsigned>(p->width),
                   static_cast<unsigned>(p->height), 0, 0, 1);
    }
    XSetClipMask(dpy, Scr.WorkGC, None);
}

void DrawButtonPicture(int number, Window button)
{
    Pixmap picture = Scr.ButtonPictures[number - 1];
    // Numbers without a picture show the plain background.
    if (picture == None || Scr.ButtonWidth <= 0 || Scr.ButtonHeight <= 0)
        return;
    int d = (button == PressedW ? 2 : 1) * Scr.Scale;
    XCopyArea(dpy, picture, button, Scr.StandardGC, 0, 0, static_cast<unsigned>(Scr.ButtonWidth),
              static_cast<unsigned>(Scr.ButtonHeight), d, d);
}

void Line(GC gc, Window w, int x1, int y1, int x2, int y2)
{
    XDrawLine(dpy, w, gc, x1, y1, x2, y2);
}

void Fill(GC gc, Window w, int x, int y, int width, int height)
{
    if (width > 0 && height > 0)
        XFillRectangle(dpy, w, gc, x, y, static_cast<unsigned>(width),
                       static_cast<unsigned>(height));
}

}  // namespace

int flush_expose(Window target)
{
    XEvent ev;
    int count = 0;
    while (QueueEventsQueued(QueuedAlready) > 0) {
        QueuePeekEvent(&ev);
        if (ev.type != Expose || ev.xexpose.window != target)
            break;
        QueueNextEvent(&ev);
        ++count;
    }
    return count;
}

bool ExposeIsStale(const ManagedWindow* t, const XExposeEvent& ev)
{
    return t && ev.serial < t->painted_serial && FrameExposes::Member(t, ev.window);
}

bool ExposeCoveredOnArrival(const XExposeEvent& ev)
{
    return FrameExposes::CoveredByLastRedraw(ev.window, ev.serial);
}

void InitDecorationGCs()
{
    XGCValues v{};
    unsigned long mask = GCFunction | GCPlaneMask | GCGraphicsExposures | GCLineWidth |
                         GCForeground | GCBackground | GCFillStyle;
    v.function = GXcopy;
    v.plane_mask = AllPlanes;
    v.graphics_exposures = False;
    v.line_width = 0;
    v.fill_style = FillSolid;
    v.foreground = v.background = GetColor("black");
    Scr.BlackEdgeGC = XGC(XCreateGC(dpy, Scr.Root, mask, &v));
    Scr.WorkGC = XGC(XCreateGC(dpy, Scr.Root,
                               GCFunction | GCPlaneMask | GCGraphicsExposures | GCLineWidth, &v));
}

namespace {

// One SetBorder pass: whether the highlight moved (restyle), the 1-bit
// background of the new look, and which of the frame's windows it paints.
struct BorderPass {
    FrameExposes queued;
    Window exposed_window;
    bool restyle;
    Pixmap stipple;
    // The sides and corners, or the relief of a frame without them.
    bool restyle_edges = false;
    bool keep_edges = false;

    void RestyleIfMoved(Window w) const
    {
        if (restyle)
            Restyle(w, stipple);
    }
    bool Paint(Window w) { return queued.Paint(w, exposed_window); }
    void RestyleEdge(Window w) const
    {
        if (restyle_edges)
            Restyle(w, stipple);
    }
    bool PaintEdge(Window w)
    {
        return keep_edges ? queued.PaintQueued(w) : queued.Paint(w, exposed_window);
    }
};

// The highlight moves to t (active) or leaves it. False when there is
// nothing to draw; `restyle` tells whether it moved, `stipple` is the look's
// 1-bit background.
bool MoveHighlight(ManagedWindow* t, bool active, bool force, bool& restyle, Pixmap& stipple)
{
    if (active) {
        if (!force && Scr.Hilite == t)
            return false;
        if (Scr.Hilite != t) {
            restyle = true;
            if (Scr.Hilite)
                SetBorder(Scr.Hilite, false, false, None);
        }
        Scr.Hilite = t;
        stipple = Scr.GrayStipple;
    } else {
        if (!force && Scr.Hilite != t)
            return false;
        if (Scr.Hilite == t) {
            Scr.Hilite = nullptr;
            restyle = true;
        }
        stipple = (t->flags & IS_STICKY) ? Scr.StickyStipple : Scr.LightGrayStipple;
    }
    return true;
}

// The buttons of one side that exist, in slot order: restyled when the
// highlight moved, drawn (draw(slot, button)) when due.
void PaintButtons(const Window (&buttons)[MAX_BUTTONS], int slots, BorderPass& pass, auto draw)
{
    for (int i = 0; i < slots && i < MAX_BUTTONS; ++i) {
        Window b = buttons[i];
        if (b == None)
            continue;
        pass.RestyleIfMoved(b);
        if (pass.Paint(b))
            draw(i, b);
    }
}

// The title bar and its buttons: the left ones show the odd pictures (the
// mini icon instead in the first), the right ones the even pictures.
void PaintTitle(ManagedWindow* t, bool active, BorderPass& pass)
{
    pass.RestyleIfMoved(t->title_window);
    PaintButtons(t->left_buttons, Scr.nr_left_buttons, pass, [t](int i, Window b) {
        if (i == 0 && t->mini_icon)
            DrawMiniIcon(t->mini_icon, b);
        else
            DrawButtonPicture(2 * i + 1, b);
    });
    Scr.ButtonWidth = 22 * Scr.Scale;
    PaintButtons(t->right_buttons, Scr.nr_right_buttons, pass, [t](int i, Window b) {
        // The rightmost button of a maximized window offers the way back.
        DrawButtonPicture((i == 0 && (t->flags & IS_MAXIMIZED)) ? 3 : 2 * i + 2, b);
    });
    DrawTitleBar(t, active, false, false);
}

// The sides and corners (or the relief of a frame without them) look the
// same in both states. When they already have the current background,
// restyling them would only paint the same pixels again; they are then
// painted only where they are exposed.
void ChooseEdgeRestyle(ManagedWindow* t, BorderPass& pass)
{
    pass.restyle_edges = pass.restyle && (OneBit() || t->handle_back != Scr.DefaultBack);
    pass.keep_edges = pass.restyle && !pass.restyle_edges && pass.exposed_window == None;
    if (pass.restyle_edges)
        t->handle_back = Scr.DefaultBack;
}

// Each side, then the corner of the same index, in relief.
void PaintHandles(ManagedWindow* t, BorderPass& pass)
{
    int sw = t->frame_width - 2 * t->corner_size + t->frame_border;
    int sh = t->frame_height - 2 * t->corner_size;
    for (int i = 0; i < 4; ++i) {
        Window side = t->side_windows[i];
        pass.RestyleEdge(side);
        if (pass.PaintEdge(side)) {
            bool vertical = i % 2 == 1;
            RelieveWindow(t, side, 0, 0, vertical ? t->handle_width : sw,
                          vertical ? sh : t->handle_width, Scr.LightEdgeGC, Scr.DarkEdgeGC,
                          1 << i);
        }
        Window corner = t->corner_windows[i];
        pass.RestyleEdge(corner);
        if (pass.PaintEdge(corner)) {
            int h = i < 2 ? t->corner_size : t->corner_size + t->frame_border;
            RelieveWindow(t, corner, 0, 0, t->corner_size, h, Scr.LightEdgeGC, Scr.DarkEdgeGC,
                          1 << i);
        }
    }
}

// A thin frame: flat colours, no relief.
void PaintThinFrame(ManagedWindow* t, Pixmap stipple)
{
    Window frame = t->frame_window.get();
    if (OneBit()) {
        for (Window w : {frame, t->client_parent}) {
            XSetWindowBorder(dpy, w, Scr.DefaultFore);
            XSetWindowBackgroundPixmap(dpy, w, stipple);
            XClearWindow(dpy, w);
        }
    } else {
        XSetWindowBackground(dpy, frame, Scr.DefaultBack);
        XSetWindowBorder(dpy, frame, Scr.DefaultShadow);
        XClearWindow(dpy, frame);
        XSetWindowBackground(dpy, t->client_parent, Scr.DefaultShadow);
        XSetWindowBorder(dpy, t->client_parent, Scr.DefaultShadow);
        XClearWindow(dpy, t->client_parent);
        XSetWindowBorder(dpy, t->client_window, Scr.DefaultShadow);
    }
}

// A frame without handles but wide enough for a relief of its own.
void PaintFrameRelief(ManagedWindow* t, BorderPass& pass)
{
    Window frame = t->frame_window.get();
    XSetWindowBorder(dpy, t->client_parent, Scr.DefaultShadow);
    XSetWindowBorder(dpy, frame, Scr.DefaultShadow);
    pass.RestyleEdge(frame);
    if (pass.PaintEdge(frame))
        RelieveWindow(t, frame, 0, 0, t->frame_width + t->frame_border,
                      t->frame_height + t->frame_border, Scr.LightEdgeGC, Scr.DarkEdgeGC, 15);
    else
        XSetWindowBackground(dpy, t->client_parent, Scr.DefaultShadow);
}

}  // namespace

void SetBorder(ManagedWindow* t, bool active, bool force, Window exposed_window)
{
    if (!t)
        return;
    bool restyle = false;
    Pixmap stipple = None;
    if (!MoveHighlight(t, active, force, restyle, stipple))
        return;
    if (t->flags & IS_ICONIFIED) {
        DrawIconWindow(t);  // an iconified window shows only its icon
        return;
    }

    BorderPass pass{FrameExposes(t), exposed_window, restyle, stipple};
    if (t->flags & (HAS_TITLE | HAS_HANDLES)) {
        XSetWindowBorder(dpy, t->client_parent, Scr.DefaultBack);
        XSetWindowBorder(dpy, t->frame_window.get(), Scr.DefaultBack);
    }
    if (t->flags & HAS_TITLE)
        PaintTitle(t, active, pass);

    ChooseEdgeRestyle(t, pass);
    if (t->flags & HAS_HANDLES)
        PaintHandles(t, pass);
    else if (t->handle_width <= 1)
        PaintThinFrame(t, stipple);
    else
        PaintFrameRelief(t, pass);
    pass.queued.Done(t);
    // Nothing here needs an answer from the server; waiting for one on
    // every redraw only stalled the event loop.
    XFlush(dpy);
}

void SetTitleBar(ManagedWindow* t, bool active, bool new_title)
{
    if (!t || !(t->flags & HAS_TITLE) || t->title_window == None || !Scr.WindowFont.Loaded())
        return;
    flush_expose(t->title_window);
    DrawTitleBar(t, active, new_title);
}

namespace {

void DrawTitleBar(ManagedWindow* t, bool active, bool new_title, bool flush)
{
    if (!t || !(t->flags & HAS_TITLE) || t->title_window == None || !Scr.WindowFont.Loaded())
        return;
    unsigned long fore = active ? Scr.HiColors_fore : t->text_pixel;
    unsigned long back = active ? Scr.HiColors_back : t->back_pixel;
    Window title = t->title_window;

    int tw = 0;
    if (!t->name.empty()) {
        tw = Scr.WindowFont.TextWidth(t->name);
        if (tw > t->title_width - 12)
            tw = t->title_width - 4;
        if (tw < 0)
            tw = 0;
    }
    int lx = t->left_button_count * Scr.ButtonWidth;
    int rw = t->right_button_count * Scr.ButtonWidth;
    int sum = Scr.WindowFont.y + t->title_height;
    int y = (sum >= 0 ? sum / 2 : -((1 - sum) / 2)) - 1;  // halved toward minus infinity

    if (new_title)
        XClearWindow(dpy, title);

    GC gc = Scr.WorkGC;
    if (Scr.WindowFont.font)
        XSetFont(dpy, gc, Scr.WindowFont.font->fid);
    XSetForeground(dpy, gc, t->back_pixel);
    XSetBackground(dpy, gc, t->back_pixel);
    const int bw = 22 * Scr.Scale;
    Fill(gc, title, lx, 0, t->title_width - rw - bw, t->title_height);
    if (t->back_pixel != back) {
        // The sunken field of an active title.
        XSetForeground(dpy, gc, 0xFFFFFF);
        XSetBackground(dpy, gc, 0xFFFFFF);
        Fill(gc, title, lx + 1, t->title_height - 1, t->title_width - rw - bw - 1, 1);
        Fill(gc, title, t->title_width - rw - 1, 0, 1, t->title_height);
        XSetForeground(dpy, gc, back);
        XSetBackground(dpy, gc, back);
        Fill(gc, title, lx + 1, 1, t->title_width - rw - bw - 2, t->title_height - 2);
    }
    XSetForeground(dpy, gc, fore);
    XSetBackground(dpy, gc, back);
    if (OneBit()) {
        Fill(Scr.BlackEdgeGC, title, lx + 4, 0, tw + 4, t->title_height);
        Scr.WindowFont.Draw(title, gc, lx + 6, y, t->name);
    } else {
        // The whole name: the window clips it, the right buttons cover it.
        Scr.WindowFont.Draw(title, gc, lx + 10, y, t->name);
    }
    if (flush)
        XFlush(dpy);
}

}  // namespace

void RelieveWindow(ManagedWindow* t, Window target, int x, int y, int w, int h, GC light, GC dark,
                   int side)
{
    GC black = Scr.BlackEdgeGC;
    const int r = x + w - 1, b = y + h - 1;
    int side_index = -1, corner_index = -1;
    for (int i = 0; t && i < 4; ++i) {
        if (target == t->side_windows[i] && target != None)
            side_index = i;
        if (target == t->corner_windows[i] && target != None)
            corner_index = i;
    }
    if (side_index >= 0) {
        switch (side) {
        case 1: Line(light, target, x, y + 1, r, y + 1); break;
        case 2:
            Line(black, target, r, y, r, b);
            Line(dark, target, r - 1, y, r - 1, b);
            break;
        case 4:
            Line(black, target, x, b, r, b);
            Line(dark, target, x, b - 1, r, b - 1);
            break;
        case 8: Line(light, target, x + 1, y, x + 1, b); break;
        default: break;
        }
        return;
    }
    switch (corner_index) {
    case 0:
        Line(light, target, x + 1, y + 1, x + 1, b);
        Line(light, target, x + 1, y + 1, r, y + 1);
        return;
    case 1:
        Line(light, target, x, y + 1, r - 1, y + 1);
        Line(black, target, r, y, r, b);
        Line(dark, target, r - 1, y + 1, r - 1, b);
        return;
    case 2:
        Line(light, target, x + 1, y, x + 1, b - 1);
        Line(black, target, x, b, r, b);
        Line(dark, target, x + 1, b - 1, r, b - 1);
        return;
    case 3:
        Line(black, target, r, y, r, b);
        Line(black, target, x, b, r, b);
        Line(dark, target, r - 1, y, r - 1, b - 1);
        Line(dark, target, x, b - 1, r - 1, b - 1);
        return;
    default: break;
    }
    Line(light, target, x + 1, y + 1, r - 1, y + 1);
    Line(light, target, x + 1, y + 1, x + 1, b - 1);
    Line(dark, target, x + 1, b - 1, r - 1, b - 1);
    Line(dark, target, r - 1, y + 1, r - 1, b - 1);
    Line(black, target, x, b, r, b);
    Line(black, target, r, y, r, b);
}
