// OrtzenTasks: a module that lists the open windows as buttons along a
// screen edge. A click on a button brings its window to the front (back
// from its icon, on its desk and page); a click on the button of the window
// that has the focus iconifies it.
//
// Each button is a child window of the bar, so a test or a user sees its
// place directly; the bar redraws only the buttons whose look changed.
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <algorithm>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "../common/desktop_state.h"
#include "../common/module_loop.h"
#include "../common/settings.h"
#include "../common/xkit.h"
#include "ortzen/module.h"
#include "tasks_layout.h"

namespace ortzmods {
namespace {

// Keeps one child window per listed client in step with the window manager's packets and turns
// clicks into commands for it. Apply folds a packet into state_ and merely notes what it touched
// in dirty_ and relayout_; Sync later works those notes off by creating, moving, removing and
// redrawing buttons. HandleX takes the X events, repaints through Draw and hands a finished click
// to Clicked, which sends the commands. buttons_ and by_button_ must change together, since events
// and Draw find the client through by_button_.
constexpr uint32_t kMask = ortzen::DeskChanged | ortzen::PageChanged | ortzen::WindowAdded |
                           ortzen::WindowConfigured | ortzen::FocusChanged |
                           ortzen::WindowDestroyed | ortzen::WindowIconified |
                           ortzen::WindowDeiconified | ortzen::WindowTitle | ortzen::IconTitle |
                           ortzen::WindowListEnd | ortzen::ConfigLine | ortzen::ConfigEnd |
                           ortzen::CommandDone;

struct Options {
    std::string geometry;
    unsigned long back, fore, icon_fore, button_back;
    std::string font;
    int button_width = 160;
};

// The look of one button, as last drawn.
struct Look {
    std::u32string text;
    bool focused = false, iconified = false;
    unsigned long back = 0, fore = 0;
    // Compares all the fields, so Sync can skip a button whose whole look is unchanged.
    bool operator==(const Look&) const = default;
};

struct Button {
    XWindow win;
    Rect rect;
    Look look;
    // False until the first Draw. A client with an empty title can have a look equal to the
    // initial one, and without this flag Sync would then never draw its edges.
    bool drawn = false;
};

class Tasks : public ModuleProgram {
public:
    Tasks(ortzen::Module& m, DisplayPtr dpy, const Settings& settings);

private:
    void Apply(const ortzen::Packet& p) override;
    void HandleX(XEvent& e) override;
    void Sync() override;
    void Draw(Button& b);
    void Clicked(uint32_t client);
    void SetStrut();
    Look LookOf(const WindowState& w) const;
    bool Listed(const WindowState& w) const;

