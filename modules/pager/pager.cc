// OrtzenPager: a module that shows every desk as a grid of its pages with a
// miniature of each window, and lets the user go to a page with a click and
// move a window to another page or desk by dragging its miniature.
//
// Each miniature is a child window of the pager, so the X server keeps it
// drawn; the pager only moves, colours, maps and unmaps them as packets
// come, and touches none whose place did not change.
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "../common/desktop_state.h"
#include "../common/module_loop.h"
#include "../common/settings.h"
#include "../common/xkit.h"
#include "ortzen/module.h"
#include "pager_layout.h"

namespace ortzmods {
namespace {

// Shows the desktop as a window with one child window per client, and turns clicks and drags on it
// into window manager commands. Packets enter through Apply and X events through HandleX; both
// mostly just mark work, in dirty_, redraw_ and relayout_. Sync then does that work in a fixed
// order: layout, background, miniatures, flush. A click or a drop changes nothing in state_
// itself: Release sends commands, and the view follows when packets report the result. The balloon
// runs beside this on a timer, through WakeAt and Wake.
constexpr uint32_t kMask = ortzen::PageChanged | ortzen::DeskChanged | ortzen::WindowAdded |
                           ortzen::WindowConfigured | ortzen::FocusChanged |
                           ortzen::WindowDestroyed | ortzen::WindowIconified |
                           ortzen::WindowDeiconified | ortzen::WindowTitle | ortzen::IconTitle |
                           ortzen::WindowListEnd | ortzen::IconMoved | ortzen::ConfigLine |
                           ortzen::ConfigEnd | ortzen::CommandDone;
// A press that moves no further than this is a click.
constexpr int kDragThreshold = 3;

// The fonts "fixed" and "5x8" name, with every character they have.
constexpr const char* kDefaultFont =
    "-misc-fixed-medium-r-semicondensed--13-120-75-75-c-60-iso10646-1";
constexpr const char* kDefaultSmallFont =
    "-misc-fixed-medium-r-normal--8-80-75-75-c-50-iso10646-1";

struct Options {
    std::string geometry;
    unsigned long back, fore, hilite, window_back, window_border, icon_back;
    std::string font, small_font;
    bool labels = true;
    bool icons = true;
    bool balloons = true;
    int balloon_delay_ms = 250;
    int desks = 1, first_desk = 0, desk_columns = 1;
    int scale = 32;
    std::unordered_map<int, std::string> desk_names;
};

// Colours are resolved to pixels here, once, so drawing needs no further lookups; one that cannot
// be had falls back to the screen's black or white, chosen so that text and borders still stand
// out from backgrounds.
Options ReadOptions(Display* dpy, const Settings& s)
{
    Options o;
    unsigned long black = BlackPixel(dpy, DefaultScreen(dpy));
    unsigned long white = WhitePixel(dpy, DefaultScreen(dpy));
    o.geometry = s.Get("Geometry");
    o.back = Pixel(dpy, s.Get("Back", "#5f7f9f"), black);
    o.fore = Pixel(dpy, s.Get("Fore", "black"), black);
    o.hilite = Pixel(dpy, s.Get("Hilight", "#9fbfdf"), white);
    o.window_back = Pixel(dpy, s.Get("WindowBack", "#e0e0e0"), white);
    o.window_border = Pixel(dpy, s.Get("WindowBorder", "black"), black);
    o.icon_back = Pixel(dpy, s.Get("IconBack", "#ffffc0"), white);
    o.font = s.Get("Font", kDefaultFont);
    o.small_font = s.Get("SmallFont", kDefaultSmallFont);
    o.labels = s.GetBool("Labels", true);
    std::string icons = s.Get("Icons", "labels");
    // Just these four spellings turn icons off; other values, the default "labels" among them,
    // leave them on.
    o.icons = !(icons == "none" || icons == "None" || icons == "off" || icons == "Off");
    o.balloons = s.GetBool("Balloons", true);
    o.balloon_delay_ms = s.GetInt("BalloonDelay", 250, 0, 10000);
    o.desks = s.GetInt("Desks", 1, 1, 64);
    o.first_desk = s.GetInt("StartDesk", 0, -100000, 100000);
    // Both the default and the upper bound come from o.desks, so Desks has to be read before
    // Columns.
    o.desk_columns = s.GetInt("Columns", o.desks, 1, o.desks);
    o.scale = s.GetInt("Scale", 32, 4, 200);
    // "*OrtzenPagerLabel 1 Mail": the label of desk 1.
    for (const std::string& v : s.All("Label")) {
        char* end = nullptr;
        long d = strtol(v.c_str(), &end, 10);
        // strtol leaves end at the start when it finds no number; such an entry names no desk and
        // is skipped.
        if (end == v.c_str())
            continue;
        while (*end == ' ' || *end == '\t')
            ++end;
        // With "1 Mail", d is 1 and end has moved past the blank to "Mail". A later entry for the
        // same desk replaces an earlier one, and a bare "1" gives an empty label.
        o.desk_names[static_cast<int>(d)] = end;
    }
    return o;
}

// The X side of one miniature.
struct Mini {
    XWindow win;
    // The place last given to the X window, border included, in the pager's coordinates.
    // UpdateMini compares against it to decide whether to move the window.
    Rect rect;
    bool mapped = false;
    bool icon = false;
    // The pixels the X window has now, kept so that unchanged colours cost no request.
    unsigned long back = 0, border = 0;
    std::u32string text;  // drawn in an icon label
};

// Member order matters. o_ comes before the fonts, which are opened by its names, and win_ before
// minis_, so that the child windows are destroyed before their parent. The display belongs to the
// base class and so outlives every window and font here.
class Pager : public ModuleProgram {
public:
    Pager(ortzen::Module& m, DisplayPtr dpy, const Settings& settings);

private:
    void Apply(const ortzen::Packet& p) override;
    void HandleX(XEvent& e) override;
    void Sync() override;
    // The balloon's delay.
    std::optional<Clock::time_point> WakeAt() const override;
    void Wake() override { ShowBalloon(); }
    void UpdateMini(uint32_t client);
    void DropMini(uint32_t client);
    void DrawBackground();
    void DrawIconLabel(const Mini& mini);
    void Press(const XButtonEvent& e);
    void Motion(int x, int y);
    void Release(const XButtonEvent& e);
    void ShowBalloon();
    void HideBalloon();
    PagerShape Shape() const;
    uint32_t ClientOf(Window w) const;

    Options o_;
    int screen_w_, screen_h_;
    XFont font_, small_font_;
    XWindow win_, balloon_;
    Geometry geom_;
    PagerLayout layout_;
    DesktopState state_;
    std::unordered_map<uint32_t, Mini> minis_;  // by client window
    // The reverse of minis_, from X window to client, for events that name only the window;
    // UpdateMini and DropMini keep the two in step.
    std::unordered_map<Window, uint32_t> by_mini_;
    // Clients whose miniature Sync must recompute. Being a set, it folds many packets about one
    // window into one update; it may hold 0, which Sync skips.
    std::unordered_set<uint32_t> dirty_;
    // A relayout implies a redraw. Both start true so that the first Sync paints everything.
    bool relayout_ = true, redraw_ = true;

    // A button held on the pager.
    struct Held {
        bool down = false, dragging = false;
        unsigned button = 0;
        int x = 0, y = 0;          // where it went down
        uint32_t client = 0;       // the miniature pressed, or 0
        int off_x = 0, off_y = 0;  // the pointer inside that miniature
    } press_;

    // The balloon: which miniature the pointer rests on, and since when.
    uint32_t balloon_client_ = 0;
    // Pending means the delay is running and balloon_at_ is valid; shown means the balloon window
    // is mapped.
    bool balloon_pending_ = false, balloon_shown_ = false;
    Clock::time_point balloon_at_;
    // Kept after ShowBalloon returns, because the text is painted later, on Expose.
    std::u32string balloon_text_;
};

// layout_ starts from an empty shape because the real one needs the window's geometry, which in
// turn needs the font height; the last line of the body replaces it.
Pager::Pager(ortzen::Module& m, DisplayPtr dpy, const Settings& settings)
    : ModuleProgram(m, std::move(dpy)),
      o_(ReadOptions(dpy_.get(), settings)),
      screen_w_(DisplayWidth(dpy_.get(), DefaultScreen(dpy_.get()))),
      screen_h_(DisplayHeight(dpy_.get(), DefaultScreen(dpy_.get()))),
      font_(dpy_.get(), o_.font),
      small_font_(dpy_.get(), o_.small_font),
      layout_(PagerShape{})
{
    Display* d = dpy_.get();
    // Until the first PageChanged, the desktop of the window manager's
    // start-up defaults: 3 x 3 pages.
    PagerShape natural{screen_w_,
                       screen_h_,
                       3,
                       3,
                       o_.desks,
                       o_.first_desk,
                       o_.desk_columns,
                       o_.labels ? font_.height() + 2 : 0,
                       1,
                       1};
    // Replaces the placeholder width and height of 1. On a 1920x1080 screen at scale 32 a page is
    // 60x33, so one desk of 3 x 3 pages becomes 180 wide and 99 high plus the label.
    PagerLayout::NaturalSize(natural, o_.scale);
    // Without a Geometry setting the pager sits in the top right corner: x is 1920 - 180 - 2 =
    // 1738 in that example.
    geom_ = ParseGeometry(o_.geometry,
                          {screen_w_ - natural.width - 2, 0, natural.width, natural.height},
                          screen_w_, screen_h_);
    XSetWindowAttributes a{};
    a.background_pixel = o_.back;
    a.border_pixel = o_.fore;
    // ButtonMotionMask reports motion only while a button is held, which is all that dragging
    // needs.
    a.event_mask = ExposureMask | ButtonPressMask | ButtonReleaseMask | ButtonMotionMask |
                   StructureNotifyMask;
    win_ = XWindow(d, XCreateWindow(d, DefaultRootWindow(d), geom_.x, geom_.y,
                                    static_cast<unsigned>(geom_.width),
                                    static_cast<unsigned>(geom_.height), 0, CopyFromParent,
                                    InputOutput, CopyFromParent,
                                    CWBackPixel | CWBorderPixel | CWEventMask, &a));
    // Set before XMapWindow, since a window manager reads these properties when the window asks to
    // be mapped.
    SetModuleWindowProperties(d, win_.get(), settings.name(), "OrtzenPager", geom_);

    XSetWindowAttributes b{};
    // Keeps the window manager from placing, framing or focusing the balloon.
    b.override_redirect = True;
    b.background_pixel = o_.icon_back;
    b.border_pixel = o_.fore;
    b.event_mask = ExposureMask;
    // The 1x1 size is a placeholder, as X allows no empty window; ShowBalloon sets the real place
    // and size before mapping it.
    balloon_ = XWindow(
        d, XCreateWindow(d, DefaultRootWindow(d), 0, 0, 1, 1, 1, CopyFromParent, InputOutput,
                         CopyFromParent,
                         CWOverrideRedirect | CWBackPixel | CWBorderPixel | CWEventMask, &b));
    std::string balloon_class = settings.name() + "Balloon";
    XClassHint ch{balloon_class.data(), const_cast<char*>("OrtzenPager")};
    XSetClassHint(d, balloon_.get(), &ch);
    XMapWindow(d, win_.get());
    layout_ = PagerLayout(Shape());
}

PagerShape Pager::Shape() const
{
    PagerShape s;
    s.screen_width = screen_w_;
    s.screen_height = screen_h_;
    // max_x() is the furthest the viewport can go, so one more page lies beyond it: 3840 on a 1920
    // wide screen gives 3 columns.
    s.page_columns = state_.max_x() / screen_w_ + 1;
    s.page_rows = state_.max_y() / screen_h_ + 1;
    s.desks = o_.desks;
    s.first_desk = o_.first_desk;
    s.desk_columns = o_.desk_columns;
    // Two pixels more than the font, one above and one below the text; must agree with the height
    // the constructor used for the natural size.
    s.label_height = o_.labels ? font_.height() + 2 : 0;
    s.width = geom_.width;
    s.height = geom_.height;
    return s;
}

// Returns 0 for None, the pager itself, the balloon and any other window that is no miniature;
// callers take 0 as "no client".
uint32_t Pager::ClientOf(Window w) const
{
    auto it = by_mini_.find(w);
    return it == by_mini_.end() ? 0 : it->second;
}

// Updates state_ and marks what the change touches, leaving the drawing to Sync; only a balloon
// already on screen is refreshed at once.
void Pager::Apply(const ortzen::Packet& p)
{
    // Taken before state_.Apply overwrites them, to tell below whether the number of pages
    // changed.
    int cols = state_.max_x() / screen_w_, rows = state_.max_y() / screen_h_;
    Update u = state_.Apply(p);
    if (u.changes & (kChangedWindow | kChangedName | kChangedRemoved))
        dirty_.insert(u.window);
    // Both the window that gained the focus and the one that lost it change colour.
    if (u.changes & kChangedFocus) {
        dirty_.insert(u.window);
        dirty_.insert(u.previous);
    }
    if (u.changes & (kChangedViewport | kChangedDesk)) {
        redraw_ = true;
        // Compared in whole pages: a view that merely moves needs a new background for the
        // highlighted page, but no new layout.
        if (cols != state_.max_x() / screen_w_ || rows != state_.max_y() / screen_h_)
            relayout_ = true;
        // Only sticky windows and sticky icons move on the pager when the
        // view does: the others keep their place in the desktop.
        for (const auto& [id, w] : state_.windows())
            if (w.flags & (kFlagSticky | kFlagStickyIcon))
                dirty_.insert(id);
    }
    if ((u.changes & kChangedName) && balloon_shown_ && u.window == balloon_client_)
        ShowBalloon();
}

// Gives a time only while a delay is running; without one the balloon asks for no wake-up.
std::optional<ModuleProgram::Clock::time_point> Pager::WakeAt() const
{
    if (!balloon_pending_)
        return std::nullopt;
    return balloon_at_;
}

// The order is needed: the background and the miniatures are both placed by layout_, so a pending
// relayout has to come first.
void Pager::Sync()
{
    Display* d = dpy_.get();
    if (relayout_) {
        layout_ = PagerLayout(Shape());
        for (const auto& [id, w] : state_.windows())
            dirty_.insert(id);
        // Clients that have a miniature but are no longer in state_ are marked too, so that
        // UpdateMini drops them.
        for (const auto& [id, mini] : minis_)
            dirty_.insert(id);
        relayout_ = false;
        redraw_ = true;
    }
    if (redraw_) {
        DrawBackground();
        redraw_ = false;
    }
    for (uint32_t id : dirty_)
        if (id)
            UpdateMini(id);
    dirty_.clear();
    // Xlib buffers requests; without the flush the changes could sit unsent while the program
    // waits for input.
    XFlush(d);
}

void Pager::DropMini(uint32_t client)
{
    auto it = minis_.find(client);
    if (it == minis_.end())
        return;
    // Has to come before the erase from minis_, which destroys the window and the Mini that holds
    // its id.
    by_mini_.erase(it->second.win.get());
    minis_.erase(it);
    // A window that vanishes in mid-drag ends the press; the button release that follows is then
    // ignored.
    if (press_.client == client)
        press_ = {};
    if (balloon_client_ == client)
        HideBalloon();
}

// Works out the place, colours and text the miniature should have, then sends X requests only for
// what differs from the values stored in its Mini. It also creates the child window on first need.
void Pager::UpdateMini(uint32_t client)
{
    Display* d = dpy_.get();
    const WindowState* w = state_.Find(client);
    if (!w || client == win_.get() || w->skips_list()) {
        DropMini(client);
        return;
    }
    int desk = w->ShownDesk(state_.desk());
    std::optional<Rect> r;
    bool icon = w->iconified;
    std::u32string text;
    if (!icon) {
        r = layout_.Miniature(desk, w->DesktopX(state_.viewport_x()),
                              w->DesktopY(state_.viewport_y()), w->width, w->height);
    } else if (o_.icons && w->icon_shown) {
        // An icon is a small label of its icon name at the icon's place.
        text = DecodeTitle(w->icon_title.empty() ? w->title : w->icon_title, 64);
        // Asks for a 1x1 area just to find the point where the icon lies; nothing comes back when
        // that point is outside the desk.
        std::optional<Rect> at = layout_.Miniature(desk, w->IconDesktopX(state_.viewport_x()),
                                                   w->IconDesktopY(state_.viewport_y()), 1, 1, 1);
        if (at) {
            Rect pages = layout_.Pages(desk);
            // The label fits its text but is no larger than one page: text 30 wide gives 34 on a
            // 60 pixel page.
            int lw = std::min(small_font_.Width(text) + 4, layout_.page_width());
            int lh = std::min(small_font_.height() + 2, layout_.page_height());
            // Applied after the page limit, so on tiny pages this minimum wins and room remains
            // inside the border.
            lw = std::max(lw, 4);
            lh = std::max(lh, 3);
            Rect lr{at->x, at->y, lw, lh};
            // Slides the label back inside the desk's right edge: with pages from 0 to 180 and a
            // 34 wide label, x is at most 146.
            lr.x = std::min(lr.x, pages.x + pages.width - lw);
            lr.y = std::min(lr.y, pages.y + pages.height - lh);
            r = lr;
        }
    }
    // Nothing to show, yet the client still exists: its window is unmapped and kept, ready to be
    // mapped again.
    if (!r) {
        auto it = minis_.find(client);
        if (it != minis_.end() && it->second.mapped) {
            XUnmapWindow(d, it->second.win.get());
            it->second.mapped = false;
        }
        return;
    }
    // Until the highlight colours are known, the focused window is painted like the others.
    bool focused = client == state_.focus() && state_.hilite_known();
    unsigned long back = focused ? state_.hilite_back() : icon ? o_.icon_back : o_.window_back;
    unsigned long border = focused ? state_.hilite_fore() : o_.window_border;

    auto [it, added] = minis_.try_emplace(client);
    Mini& mini = it->second;
    // The X border is drawn outside the window: the rectangle includes it.
    unsigned iw = static_cast<unsigned>(std::max(r->width - 2, 1));
    unsigned ih = static_cast<unsigned>(std::max(r->height - 2, 1));
    if (added) {
        XSetWindowAttributes a{};
        a.background_pixel = back;
        a.border_pixel = border;
        // Button events are left out on purpose: they pass up to the pager's window, which gets
        // them in its own coordinates with the miniature as subwindow.
        a.event_mask = EnterWindowMask | LeaveWindowMask | ExposureMask;
        mini.win = XWindow(d, XCreateWindow(d, win_.get(), r->x, r->y, iw, ih, 1, CopyFromParent,
                                            InputOutput, CopyFromParent,
                                            CWBackPixel | CWBorderPixel | CWEventMask, &a));
        by_mini_[mini.win.get()] = client;
        // Recorded at creation so that the comparisons below find nothing to change for a new
        // window.
        mini.rect = *r;
        mini.back = back;
        mini.border = border;
    }
    // While the user drags it, the miniature follows the pointer; a packet arriving meanwhile must
    // not pull it away.
    bool dragged = press_.dragging && press_.client == client;
    if (mini.rect != *r && !dragged) {
        XMoveResizeWindow(d, mini.win.get(), r->x, r->y, iw, ih);
        mini.rect = *r;
    }
    bool repaint = false;
    if (mini.back != back) {
        // X does not repaint a window when its background changes, so a clear has to follow. A new
        // border, below, shows at once.
        XSetWindowBackground(d, mini.win.get(), back);
        mini.back = back;
        repaint = true;
    }
    if (mini.border != border) {
        XSetWindowBorder(d, mini.win.get(), border);
        mini.border = border;
    }
    if (mini.icon != icon || mini.text != text) {
        mini.icon = icon;
        mini.text = text;
        repaint = true;
    }
    // Mapping brings an Expose event, and that draws the label; only a window already mapped has
    // to be repainted here.
    if (!mini.mapped) {
        XMapWindow(d, mini.win.get());
        mini.mapped = true;
    } else if (repaint) {
        XClearWindow(d, mini.win.get());
        DrawIconLabel(mini);
    }
}

void Pager::DrawIconLabel(const Mini& mini)
{
    if (!mini.icon || mini.text.empty())
        return;
    Display* d = dpy_.get();
    XGC gc(d, mini.win.get());
    XSetForeground(d, gc.get(), o_.fore);
    small_font_.Draw(d, mini.win.get(), gc.get(), 1, small_font_.ascent(), mini.text);
}

// Paints from back to front: highlights first, then text and page lines over them. The miniatures
// are child windows, so neither the clear nor the drawing touches them.
void Pager::DrawBackground()
{
    Display* d = dpy_.get();
    Window w = win_.get();
    XGC gc(d, w);
    XClearWindow(d, w);
    const PagerShape& s = layout_.shape();
    for (int desk = s.first_desk; desk < s.first_desk + s.desks; ++desk) {
        bool current = desk == state_.desk();
        Rect pages = layout_.Pages(desk);
        if (s.label_height > 0) {
            Rect l = layout_.Label(desk);
            if (current) {
                XSetForeground(d, gc.get(), o_.hilite);
                XFillRectangle(d, w, gc.get(), l.x, l.y, static_cast<unsigned>(l.width),
                               static_cast<unsigned>(l.height));
            }
            auto it = o_.desk_names.find(desk);
            std::u32string name = font_.Fit(
                DecodeTitle(
                    it != o_.desk_names.end() ? it->second : "Desk " + std::to_string(desk), 256),
                l.width - 2);
            // Centres the name, at least one pixel from the left: 36 wide in a 180 wide label
            // starts at 72.
            int tx = l.x + std::max(1, (l.width - font_.Width(name)) / 2);
            XSetForeground(d, gc.get(), o_.fore);
            font_.Draw(d, w, gc.get(), tx, l.y + 1 + font_.ascent(), name);
        }
        if (current) {
            // The page holding the view's top left corner: with the viewport at 2500 on a 1920
            // wide screen, column 1.
            Rect pg = layout_.Page(desk, state_.viewport_x() / screen_w_,
                                   state_.viewport_y() / screen_h_);
            XSetForeground(d, gc.get(), o_.hilite);
            XFillRectangle(d, w, gc.get(), pg.x, pg.y, static_cast<unsigned>(pg.width),
                           static_cast<unsigned>(pg.height));
        }
        XSetForeground(d, gc.get(), o_.fore);
        // Starts at 1 because the outer edges come from the rectangle below.
        for (int c = 1; c < s.page_columns; ++c) {
            int x = pages.x + c * layout_.page_width();
            XDrawLine(d, w, gc.get(), x, pages.y, x, pages.y + pages.height - 1);
        }
        for (int r = 1; r < s.page_rows; ++r) {
            int y = pages.y + r * layout_.page_height();
            XDrawLine(d, w, gc.get(), pages.x, y, pages.x + pages.width - 1, y);
        }
        // XDrawRectangle covers one pixel more than the width and height it is given, so one is
        // taken off to stay inside the pages.
        XDrawRectangle(d, w, gc.get(), pages.x, pages.y,
                       static_cast<unsigned>(std::max(pages.width - 1, 0)),
                       static_cast<unsigned>(std::max(pages.height - 1, 0)));
    }
}

void Pager::ShowBalloon()
{
    Display* d = dpy_.get();
    // Cleared before any return, or WakeAt would keep asking for a time already past.
    balloon_pending_ = false;
    const WindowState* w = state_.Find(balloon_client_);
    auto it = minis_.find(balloon_client_);
    if (!w || it == minis_.end() || !it->second.mapped) {
        HideBalloon();
        return;
    }
    // Leaves 8 pixels: 6 for the padding in bw and 2 for the border. On a 1920 wide screen the
    // text is at most 1912 and the whole balloon 1920.
    balloon_text_ = font_.Fit(DecodeTitle(w->label(), 1000), screen_w_ - 8);
    if (balloon_text_.empty())
        balloon_text_ = U" ";
    // The whole title, as far as it goes, in the window's name: what a
    // screen reader or a test can read.
    std::string utf8 = ValidUtf8(w->label(), 1024);
    XChangeProperty(d, balloon_.get(), XInternAtom(d, "_NET_WM_NAME", False),
                    XInternAtom(d, "UTF8_STRING", False), 8, PropModeReplace,
                    reinterpret_cast<const unsigned char*>(utf8.data()),
                    static_cast<int>(utf8.size()));
    int bw = std::min(font_.Width(balloon_text_) + 6, screen_w_ - 2);
    int bh = font_.height() + 4;
    int x = 0, y = 0;
    Window child;
    const Rect& r = it->second.rect;
    XTranslateCoordinates(d, win_.get(), DefaultRootWindow(d), r.x, r.y + r.height + 2, &x, &y,
                          &child);
    // The second try starts bh + 4 above the miniature; the balloon with its border takes bh + 2,
    // which leaves a gap of 2.
    if (y + bh + 2 > screen_h_)  // below the pager there is no room: above it
        XTranslateCoordinates(d, win_.get(), DefaultRootWindow(d), r.x, r.y - bh - 4, &x, &y,
                              &child);
    // The inner max keeps the upper bound from falling below 0, as std::clamp requires.
    x = std::clamp(x, 0, std::max(0, screen_w_ - bw - 2));
    y = std::clamp(y, 0, std::max(0, screen_h_ - bh - 2));
    XMoveResizeWindow(d, balloon_.get(), x, y, static_cast<unsigned>(bw),
                      static_cast<unsigned>(bh));
    XMapRaised(d, balloon_.get());
    // Zero width and height mean the whole window, and True asks for an Expose event. HandleX
    // draws the text on it, also when the balloon was already mapped with an older title.
    XClearArea(d, balloon_.get(), 0, 0, 0, 0, True);
    balloon_shown_ = true;
}

// Also cancels a delay still running and forgets the client, so it serves for every way a balloon
// can end.
void Pager::HideBalloon()
{
    balloon_pending_ = false;
    balloon_client_ = 0;
    if (balloon_shown_)
        XUnmapWindow(dpy_.get(), balloon_.get());
    balloon_shown_ = false;
}

void Pager::Press(const XButtonEvent& e)
{
    HideBalloon();
    // The first button owns the press until it is released; others pressed meanwhile are ignored.
    if (press_.down)
        return;
    press_ = {};
    press_.down = true;
    press_.button = e.button;
    press_.x = e.x;
    press_.y = e.y;
    uint32_t client = ClientOf(e.subwindow);
    auto it = minis_.find(client);
    const WindowState* w = state_.Find(client);
    // Icons are not dragged: a drop would move the icon, not the window.
    if (it != minis_.end() && w && !w->iconified) {
        // Pressed at 50,20 on a miniature at 40,15, the offset is 10,5. For icons and the
        // background client stays 0, so Motion does nothing and the release counts as a click.
        press_.client = client;
        press_.off_x = e.x - it->second.rect.x;
        press_.off_y = e.y - it->second.rect.y;
    }
}

void Pager::Motion(int x, int y)
{
    if (!press_.down || !press_.client)
        return;
    // Tested on each axis: 3 pixels are still a click, 4 start a drag. Once dragging, small moves
    // count too, so the miniature can return to its start.
    if (!press_.dragging && std::abs(x - press_.x) <= kDragThreshold &&
        std::abs(y - press_.y) <= kDragThreshold)
        return;
    auto it = minis_.find(press_.client);
    if (it == minis_.end())
        return;
    press_.dragging = true;
    Display* d = dpy_.get();
    XRaiseWindow(d, it->second.win.get());
    // mini.rect is not updated here; Release brings it back in step with the window.
    XMoveWindow(d, it->second.win.get(), x - press_.off_x, y - press_.off_y);
}

void Pager::Release(const XButtonEvent& e)
{
    if (!press_.down || e.button != press_.button)
        return;
    auto p = press_;
    // Reset before any return, so that every path leaves the pager ready for the next press and
    // UpdateMini free to move the miniature.
    press_ = {};
    std::optional<PagerLayout::Hit> hit = layout_.At(e.x, e.y);
    if (!p.dragging) {
        if (!hit)
            return;
        // The desk is changed first, so that GotoPage applies to the desk that was clicked.
        if (hit->desk != state_.desk())
            Send("Desk 0 " + std::to_string(hit->desk));
        Send("GotoPage " + std::to_string(hit->column) + " " + std::to_string(hit->row));
        return;
    }
    const WindowState* w = state_.Find(p.client);
    if (!w || !hit) {
        // Dropped outside every desk's pages. Emptying the stored rectangle makes UpdateMini see a
        // difference and move the miniature back.
        dirty_.insert(p.client);
        auto it = minis_.find(p.client);
        if (it != minis_.end())  // back where it belongs
            it->second.rect = {};
        return;
    }
    int dx = 0, dy = 0;
    // Converts the miniature's corner, not the pointer. With 60 pixel pages for a 1920 wide
    // screen, a corner 70 pixels into the desk gives 2240; with the viewport at 1920, the command
    // says 320p.
    layout_.ToDesktop(hit->desk, e.x - p.off_x, e.y - p.off_y, &dx, &dy);
    // Frame positions are relative to the viewport, on every desk.
    int sx = dx - state_.viewport_x(), sy = dy - state_.viewport_y();
    Send("Move " + std::to_string(sx) + "p " + std::to_string(sy) + "p", w->window);
    if (hit->desk != w->desk)
        Send("WindowsDesk " + std::to_string(hit->desk), w->window);
    // Until Ortzen's answer comes the miniature stays where it was dropped.
    auto it = minis_.find(p.client);
    // Records where the miniature really is, so the next UpdateMini moves it even if the window
    // ends up in its old place.
    if (it != minis_.end()) {
        it->second.rect.x = e.x - p.off_x;
        it->second.rect.y = e.y - p.off_y;
    }
}

void Pager::HandleX(XEvent& e)
{
    Display* d = dpy_.get();
    switch (e.type) {
    case Expose:
        if (e.xexpose.window == win_.get()) {
            // count tells how many Expose events are still to follow; drawing is done whole, so
            // the last one is enough.
            if (e.xexpose.count == 0)
                redraw_ = true;
        } else if (e.xexpose.window == balloon_.get()) {
            if (e.xexpose.count == 0) {
                XGC gc(d, balloon_.get());
                XSetForeground(d, gc.get(), o_.fore);
                // The offsets 3 and 2 are half of the 6 and 4 pixels ShowBalloon adds to the
                // text's size.
                font_.Draw(d, balloon_.get(), gc.get(), 3, 2 + font_.ascent(), balloon_text_);
            }
        } else if (e.xexpose.count == 0) {
            auto it = minis_.find(ClientOf(e.xexpose.window));
            if (it != minis_.end())
                DrawIconLabel(it->second);
        }
        break;
    case ConfigureNotify:
        if (TakeResize(e.xconfigure, win_.get(), &geom_))
            relayout_ = true;
        break;
    case ButtonPress:
        if (e.xbutton.window == win_.get())
            Press(e.xbutton);
        break;
    case ButtonRelease:
        if (e.xbutton.window == win_.get())
            Release(e.xbutton);
        break;
    case MotionNotify: {
        // Only the latest place matters.
        while (XCheckTypedWindowEvent(d, win_.get(), MotionNotify, &e)) {
        }
        Motion(e.xmotion.x, e.xmotion.y);
        break;
    }
    case EnterNotify:
        // No balloon during a press, where it would cover the drag. Entering another miniature
        // starts the delay afresh.
        if (uint32_t c = ClientOf(e.xcrossing.window); c && o_.balloons && !press_.down) {
            HideBalloon();
            balloon_client_ = c;
            balloon_pending_ = true;
            balloon_at_ = Clock::now() + std::chrono::milliseconds(o_.balloon_delay_ms);
        }
        break;
    case LeaveNotify:
        // Only leaving the miniature the balloon belongs to ends it.
        if (ClientOf(e.xcrossing.window) == balloon_client_ &&
            e.xcrossing.detail != NotifyInferior)
            HideBalloon();
        break;
    default: break;
    }
}

}  // namespace
}  // namespace ortzmods

int main(int argc, char** argv)
{
    return ortzmods::ModuleMain<ortzmods::Pager>(argc, argv, "OrtzenPager", ortzmods::kMask);
}