    // The order of the members matters: font_ is opened with o_.font, so o_ comes first, and
    // buttons_ stands after win_ so that the child windows are released before their parent.
    Options o_;
    int screen_w_, screen_h_;
    XFont font_;
    Geometry geom_;
    XWindow win_;
    unsigned long light_, dark_;
    DesktopState state_;
    std::unordered_map<uint32_t, Button> buttons_;  // by client window
    std::unordered_map<Window, uint32_t> by_button_;
    std::vector<uint32_t> order_;  // the buttons from the start of the bar
    // True from the start, so that the first Sync lays out the bar without a packet asking for it.
    bool relayout_ = true;
    // Clients whose look or place in the list may have changed; an id here need not have a button.
    std::unordered_set<uint32_t> dirty_;
    // The client whose button is held down with Button1, or 0 for none.
    uint32_t pressed_ = 0;
};

Options ReadOptions(Display* dpy, const Settings& s)
{
    Options o;
    unsigned long black = BlackPixel(dpy, DefaultScreen(dpy));
    unsigned long white = WhitePixel(dpy, DefaultScreen(dpy));
    o.geometry = s.Get("Geometry");
    o.back = Pixel(dpy, s.Get("Back", "#a0a0a0"), white);
    o.button_back = Pixel(dpy, s.Get("ButtonBack", "#c0c0c0"), white);
    o.fore = Pixel(dpy, s.Get("Fore", "black"), black);
    o.icon_fore = Pixel(dpy, s.Get("IconFore", "#505050"), black);
    // "fixed", with every character it has.
    o.font = s.Get("Font", "-misc-fixed-medium-r-semicondensed--13-120-75-75-c-60-iso10646-1");
    o.button_width = s.GetInt("ButtonWidth", 160, 8, 4000);
    return o;
}

// The display has been moved into the base class by the time these members are built, so they go
// through dpy_ and not the emptied parameter.
Tasks::Tasks(ortzen::Module& m, DisplayPtr dpy, const Settings& settings)
    : ModuleProgram(m, std::move(dpy)),
      o_(ReadOptions(dpy_.get(), settings)),
      screen_w_(DisplayWidth(dpy_.get(), DefaultScreen(dpy_.get()))),
      screen_h_(DisplayHeight(dpy_.get(), DefaultScreen(dpy_.get()))),
      font_(dpy_.get(), o_.font)
{
    Display* d = dpy_.get();
    // Room for a button 6 pixels taller than the font, with a gap above and below: a 13 pixel font
    // gives 13 + 6 + 4 = 23.
    int h = font_.height() + 6 + 2 * kButtonGap;
    geom_ = ParseGeometry(o_.geometry, {0, screen_h_ - h, screen_w_, h}, screen_w_, screen_h_);
    light_ = Shade(d, o_.button_back, 160);
    dark_ = Shade(d, o_.button_back, 50);
    XSetWindowAttributes a{};
    a.background_pixel = o_.back;
    a.event_mask = StructureNotifyMask;
    win_ = XWindow(d, XCreateWindow(d, DefaultRootWindow(d), geom_.x, geom_.y,
                                    static_cast<unsigned>(geom_.width),
                                    static_cast<unsigned>(geom_.height), 0, CopyFromParent,
                                    InputOutput, CopyFromParent, CWBackPixel | CWEventMask, &a));
    SetModuleWindowProperties(d, win_.get(), settings.name(), "OrtzenTasks", geom_);
    Atom type = XInternAtom(d, "_NET_WM_WINDOW_TYPE", False);
    Atom dock = XInternAtom(d, "_NET_WM_WINDOW_TYPE_DOCK", False);
    // Xlib takes format 32 data as an array of long, which an Atom matches in size.
    XChangeProperty(d, win_.get(), type, XA_ATOM, 32, PropModeReplace,
                    reinterpret_cast<unsigned char*>(&dock), 1);
    SetStrut();
    // Mapped last, so that a window manager finds the type and the strut in place when it first
    // handles the window.
    XMapWindow(d, win_.get());
}

// Reserves the edge the bar lies along, for window managers that keep
// windows off it.
void Tasks::SetStrut()
{
    // left, right, top, bottom, then the start and end of each along its edge.
    long s[12] = {};
    const Geometry& g = geom_;
    // The edge the bar is nearer to, along its longer side.
    bool across = g.width >= g.height;
    int pos = across ? g.y : g.x, size = across ? g.height : g.width;
    int screen = across ? screen_h_ : screen_w_;
    // The middle of the bar decides. A bar at y 1057, 23 high, on a screen 1080 high has 1057 + 11
    // past 540, so it is far: edge is 3, s[3] is 1080 - 1057 = 23, and its extent goes to s[10]
    // and s[11].
    bool far = pos + size / 2 >= screen / 2;
    int edge = (across ? 2 : 0) + (far ? 1 : 0);
    // Measured from the screen edge, not from the bar: one at y 10 and 23 high reserves 33, the
    // strip above it included.
    s[edge] = far ? screen - pos : pos + size;
    s[4 + 2 * edge] = across ? g.x : g.y;
    s[5 + 2 * edge] = across ? g.x + g.width - 1 : g.y + g.height - 1;
    Display* d = dpy_.get();
    XChangeProperty(d, win_.get(), XInternAtom(d, "_NET_WM_STRUT_PARTIAL", False), XA_CARDINAL, 32,
                    PropModeReplace, reinterpret_cast<unsigned char*>(s), 12);
    // The plain strut is the first four values alone, without the extents.
    XChangeProperty(d, win_.get(), XInternAtom(d, "_NET_WM_STRUT", False), XA_CARDINAL, 32,
                    PropModeReplace, reinterpret_cast<unsigned char*>(s), 4);
}

// The answer can change during a window's life, so Sync asks again for each dirty window instead
// of keeping it.
bool Tasks::Listed(const WindowState& w) const
{
    return w.window != win_.get() && !w.skips_list() && w.frame != 0;
}

Look Tasks::LookOf(const WindowState& w) const
{
    Look l;
    l.iconified = w.iconified;
    // An iconified window is not shown as focused even while state_ still names it as the focus.
    // Until the highlight is known the focus is not shown either, as there are no colours for it.
    l.focused = w.window == state_.focus() && state_.hilite_known() && !w.iconified;
    std::u32string name =
        DecodeTitle(w.iconified && !w.icon_title.empty() ? w.icon_title : w.label(), 512);
    // An icon's button is marked by the parentheses around its name.
    if (w.iconified) {
        l.text.reserve(name.size() + 2);
        l.text.push_back(U'(');
        l.text.append(name);
        l.text.push_back(U')');
    } else {
        l.text = std::move(name);
    }
    l.back = l.focused ? state_.hilite_back() : o_.button_back;
    l.fore = l.focused ? state_.hilite_fore() : w.iconified ? o_.icon_fore : o_.fore;
    return l;
}

// Touches no button itself, so a burst of packets costs one pass of Sync over the windows
// concerned, however often each was named.
void Tasks::Apply(const ortzen::Packet& p)
{
    Update u = state_.Apply(p);
    if (u.changes & (kChangedWindow | kChangedName))
        dirty_.insert(u.window);
    // Both ends of the change: the old button has to lose its highlight when the new one gains it.
    if (u.changes & kChangedFocus) {
        dirty_.insert(u.window);
        dirty_.insert(u.previous);
    }
    if (u.changes & (kChangedRemoved | kChangedListEnd))
        relayout_ = true;
    if (u.changes & kChangedRemoved)
        dirty_.insert(u.window);
}

void Tasks::Sync()
{
    Display* d = dpy_.get();
    // A window enters the list, or leaves it, by its first configuration
    // or by a change of its flags.
    for (uint32_t id : dirty_) {
        const WindowState* w = state_.Find(id);
        bool want = w && Listed(*w);
        if (want != (buttons_.count(id) > 0))
            relayout_ = true;
    }
    if (relayout_) {
        relayout_ = false;
        std::vector<uint32_t> order;
        for (const WindowState* w : state_.Ordered())
            if (Listed(*w))
                order.push_back(w->window);
        // The by_button_ entry goes first, while the button can still tell its X window. Dropping
        // pressed_ keeps a later release from counting as a click on a button that is gone.
        for (auto it = buttons_.begin(); it != buttons_.end();) {
            const WindowState* w = state_.Find(it->first);
            if (!w || !Listed(*w)) {
                by_button_.erase(it->second.win.get());
                if (pressed_ == it->first)
                    pressed_ = 0;
                it = buttons_.erase(it);
            } else {
                ++it;
            }
        }
        std::vector<Rect> rects = ButtonRects(static_cast<int>(order.size()), geom_.width,
                                              geom_.height, o_.button_width, font_.height() + 6);
        for (size_t i = 0; i < order.size(); ++i) {
            // An existing button is left as it is, so its X window and last look survive a new
            // layout.
            auto [it, added] = buttons_.try_emplace(order[i]);
            Button& b = it->second;
            const Rect& r = rects[i];
            if (added) {
                XSetWindowAttributes a{};
                a.background_pixel = o_.button_back;
                a.event_mask = ExposureMask | ButtonPressMask | ButtonReleaseMask;
                b.win = XWindow(
                    d, XCreateWindow(d, win_.get(), r.x, r.y, static_cast<unsigned>(r.width),
                                     static_cast<unsigned>(r.height), 0, CopyFromParent,
                                     InputOutput, CopyFromParent, CWBackPixel | CWEventMask, &a));
                // Needed before the first Draw, whose at() throws for a window it does not know.
                by_button_[b.win.get()] = order[i];
                b.rect = r;
                // Matches the background the window was created with. Left at 0, a first look
                // whose colour is pixel 0 would seem unchanged below, and the window would keep
                // the wrong background.
                b.look.back = o_.button_back;
                XMapWindow(d, b.win.get());
                dirty_.insert(order[i]);
            } else if (b.rect != r) {
                XMoveResizeWindow(d, b.win.get(), r.x, r.y, static_cast<unsigned>(r.width),
                                  static_cast<unsigned>(r.height));
                b.rect = r;
                dirty_.insert(order[i]);
            }
        }
        order_ = std::move(order);
    }
    for (uint32_t id : dirty_) {
        auto it = buttons_.find(id);
        const WindowState* w = state_.Find(id);
        // Removed and unlisted windows are in dirty_ too, but have nothing to draw.
        if (it == buttons_.end() || !w)
            continue;
        Look l = LookOf(*w);
        if (it->second.drawn && l == it->second.look)
            continue;
        // A new background shows only once the window is cleared, so this comes before
        // XClearWindow.
        if (l.back != it->second.look.back)
            XSetWindowBackground(d, it->second.win.get(), l.back);
        it->second.look = l;
        XClearWindow(d, it->second.win.get());
        Draw(it->second);
    }
    dirty_.clear();
    // Xlib buffers requests; this sends them off now.
    XFlush(d);
}

// Draws edges and text from b.look without clearing, so Sync stores the new look and clears the
// window before calling it.
void Tasks::Draw(Button& b)
{
    Display* d = dpy_.get();
    Window w = b.win.get();
    XGC gc(d, w);
    int bw = b.rect.width, bh = b.rect.height;
    // Raised, or pressed in for the window that has the focus.
    bool in = b.look.focused || pressed_ == by_button_.at(w);
    XSetForeground(d, gc.get(), in ? dark_ : light_);
    XDrawLine(d, w, gc.get(), 0, 0, bw - 1, 0);
    XDrawLine(d, w, gc.get(), 0, 0, 0, bh - 1);
    XSetForeground(d, gc.get(), in ? light_ : dark_);
    XDrawLine(d, w, gc.get(), 0, bh - 1, bw - 1, bh - 1);
    XDrawLine(d, w, gc.get(), bw - 1, 0, bw - 1, bh - 1);
    XSetForeground(d, gc.get(), b.look.fore);
    // Centres the line of text: a button 19 high and a 13 pixel font leave 3 pixels above, and the
    // baseline lies an ascent below that.
    int ty = (bh - font_.height()) / 2 + font_.ascent();
    // The text keeps 4 pixels free on either side and shifts by one right and down when the button
    // is pressed in.
    font_.Draw(d, w, gc.get(), 4 + (in ? 1 : 0), ty + (in ? 1 : 0),
               font_.Fit(b.look.text, bw - 8));
    b.drawn = true;
}

void Tasks::Clicked(uint32_t client)
{
    // An iconify or a focus change that happened just before the click
    // decides what the click does.
    CatchUp();
    // Looked up only after CatchUp, because the window may have gone in the meantime.
    const WindowState* w = state_.Find(client);
    if (!w)
        return;
    if (!w->iconified && client == state_.focus()) {
        Send("Iconify 1", client);
        return;
    }
    // The icon is opened first, so that Focus and Raise act on a window that is back on show.
    if (w->iconified)
        Send("Iconify -1", client);
    // Focus goes to the window's desk and page and raises it there.
    Send("Focus", client);
    Send("Raise", client);
}

void Tasks::HandleX(XEvent& e)
{
    switch (e.type) {
    case Expose:
        // Expose events come in series; count is 0 on the last, so the button is drawn once for
        // all of them.
        if (e.xexpose.count == 0) {
            // Checked with count first, since operator[] alone would add an entry for an unknown
            // window. The 0 used instead is no window's id.
            auto it = buttons_.find(
                by_button_.count(e.xexpose.window) ? by_button_[e.xexpose.window] : 0);
            if (it != buttons_.end())
                Draw(it->second);
        }
        break;
    case ConfigureNotify:
        // geom_ is updated here, and the buttons follow it at the next Sync.
        if (TakeResize(e.xconfigure, win_.get(), &geom_))
            relayout_ = true;
        break;
    case ButtonPress: {
        auto it = by_button_.find(e.xbutton.window);
        if (it != by_button_.end() && e.xbutton.button == Button1) {
            pressed_ = it->second;
            Draw(buttons_.at(pressed_));
        }
        break;
    }
    case ButtonRelease: {
        // Cleared before the Draw below, so that the button is drawn raised again unless it has
        // the focus.
        uint32_t was = pressed_;
        pressed_ = 0;
        auto it = buttons_.find(was);
        if (e.xbutton.button != Button1 || it == buttons_.end())
            break;
        // Wipes the text drawn one pixel off while the button was held. X reports the release to
        // the window that got the press, so the coordinates tested next can be negative or beyond
        // its size.
        XClearWindow(dpy_.get(), it->second.win.get());
        Draw(it->second);
        // Let go outside the button: no click.
        if (e.xbutton.x >= 0 && e.xbutton.y >= 0 && e.xbutton.x < it->second.rect.width &&
            e.xbutton.y < it->second.rect.height)
            Clicked(was);
        break;
    }
    default: break;
    }
}

}  // namespace
}  // namespace ortzmods

int main(int argc, char** argv)
{
    return ortzmods::ModuleMain<ortzmods::Tasks>(argc, argv, "OrtzenTasks", ortzmods::kMask);
}
