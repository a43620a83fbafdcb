// The Extended Window Manager Hints beside the ICCCM ones. Root properties
// are written when the main loop is about to wait, from what changed since
// (the packets modules were sent say what); client requests run the same
// commands a binding would, so modules hear of them alike.
#include "core/ewmh.h"

#include <X11/Xatom.h>
#include <X11/Xutil.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <csignal>
#include <cstring>
#include <ctime>
#include <string>
#include <map>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "config/decorations.h"
#include "config/functions.h"
#include "config/style.h"
#include "core/add_window.h"
#include "core/client_props.h"
#include "core/event_queue.h"
#include "core/events.h"
#include "core/lifecycle.h"
#include "core/ortz.h"
#include "decor/frame.h"
#include "desktop/virtual.h"
#include "lib/msg.h"
#include "lib/strutils.h"
#include "modules/module.h"
#include "ops/focus.h"
#include "ops/icons.h"

// Mirrors window and desktop state into EWMH properties and turns EWMH requests back into
// commands. Packets, stacking calls and property events update the lists and dirty marks here;
// EwmhIdle then compares against the values last written and sends the differences. In the other
// direction, EwmhClientMessage clamps a request's numbers and runs a command or a made-up
// configure request. Capture has a fixed order: EwmhCaptureStyle reads the hints before the frame
// exists, EwmhCaptured carries out the requested states afterwards. EwmhInternAtoms has to run
// before the rest, since properties and messages are recognised through NetAtom.
Atom NetAtom[NET_ATOM_COUNT];
bool ReplaceRunningWM = false;

namespace {

// XInternAtoms fills NetAtom from this list by position, so the order must be that of
// NetAtomIndex. The assertion below compares the sizes alone: two swapped names would still
// compile and then exchange their meaning. Two loops also lean on the order: ReadType walks the
// window types from DESKTOP to NORMAL, and EwmhStartup announces the entries ahead of NET_WM_PID.
constexpr const char* kAtomNames[] = {
    "_NET_SUPPORTED",
    "_NET_SUPPORTING_WM_CHECK",
    "_NET_CLIENT_LIST",
    "_NET_CLIENT_LIST_STACKING",
    "_NET_NUMBER_OF_DESKTOPS",
    "_NET_DESKTOP_GEOMETRY",
    "_NET_DESKTOP_VIEWPORT",
    "_NET_CURRENT_DESKTOP",
    "_NET_DESKTOP_NAMES",
    "_NET_ACTIVE_WINDOW",
    "_NET_WORKAREA",
    "_NET_CLOSE_WINDOW",
    "_NET_MOVERESIZE_WINDOW",
    "_NET_WM_MOVERESIZE",
    "_NET_RESTACK_WINDOW",
    "_NET_REQUEST_FRAME_EXTENTS",
    "_NET_WM_DESKTOP",
    "_NET_WM_WINDOW_TYPE",
    "_NET_WM_WINDOW_TYPE_DESKTOP",
    "_NET_WM_WINDOW_TYPE_DOCK",
    "_NET_WM_WINDOW_TYPE_TOOLBAR",
    "_NET_WM_WINDOW_TYPE_MENU",
    "_NET_WM_WINDOW_TYPE_UTILITY",
    "_NET_WM_WINDOW_TYPE_SPLASH",
    "_NET_WM_WINDOW_TYPE_DIALOG",
    "_NET_WM_WINDOW_TYPE_NOTIFICATION",
    "_NET_WM_WINDOW_TYPE_NORMAL",
    "_NET_WM_STATE",
    "_NET_WM_STATE_STICKY",
    "_NET_WM_STATE_MAXIMIZED_VERT",
    "_NET_WM_STATE_MAXIMIZED_HORZ",
    "_NET_WM_STATE_SKIP_TASKBAR",
    "_NET_WM_STATE_SKIP_PAGER",
    "_NET_WM_STATE_HIDDEN",
    "_NET_WM_STATE_FULLSCREEN",
    "_NET_WM_STATE_ABOVE",
    "_NET_WM_STATE_DEMANDS_ATTENTION",
    "_NET_WM_ALLOWED_ACTIONS",
    "_NET_WM_ACTION_MOVE",
    "_NET_WM_ACTION_RESIZE",
    "_NET_WM_ACTION_MINIMIZE",
    "_NET_WM_ACTION_STICK",
    "_NET_WM_ACTION_MAXIMIZE_HORZ",
    "_NET_WM_ACTION_MAXIMIZE_VERT",
    "_NET_WM_ACTION_FULLSCREEN",
    "_NET_WM_ACTION_CHANGE_DESKTOP",
    "_NET_WM_ACTION_CLOSE",
    "_NET_WM_ACTION_ABOVE",
    "_NET_WM_STRUT",
    "_NET_WM_STRUT_PARTIAL",
    "_NET_FRAME_EXTENTS",
    "_NET_WM_NAME",
    "_NET_WM_ICON_NAME",
    "_NET_WM_PING",
    "_NET_WM_ICON",
    "_NET_WM_PID",
    "UTF8_STRING",
    "MANAGER",
};
static_assert(std::size(kAtomNames) == NET_ATOM_COUNT);

// Client-message directions of _NET_WM_MOVERESIZE.
enum MoveResize : long {
    // StartMoveResize tests the range from this value up to MR_MOVE_KEYBOARD and names just the
    // two moves and the keyboard forms, so the directions between 0 and 7 need no names of their
    // own.
    MR_SIZE_TOPLEFT = 0,
    MR_SIZE_LEFT = 7,
    MR_MOVE = 8,
    MR_SIZE_KEYBOARD = 9,
    MR_MOVE_KEYBOARD = 10,
    MR_CANCEL = 11,
};

// The desk number that stands for all desks in _NET_WM_DESKTOP. It is 32 bits wide even where long
// has 64, so values from a client are cut to uint32_t before they are compared with it.
constexpr unsigned long kSticky = 0xFFFFFFFFUL;
// Desktops reported at most: a desk number a hostile client asks for is
// clamped below this, so no root property grows without bound.
constexpr int kMaxDesktops = 1024;
// DesktopsInUse reports at least this many, so the desktop count does not shrink below 4 when the
// higher desks are empty.
constexpr int kMinDesktops = 4;

// State bits kept per window beside the flags they mirror.
enum NetState : uint32_t {
    // One bit per state, so that a set of states fits a mask and two sets can be compared or
    // combined in one operation. A new bit needs an entry in kStates to be read and written, and a
    // line in StateOf to be reported.
    ST_STICKY = 1u << 0,
    ST_MAX_VERT = 1u << 1,
    ST_MAX_HORZ = 1u << 2,
    ST_SKIP_TASKBAR = 1u << 3,
    ST_SKIP_PAGER = 1u << 4,
    ST_HIDDEN = 1u << 5,
    ST_FULLSCREEN = 1u << 6,
    ST_ABOVE = 1u << 7,
    ST_ATTENTION = 1u << 8,
};
// Used in both directions: ReadStates and StateBit turn atoms into bits, and WriteWindow turns
// bits into atoms, in this order.
constexpr std::pair<NetAtomIndex, uint32_t> kStates[] = {
    {NET_WM_STATE_STICKY, ST_STICKY},
    {NET_WM_STATE_MAXIMIZED_VERT, ST_MAX_VERT},
    {NET_WM_STATE_MAXIMIZED_HORZ, ST_MAX_HORZ},
    {NET_WM_STATE_SKIP_TASKBAR, ST_SKIP_TASKBAR},
    {NET_WM_STATE_SKIP_PAGER, ST_SKIP_PAGER},
    {NET_WM_STATE_HIDDEN, ST_HIDDEN},
    {NET_WM_STATE_FULLSCREEN, ST_FULLSCREEN},
    {NET_WM_STATE_ABOVE, ST_ABOVE},
    {NET_WM_STATE_DEMANDS_ATTENTION, ST_ATTENTION},
};

// What the hints add to a managed window.
struct NetWindow {
    // Set once, from the first known type in EwmhCaptureStyle, and not read again later. The count
    // in desktop_windows relies on this: the type that raised it at capture is the one that lowers
    // it when the window goes.
    Atom type = None;
    uint32_t own_state = 0;  // states with no flag of their own: skip pager, attention
    // Between EwmhCaptureStyle and EwmhCaptured this field also carries ST_FULLSCREEN, as the note
    // of what to do once the frame exists. EwmhKeepsPosition reads it in that interval. Afterwards
    // 0 with IS_MAXIMIZED set means that the maximize was asked for elsewhere, and StateOf reports
    // both directions.
    uint32_t max_dims = 0;   // ST_MAX_VERT / ST_MAX_HORZ of the last maximize asked here
    bool fullscreen = false;
    // Whether the window was on top for its own sake. Full screen sets STAYS_ON_TOP too, and this
    // tells the two apart when the state is reported and when full screen ends or loses the focus.
    bool on_top_before_fullscreen = false;
    int saved[4] = {};  // frame before full screen
    bool has_strut = false;
    int strut[4] = {};  // left, right, top, bottom, clamped
    // As last written, to write only changes.
    uint32_t written_state = ~0u;
    // Differs from kSticky and from every real desk, so the first WriteWindow writes the property,
    // and CountDesk ignores it when the old desk is counted off.
    unsigned long written_desk = ~0ul - 1;
    long written_extents[4] = {-1, -1, -1, -1};
    uint32_t written_actions = ~0u;  // bits of kActions; none such at first
    // _NET_WM_PING: the time stamp of the ping not answered yet, and when
    // the client counts as not responding.
    bool ping_waits = false;
    // Together with ping_waits, the key a reply must match. ping_waits stays set after the
    // deadline, so a late answer is still recognised and clears not_responding.
    Time ping_time = CurrentTime;
    std::chrono::steady_clock::time_point ping_deadline;
    bool not_responding = false;
};

// Pointers from Net stay valid while other records come and go, as an unordered_map does not move
// its elements; they end when the window's own entry is erased.
std::unordered_map<Window, NetWindow> net_windows;  // by client window
// A window list kept as a root property: appended to where only windows
// were added since it was written, rewritten where anything else changed.
struct WindowList {
    // Starts with rewrite set, so the first Write replaces whatever an earlier manager left in the
    // property instead of appending to it.
    explicit WindowList(int property) : atom(property) {}
    int atom;
    std::vector<Window> items;
    // The first `written` items are what the server holds, as long as rewrite is false. Every
    // change must keep this true or set rewrite, because Write sends just the items after them.
    size_t written = 0;
    bool rewrite = true;

    bool Dirty() const { return rewrite || written != items.size(); }
    void Erase(Window w)
    {
        auto it = std::find(items.begin(), items.end(), w);
        if (it == items.end())
            return;
        // Removing an item the server has not seen needs no rewrite. With 3 written of 4 items,
        // erasing the fourth leaves 3 and 3, and the list is clean again; erasing the second
        // forces the whole list out.
        if (static_cast<size_t>(it - items.begin()) < written)
            rewrite = true;
        items.erase(it);
        written = std::min(written, items.size());
    }
    // The items from `from` on were replaced by `tail`: unchanged, appended
    // to, or changed.
    void Replaced(size_t from, const std::vector<Window>& old_tail)
    {
        // Compares the old tail with the new items at the same places. For [A,B,C], all written,
        // raising C gives the tail [C] again and nothing is sent. Raising A turns the tail [A,B,C]
        // into [B,C,A], which sets rewrite. A new D gives an empty old tail at index 3, so D is
        // merely appended.
        const size_t common = std::min(old_tail.size(), items.size() - from);
        if (!std::equal(old_tail.begin(), old_tail.begin() + static_cast<long>(common),
                        items.begin() + static_cast<long>(from)) ||
            old_tail.size() > items.size() - from) {
            if (from < written)
                rewrite = true;
            written = std::min(written, from);
        }
    }
    void Write()
    {
        // An append carries just the unsent items: with 3 written of 5, the words start at index
        // 3. A rewrite starts at 0 and may well send an empty list, which clears the property's
        // contents.
        const size_t start = rewrite ? 0 : written;
        std::vector<long> words(items.begin() + static_cast<long>(start), items.end());
        XChangeProperty(dpy, Scr.Root, NetAtom[atom], XA_WINDOW, 32,
                        rewrite ? PropModeReplace : PropModeAppend,
                        reinterpret_cast<const unsigned char*>(words.data()),
                        static_cast<int>(words.size()));
        rewrite = false;
        written = items.size();
    }
};
WindowList client_list{NET_CLIENT_LIST};        // capture order
WindowList stacking{NET_CLIENT_LIST_STACKING};  // bottom first
// Set by EwmhRestacked for the stack modes whose outcome depends on which windows overlap;
// EwmhIdle then asks the server, at the price of a round trip.
bool stacking_resync = true;                    // only the server knows the order
int desktop_windows = 0;                        // of type desktop, kept lowest
// Ordered by desk, so its last key is the highest desk with a window on it. CountDesk drops a desk
// whose count falls to zero, which DesktopsInUse depends on.
std::map<int, int> desk_use;                    // windows (not sticky) per desk, as written
bool desktops_dirty = true;
bool workarea_dirty = true;
std::unordered_set<Window> dirty_windows;
Window check_window = None;
Atom wm_selection = None;
// Matches neither a window nor None, so a first comparison would find a difference; EwmhStartup
// sets it to None when it writes the property itself.
Window written_active = ~0ul;
std::vector<long> written_desktop_words;  // count, current, geometry, viewport, workarea
int work_area[4] = {0, 0, 0, 0};
int reported_desktops = 0;
// Needed because the window that loses the focus is no longer known from Scr.Focus. FollowFocus
// looks it up again by id, so a window destroyed meanwhile simply yields no record.
Window fullscreen_focused = None;  // the full-screen window raised for having the focus
Window pinged_focus = None;        // the focused window pinged last, once per focus
// Windows whose ping waits for its deadline; the main loop wakes for them.
std::unordered_set<Window> ping_clock;
std::chrono::milliseconds ping_timeout{5000};

// Dereferences t, so callers check for a null record first. The result is null for a window that
// was not captured or whose record has been erased.
NetWindow* Net(const ManagedWindow* t)
{
    auto it = net_windows.find(t->client_window);
    return it == net_windows.end() ? nullptr : &it->second;
}

// A managed window by its client window only (not its frame or buttons).
ManagedWindow* ClientRecord(Window w)
{
    ManagedWindow* t = w ? FindWindowRecord(w) : nullptr;
    return t && t->client_window == w ? t : nullptr;
}

// The items are longs even where long has 64 bits, since that is how Xlib takes data of format 32;
// an int array would be read wrongly. n counts items, not bytes.
void Put32(Window w, int atom, Atom type, const long* data, int n)
{
    XChangeProperty(dpy, w, NetAtom[atom], type, 32, PropModeReplace,
                    reinterpret_cast<const unsigned char*>(data), n);
}

// The 32-bit items of a client property of the given type, at most max_items
// of them; empty when it is absent, of another type or format.
std::vector<long> Read32(Window w, int atom, Atom type, long max_items)
{
    if (!ClientHasProperty(NetAtom[atom]))
        return {};
    unsigned long n = 0;
    // The leading :: is needed: without it the name would find this function itself, which hides
    // the global one and takes other arguments.
    XPtr<long> p = ::Read32(w, NetAtom[atom], max_items, type, 0, n);
    return p ? std::vector<long>(p.get(), p.get() + n) : std::vector<long>{};
}

// Division that rounds down for negative a too, with b above zero. For b = 1920, a = -100 gives
// -(2019 / 1920) = -1, where plain division would give 0 and put a window left of the origin on
// the wrong page. a = -1920 gives -1 as well, and a = 2500 gives 1.
int FloorDiv(int a, int b) { return a >= 0 ? a / b : -((-a + b - 1) / b); }

// ---------------------------------------------------------------- reading hints

void ReadStrut(ManagedWindow* t, NetWindow& nw)
{
    // The partial form wins; its first four items are the plain strut.
    std::vector<long> v = Read32(t->client_window, NET_WM_STRUT_PARTIAL, XA_CARDINAL, 12);
    // A partial strut counts when all 12 items are there; a shorter one is dropped in favour of
    // the plain property, not read in part.
    if (v.size() < 12)
        v = Read32(t->client_window, NET_WM_STRUT, XA_CARDINAL, 4);
    const bool had = nw.has_strut;
    nw.has_strut = v.size() >= 4;
    // One side may reserve at most half the screen, so a client asking for 3000 pixels at the left
    // of a 1920 wide screen gets 960. The cast to 32 bits restores the sign first, and negative
    // values become 0.
    const int limit[4] = {Scr.MyDisplayWidth / 2, Scr.MyDisplayWidth / 2, Scr.MyDisplayHeight / 2,
                          Scr.MyDisplayHeight / 2};
    for (int i = 0; i < 4; ++i)
        nw.strut[i] =
            nw.has_strut ? static_cast<int>(ClampTo(static_cast<int32_t>(v[i]), 0, limit[i])) : 0;
    // The old strut counts too: when a client deletes its strut, has_strut is now false, but the
    // space it held has to be given back.
    if (had || nw.has_strut)
        workarea_dirty = true;
}

uint32_t ReadStates(Window w)
{
    uint32_t bits = 0;
    for (long a : Read32(w, NET_WM_STATE, XA_ATOM, 64))
        for (const auto& [atom, bit] : kStates)
            if (static_cast<Atom>(a) == NetAtom[atom])
                bits |= bit;
    return bits;
}

// The first type in the list that Ortzen knows, else none (normal).
Atom ReadType(Window w)
{
    // The outer loop follows the client's list, which is in order of preference, so an unknown
    // type is passed over and the next one gets its turn.
    for (long a : Read32(w, NET_WM_WINDOW_TYPE, XA_ATOM, 32))
        for (int i = NET_WM_WINDOW_TYPE_DESKTOP; i <= NET_WM_WINDOW_TYPE_NORMAL; ++i)
            if (static_cast<Atom>(a) == NetAtom[i])
                return NetAtom[i];
    return None;
}

bool IsType(const NetWindow* nw, int atom) { return nw && nw->type == NetAtom[atom]; }

// ---------------------------------------------------------------- what is reported

uint32_t StateOf(const ManagedWindow* t, const NetWindow& nw)
{
    // Just these two bits live in own_state. The others are derived from the flags each time, so a
    // state changed by a key binding or menu is reported without any bookkeeping here.
    uint32_t s = nw.own_state & (ST_SKIP_PAGER | ST_ATTENTION);
    if (t->flags & IS_STICKY)
        s |= ST_STICKY;
    if (t->flags & IS_MAXIMIZED)
        s |= nw.max_dims ? nw.max_dims : (ST_MAX_VERT | ST_MAX_HORZ);
    if (t->flags & SKIPS_WINDOW_LIST)
        s |= ST_SKIP_TASKBAR;
    if (t->flags & IS_ICONIFIED)
        s |= ST_HIDDEN;
    if (nw.fullscreen)
        s |= ST_FULLSCREEN;
    // A window kept on top merely because it is full screen is not reported as above. With
    // fullscreen true and on_top_before_fullscreen false the bit stays clear, although
    // STAYS_ON_TOP is set.
    if ((t->flags & STAYS_ON_TOP) && !(nw.fullscreen && !nw.on_top_before_fullscreen))
        s |= ST_ABOVE;
    return s;
}

unsigned long DeskOf(const ManagedWindow* t)
{
    if (IsPinned(t))
        return kSticky;
    // Clamped because the number ends up in root properties with an entry per desk: a window on
    // desk 5000 is reported on 1023, one on a negative desk on 0.
    return static_cast<unsigned long>(ClampTo(t->desk, 0, kMaxDesktops - 1));
}

void FrameExtents(const ManagedWindow* t, const NetWindow* nw, long out[4])
{
    // The decorations still exist in full screen but lie outside the monitor, so the client is
    // told there are none.
    if (nw && nw->fullscreen) {
        std::fill(out, out + 4, 0);
        return;
    }
    const Extents e = DecorOf(t).Sides();
    out[0] = e.left;
    out[1] = e.right;
    out[2] = e.top;
    out[3] = e.bottom;
}

// The actions _NET_WM_ALLOWED_ACTIONS may list, in the order it lists them.
constexpr int kActions[] = {
    NET_WM_ACTION_MOVE,       NET_WM_ACTION_RESIZE,         NET_WM_ACTION_MINIMIZE,
    NET_WM_ACTION_STICK,      NET_WM_ACTION_MAXIMIZE_HORZ,  NET_WM_ACTION_MAXIMIZE_VERT,
    NET_WM_ACTION_FULLSCREEN, NET_WM_ACTION_CHANGE_DESKTOP, NET_WM_ACTION_CLOSE,
    NET_WM_ACTION_ABOVE,
};

// The actions t allows, one bit per entry of kActions: a record per window
// kept as bits, not as the list of atoms.
uint32_t AllowedActions(const ManagedWindow* t)
{
    // Each entry of the array below stands for the entry of kActions at the same index. The
    // assertion checks the lengths, not the order, so an action has to be inserted at the same
    // place in both.
    const bool maximize = check_allowed_function2(F_MAXIMIZE, t);
    // In the order of kActions: move, resize, minimize, stick, the two
    // maximizes, full screen, change desktop, close, above.
    const bool allowed[] = {true,
                            check_allowed_function2(F_RESIZE, t),
                            check_allowed_function2(F_ICONIFY, t),
                            true,
                            maximize,
                            maximize,
                            true,
                            true,
                            check_allowed_function2(F_DESTROY, t),
                            true};
    static_assert(std::size(allowed) == std::size(kActions));
    uint32_t out = 0;
    for (size_t i = 0; i < std::size(allowed); ++i)
        if (allowed[i])
            out |= 1u << i;
    return out;
}

void CountDesk(unsigned long desk, int delta)
{
    if (desk >= static_cast<unsigned long>(kMaxDesktops))
        return;  // sticky, or not written yet
    // emplace leaves an existing count alone and starts a new one at 0. Erasing at zero keeps
    // empty desks out of the map, so the highest key is a desk that is really used.
    auto it = desk_use.emplace(static_cast<int>(desk), 0).first;
    if ((it->second += delta) <= 0)
        desk_use.erase(it);
}

// Writes t's properties that changed since they were last written.
void WriteWindow(ManagedWindow* t, NetWindow& nw)
{
    const Window w = t->client_window;
    const uint32_t state = StateOf(t, nw);
    // Real states use the low nine bits, so the initial ~0u differs from them all and the first
    // call writes even an empty list, replacing what the client had set before it was mapped.
    if (state != nw.written_state) {
        nw.written_state = state;
        long atoms[std::size(kStates)];
        int n = 0;
        for (const auto& [atom, bit] : kStates)
            if (state & bit)
                atoms[n++] = static_cast<long>(NetAtom[atom]);
        Put32(w, NET_WM_STATE, XA_ATOM, atoms, n);
    }
    const unsigned long desk = DeskOf(t);
    if (desk != nw.written_desk) {
        // The old desk is counted off before written_desk is overwritten, as that field is the
        // sole record of where the window was counted. Moving from desk 2 to 5 lowers desk_use[2]
        // and raises desk_use[5].
        CountDesk(nw.written_desk, -1);
        CountDesk(desk, 1);
        nw.written_desk = desk;
        long d = static_cast<long>(desk);
        Put32(w, NET_WM_DESKTOP, XA_CARDINAL, &d, 1);
    }
    long ext[4];
    FrameExtents(t, &nw, ext);
    if (!std::equal(ext, ext + 4, nw.written_extents)) {
        std::copy(ext, ext + 4, nw.written_extents);
        Put32(w, NET_FRAME_EXTENTS, XA_CARDINAL, ext, 4);
    }
    const uint32_t actions = AllowedActions(t);
    if (actions != nw.written_actions) {
        long atoms[std::size(kActions)];
        int n = 0;
        for (size_t i = 0; i < std::size(kActions); ++i)
            if (actions & (1u << i))
                atoms[n++] = static_cast<long>(NetAtom[kActions[i]]);
        Put32(w, NET_WM_ALLOWED_ACTIONS, XA_ATOM, atoms, n);
        nw.written_actions = actions;
    }
}

void MarkWindow(const ManagedWindow* t) { dirty_windows.insert(t->client_window); }

// ---------------------------------------------------------------- root properties

void ComputeWorkArea()
{
    int reserve[4] = {0, 0, 0, 0};
    for (const auto& [w, nw] : net_windows) {
        if (!nw.has_strut)
            continue;
        // Iconified windows give their space back. This is why EwmhIdle marks the work area dirty
        // whenever a changed window has a strut.
        const ManagedWindow* t = ClientRecord(w);
        if (!t || (t->flags & IS_ICONIFIED))
            continue;
        // The largest strut per side counts, not the sum: docks of 30 and 50 pixels on the left
        // reserve 50.
        for (int i = 0; i < 4; ++i)
            reserve[i] = std::max(reserve[i], nw.strut[i]);
    }
    // Struts are ordered left, right, top, bottom, but the work area is x, y, width, height, hence
    // index 2 for y. A 24 pixel bar at the top of a 1920x1080 screen gives 0, 24, 1920, 1056. Two
    // half-screen struts facing each other would leave 0, so the size is held at 1 or more.
    work_area[0] = reserve[0];
    work_area[1] = reserve[2];
    work_area[2] = std::max(1, Scr.MyDisplayWidth - reserve[0] - reserve[1]);
    work_area[3] = std::max(1, Scr.MyDisplayHeight - reserve[2] - reserve[3]);
}

int DesktopsInUse()
{
    int highest = std::max(Scr.CurrentDesk, 0);
    if (!desk_use.empty())
        highest = std::max(highest, desk_use.rbegin()->first);
    // Desks count from 0, so the number is the highest one plus 1. With the user on desk 6 and the
    // last window on desk 2 it is 7; with all on desk 0 it is the minimum of 4.
    return static_cast<int>(ClampTo(static_cast<long>(highest) + 1, kMinDesktops, kMaxDesktops));
}

void WriteDesktops()
{
    const int n = DesktopsInUse();
    // All values are gathered in one vector so that a single comparison decides whether anything
    // is sent. The indices used below depend on this order: 0 count, 1 current desk, 2 and 3
    // geometry, 4 and 5 viewport, 6 to 9 work area.
    std::vector<long> words = {n,
                               ClampTo(Scr.CurrentDesk, 0, n - 1),
                               static_cast<long>(Scr.VxMax) + Scr.MyDisplayWidth,
                               static_cast<long>(Scr.VyMax) + Scr.MyDisplayHeight,
                               Scr.Vx,
                               Scr.Vy,
                               work_area[0],
                               work_area[1],
                               work_area[2],
                               work_area[3]};
    if (words == written_desktop_words)
        return;
    written_desktop_words = words;
    const Window root = Scr.Root;
    Put32(root, NET_NUMBER_OF_DESKTOPS, XA_CARDINAL, &words[0], 1);
    Put32(root, NET_CURRENT_DESKTOP, XA_CARDINAL, &words[1], 1);
    Put32(root, NET_DESKTOP_GEOMETRY, XA_CARDINAL, &words[2], 2);
    // The viewport is the same on every desk.
    std::vector<long> per_desk;
    // The viewport takes a pair per desk and the work area four values per desk, so 4 desks make 8
    // and 16 items. Both lengths follow n, which kMaxDesktops bounds.
    for (int i = 0; i < n; ++i)
        per_desk.insert(per_desk.end(), {words[4], words[5]});
    Put32(root, NET_DESKTOP_VIEWPORT, XA_CARDINAL, per_desk.data(), 2 * n);
    per_desk.clear();
    for (int i = 0; i < n; ++i)
        per_desk.insert(per_desk.end(), words.begin() + 6, words.end());
    Put32(root, NET_WORKAREA, XA_CARDINAL, per_desk.data(), 4 * n);
    if (n != reported_desktops) {
        reported_desktops = n;
        std::string names;
        // The property is a run of strings that each end in a zero byte. It is added as a
        // character, since appending the literal "\0" would add nothing.
        for (int i = 0; i < n; ++i)
            names += "Desk " + std::to_string(i) + '\0';
        XChangeProperty(dpy, root, NetAtom[NET_DESKTOP_NAMES], NetAtom[NET_UTF8_STRING], 8,
                        PropModeReplace, reinterpret_cast<const unsigned char*>(names.data()),
                        static_cast<int>(names.size()));
    }
}

// The managed frames in the server's stacking order, bottom first, when
// Ortzen cannot tell it (a client restacked itself relative to overlaps).
void ResyncStacking()
{
    Window root, parent, *children = nullptr;
    unsigned n = 0;
    if (!XQueryTree(dpy, Scr.Root, &root, &parent, &children, &n))
        return;
    XPtr<Window> owned(children);
    stacking.items.clear();
    for (unsigned i = 0; i < n; ++i) {
        // A record can be found through other windows than the frame, so the comparison makes sure
        // that it is a frame that is listed. XQueryTree returns the children bottom first, which
        // is the order the list needs.
        const ManagedWindow* t = FindWindowRecord(children[i]);
        if (t && t->frame_window.get() == children[i])
            stacking.items.push_back(t->client_window);
    }
    stacking.rewrite = true;
}

// Moves the windows (bottom first) to the top of the stacking list, as
// the server has just done with their frames.
void ToTop(const std::vector<Window>& bottom_up)
{
    // Starts at the end and falls to the lowest place any of the windows holds now; everything
    // below that stays as it is. If none is listed yet, from remains the size and the windows are
    // simply appended.
    size_t from = stacking.items.size();
    for (Window w : bottom_up) {
        auto it = std::find(stacking.items.begin(), stacking.items.end(), w);
        if (it != stacking.items.end())
            from = std::min(from, static_cast<size_t>(it - stacking.items.begin()));
    }
    const std::vector<Window> old_tail(stacking.items.begin() + static_cast<long>(from),
                                       stacking.items.end());
    // Removal happens at or after `from`, so the index stays good for the next search. The windows
    // are then put back in the given order, so with [A,B,C,D] and {B,D} the list becomes
    // [A,C,B,D].
    for (Window w : bottom_up) {
        auto it = std::find(stacking.items.begin() + static_cast<long>(from), stacking.items.end(),
                            w);
        if (it != stacking.items.end())
            stacking.items.erase(it);
    }
    stacking.items.insert(stacking.items.end(), bottom_up.begin(), bottom_up.end());
    stacking.Replaced(from, old_tail);
}

// Puts w next to the sibling. A sibling that is None or not listed means the top when above is
// true, else the bottom; EwmhLowered uses this with None.
void PlaceInStacking(Window w, Window sibling, bool above)
{
    stacking.Erase(w);
    auto it = std::find(stacking.items.begin(), stacking.items.end(), sibling);
    if (it == stacking.items.end())
        it = above ? stacking.items.end() : stacking.items.begin();
    else if (above)
        ++it;
    // The index is taken before the insertion, which makes the iterator invalid. Only a window
    // placed at the very end, past what the server holds, can go out as an append; any other place
    // needs the full list.
    const size_t at = static_cast<size_t>(it - stacking.items.begin());
    stacking.items.insert(it, w);
    if (at < stacking.written || at + 1 < stacking.items.size())
        stacking.rewrite = true;
}

// Desktop windows go back under everything something raised them above.
void KeepDesktopsLowest()
{
    // A desktop window above any other window goes to the bottom.
    bool other_below = false;
    // Walks a copy, because lowering a window may reorder stacking.items while the loop runs. With
    // [D1, X, D2], D1 has no other window below it and stays, X sets the mark, and D2 is lowered.
    for (const Window w : std::vector<Window>(stacking.items)) {
        ManagedWindow* t = ClientRecord(w);
        if (!IsType(Net(t), NET_WM_WINDOW_TYPE_DESKTOP))
            other_below = true;
        else if (t && other_below)
            LowerWindow(t);
    }
}

// A full-screen window stays above the others while it has the focus.
void FollowFocus(ManagedWindow* focus)
{
    // Called with the new focus, or null. The old window gives up its place on top unless it had
    // one before full screen, so the newly focused window is not hidden behind it.
    if (ManagedWindow* old = ClientRecord(fullscreen_focused); old && old != focus) {
        if (NetWindow* nw = Net(old); nw && nw->fullscreen && !nw->on_top_before_fullscreen) {
            SetStaysOnTop(old, false);
            MarkWindow(old);
        }
    }
    fullscreen_focused = None;
    if (!focus)
        return;
    // The flag is tested first so that a window already on top is not raised again each time it
    // gets the focus.
    if (NetWindow* nw = Net(focus); nw && nw->fullscreen) {
        fullscreen_focused = focus->client_window;
        if (!(focus->flags & STAYS_ON_TOP)) {
            SetStaysOnTop(focus, true);
            RaiseWindow(focus);
            KeepOnTop();
            MarkWindow(focus);
        }
    }
}

// ---------------------------------------------------------------- ping

Time ServerTime(Window w);

// The ping a client is sent: WM_PROTOCOLS with _NET_WM_PING, a time stamp
// and its window. One at a time: while it is not answered, no other.
void SendPing(ManagedWindow* t, NetWindow& nw)
{
    if (!(t->flags & HAS_WM_PING) || nw.ping_waits)
        return;
    // The time stamp names the ping, and the reply has to carry it back. CurrentTime is 0 and
    // would name nothing, so before the first event with a time the server is asked for one.
    Time stamp = lastTimestamp;
    if (stamp == CurrentTime && check_window)
        stamp = ServerTime(check_window);  // no event yet has brought one
    nw.ping_waits = true;
    nw.ping_time = stamp;
    // Taken from the steady clock, so a change of the system time neither expires a ping early nor
    // holds it back.
    nw.ping_deadline = std::chrono::steady_clock::now() + ping_timeout;
    ping_clock.insert(t->client_window);
    XEvent ev{};
    ev.xclient.type = ClientMessage;
    ev.xclient.window = t->client_window;
    ev.xclient.message_type = _XA_WM_PROTOCOLS;
    ev.xclient.format = 32;
    ev.xclient.data.l[0] = static_cast<long>(NetAtom[NET_WM_PING]);
    ev.xclient.data.l[1] = static_cast<long>(stamp);
    ev.xclient.data.l[2] = static_cast<long>(t->client_window);
    XSendEvent(dpy, t->client_window, False, NoEventMask, &ev);
}

// A reply comes to the root from anyone: it counts only for a managed
// client with a ping outstanding under that very time stamp.
void TakePingReply(const XClientMessageEvent& cm)
{
    // Both values are cut to 32 bits for the comparison, because Xlib sign-extends message data
    // where long has 64 bits: the time stamp 3000000000 comes back as -1294967296, and its low 32
    // bits are still the same.
    ManagedWindow* t = ClientRecord(static_cast<Window>(cm.data.l[2]));
    NetWindow* nw = t ? Net(t) : nullptr;
    if (!nw || !nw->ping_waits ||
        static_cast<uint32_t>(cm.data.l[1]) != static_cast<uint32_t>(nw->ping_time))
        return;
    nw->ping_waits = false;
    nw->not_responding = false;
    ping_clock.erase(t->client_window);
}

// Clients past their deadline are marked; they stay so until they answer.
void ExpirePings()
{
    if (ping_clock.empty())
        return;
    const auto now = std::chrono::steady_clock::now();
    // An entry leaves the set either because it is stale or because it has expired. ping_waits is
    // left alone on expiry, so SendPing sends nothing more to a silent client until it answers the
    // first ping.
    for (auto it = ping_clock.begin(); it != ping_clock.end();) {
        ManagedWindow* t = ClientRecord(*it);
        NetWindow* nw = t ? Net(t) : nullptr;
        if (!nw || !nw->ping_waits) {
            it = ping_clock.erase(it);
        } else if (nw->ping_deadline <= now) {
            nw->not_responding = true;
            it = ping_clock.erase(it);
        } else {
            ++it;
        }
    }
}

// ---------------------------------------------------------------- operations

// An event that names the window's centre, for the commands that look at
// the pointer position of their triggering event.
XEvent EventAt(const ManagedWindow* t, int type = 0)
{
    // Root coordinates are the frame's position plus the offset in the frame: a frame at 100,50 of
    // size 400x300 gives 200,150 in the window and 300,200 on the root.
    XEvent ev{};
    ev.type = type;
    ev.xbutton.display = dpy;
    ev.xbutton.window = t->frame_window.get();
    ev.xbutton.root = Scr.Root;
    ev.xbutton.x = t->frame_width / 2;
    ev.xbutton.y = t->frame_height / 2;
    ev.xbutton.x_root = t->frame_x + ev.xbutton.x;
    ev.xbutton.y_root = t->frame_y + ev.xbutton.y;
    ev.xbutton.time = lastTimestamp;
    ev.xbutton.same_screen = True;
    return ev;
}

// Runs a command line as a binding would, in the window context with t, or in the root context
// when t is null.
void Run(const std::string& line, ManagedWindow* t)
{
    XEvent ev = t ? EventAt(t) : XEvent{};
    ExecuteFunction(line.c_str(), t, &ev, t ? C_WINDOW : C_ROOT, -1);
}

void SetFullscreen(ManagedWindow* t, NetWindow& nw, bool on)
{
    // An iconified window is not taken to full screen. Leaving it out when the state is already as
    // wanted also protects `saved`, which a second call would overwrite with the full-screen
    // frame.
    if (on == nw.fullscreen || (on && (t->flags & IS_ICONIFIED)))
        return;
    const int W = Scr.MyDisplayWidth, H = Scr.MyDisplayHeight;
    if (on) {
        nw.saved[0] = t->frame_x;
        nw.saved[1] = t->frame_y;
        nw.saved[2] = t->frame_width;
        nw.saved[3] = t->frame_height;
        // Must be read before SetStaysOnTop below changes the flag, else every window would seem
        // to have been on top already.
        nw.on_top_before_fullscreen = t->flags & STAYS_ON_TOP;
        nw.fullscreen = true;
        // The monitor, on the page the window is on, that holds its centre;
        // the decorations lie just outside it.
        const int cx = t->frame_x + t->frame_width / 2, cy = t->frame_y + t->frame_height / 2;
        // Monitors are looked up in coordinates of one page, so the page's origin is taken off and
        // added back afterwards. On a 1920 wide screen a centre at 2500 gives px 1920 and looks at
        // 580; a centre at -100 gives px -1920 and looks at 1820.
        const int px = FloorDiv(cx, W) * W, py = FloorDiv(cy, H) * H;
        const Monitor& m = MonitorAt(cx - px, cy - py);
        const Rect f = DecorOf(t).FrameAround({px + m.x, py + m.y, m.width, m.height});
        SetupFrame(t, f.x, f.y, f.width, f.height, true);
        SetStaysOnTop(t, true);
        RaiseWindow(t);
        KeepOnTop();
        // EwmhIdle calls FollowFocus just when the focus changes. A window that already has it is
        // noted here, so that it steps down when the focus later moves on.
        if (Scr.Focus == t)
            fullscreen_focused = t->client_window;
    } else {
        nw.fullscreen = false;
        SetupFrame(t, nw.saved[0], nw.saved[1], nw.saved[2], nw.saved[3], true);
        if (!nw.on_top_before_fullscreen)
            SetStaysOnTop(t, false);
    }
    MarkWindow(t);
}

void SetMaximized(ManagedWindow* t, NetWindow& nw, uint32_t dims)
{
    const uint32_t now = StateOf(t, nw) & (ST_MAX_VERT | ST_MAX_HORZ);
    if (dims == now)
        return;
    // Maximize without arguments goes back to the normal frame. Going from both directions to
    // horizontal alone therefore takes two commands, "Maximize" and then "Maximize 100 0", so that
    // the height returns to its normal value.
    if (t->flags & IS_MAXIMIZED)
        Run("Maximize", t);  // back to the normal frame first
    nw.max_dims = 0;
    if (dims && !(t->flags & IS_MAXIMIZED)) {
        Run(std::string("Maximize ") + (dims & ST_MAX_HORZ ? "100" : "0") + " " +
                (dims & ST_MAX_VERT ? "100" : "0"),
            t);
        // The flag is looked at again because the command may not have taken effect; the
        // directions are noted only if it did, so the reported state follows what happened.
        if (t->flags & IS_MAXIMIZED)
            nw.max_dims = dims;
    }
    MarkWindow(t);
}

// Carries out a change of the states in `bits` to those in `want`.
void ChangeStates(ManagedWindow* t, NetWindow& nw, uint32_t bits, uint32_t want)
{
    // Taken once, before anything changes, so each state is judged by how things stood when the
    // request came and not by what an earlier step did.
    const uint32_t now = StateOf(t, nw);
    auto differs = [&](uint32_t bit) { return (bits & bit) && ((now ^ want) & bit); };
    if (bits & (ST_MAX_VERT | ST_MAX_HORZ)) {
        // A direction that the request does not name keeps its present value. With vertical set
        // and a request to add horizontal, dims becomes both; with a request to remove vertical,
        // it becomes 0.
        uint32_t dims = (now & ~bits) | (want & bits);
        SetMaximized(t, nw, dims & (ST_MAX_VERT | ST_MAX_HORZ));
    }
    if (differs(ST_FULLSCREEN))
        SetFullscreen(t, nw, want & ST_FULLSCREEN);
    if (differs(ST_STICKY))
        Run("Stick", t);
    if (differs(ST_HIDDEN))
        Run((want & ST_HIDDEN) ? "Iconify 1" : "Iconify -1", t);
    if (differs(ST_ABOVE)) {
        if (want & ST_ABOVE) {
            SetStaysOnTop(t, true);
            RaiseWindow(t);
            KeepOnTop();
        } else {
            SetStaysOnTop(t, false);
        }
        // While full screen, the wish is kept for later as well. Since full screen is handled
        // further up, a request for both states at once first saves the old value there and
        // corrects it here.
        if (nw.fullscreen)
            nw.on_top_before_fullscreen = want & ST_ABOVE;
        BroadcastConfig(WindowConfigured, t);
    }
    if (differs(ST_SKIP_TASKBAR)) {
        // Flipping is enough, as differs has established that the present value is not the wanted
        // one.
        t->flags ^= SKIPS_WINDOW_LIST;
        BroadcastConfig(WindowConfigured, t);
    }
    nw.own_state = (nw.own_state & ~(bits & (ST_SKIP_PAGER | ST_ATTENTION))) |
                   (want & bits & (ST_SKIP_PAGER | ST_ATTENTION));
    MarkWindow(t);
}

uint32_t StateBit(long atom)
{
    // The check for 0 lets the unused second slot of a state message count as no state at all,
    // even if an entry of NetAtom were None.
    for (const auto& [index, bit] : kStates)
        if (atom != 0 && static_cast<Atom>(atom) == NetAtom[index])
            return bit;
    return 0;
}

// Runs the configure-request path with a request made up from a message,
// so that gravity, frames and stacking are done as for the real thing.
void AsConfigureRequest(ManagedWindow* t, unsigned long mask, int x, int y, int w, int h,
                        Window sibling, int detail, int gravity)
{
    XConfigureRequestEvent cre{};
    cre.type = ConfigureRequest;
    cre.display = dpy;
    cre.parent = Scr.Root;
    cre.window = t->client_window;
    // Positions and sizes come from a client and are brought into range before they reach the
    // frame code. The value mask says which of them count, so callers may pass fillers for the
    // rest.
    cre.x = static_cast<int>(ClampCoord(x));
    cre.y = static_cast<int>(ClampCoord(y));
    cre.width = static_cast<int>(ClampSize(w));
    cre.height = static_cast<int>(ClampSize(h));
    cre.border_width = t->old_border_width;
    cre.above = sibling;
    cre.detail = detail;
    cre.value_mask = mask;
    ConfigureClient(t, cre, gravity);
}

void MoveResizeWindow(ManagedWindow* t, const XClientMessageEvent& cm)
{
    // The low 8 bits are the gravity and bits 8 to 11 say which of x, y, width and height are
    // given. 0x301 thus asks for a new x and y under NorthWestGravity and leaves the size alone;
    // with none of the four bits set the message is dropped.
    const long flags = cm.data.l[0];
    unsigned long mask = 0;
    if (flags & (1 << 8))
        mask |= CWX;
    if (flags & (1 << 9))
        mask |= CWY;
    if (flags & (1 << 10))
        mask |= CWWidth;
    if (flags & (1 << 11))
        mask |= CWHeight;
    if (!mask)
        return;
    // A gravity of 0 means the window's own; other valid ones stand in for it
    // during this request.
    const long asked = flags & 0xff;
    const int gravity = asked >= NorthWestGravity && asked <= StaticGravity
                            ? static_cast<int>(asked)
                            : WindowGravity(t);
    AsConfigureRequest(t, mask, static_cast<int32_t>(cm.data.l[1]),
                       static_cast<int32_t>(cm.data.l[2]), static_cast<int32_t>(cm.data.l[3]),
                       static_cast<int32_t>(cm.data.l[4]), None, Above, gravity);
}

void StartMoveResize(ManagedWindow* t, const XClientMessageEvent& cm)
{
    const long direction = cm.data.l[2];
    // A drag in progress ended on the cancel already (the modal loops look
    // for it); outside one there is nothing to cancel.
    if (direction == MR_CANCEL)
        return;
    if (direction < MR_SIZE_TOPLEFT || direction > MR_MOVE_KEYBOARD)
        return;
    const bool move = direction == MR_MOVE || direction == MR_MOVE_KEYBOARD;
    XEvent ev = EventAt(t);
    // The keyboard forms keep the event without a type at the window's centre. The others are made
    // to look like a button press at the root position the client names, with the button held to 1
    // to 5. The edge asked for is not passed on; the command sees just where the press was.
    if (direction != MR_MOVE_KEYBOARD && direction != MR_SIZE_KEYBOARD) {
        ev.type = ButtonPress;
        ev.xbutton.x_root = ClampCoord(static_cast<int32_t>(cm.data.l[0]));
        ev.xbutton.y_root = ClampCoord(static_cast<int32_t>(cm.data.l[1]));
        ev.xbutton.x = ev.xbutton.x_root - t->frame_x;
        ev.xbutton.y = ev.xbutton.y_root - t->frame_y;
        ev.xbutton.button = static_cast<unsigned>(ClampTo(cm.data.l[3], 1, 5));
    }
    // The client let its pointer grab go; what it still sends belongs to the drag.
    ExecuteFunction(move ? "Move" : "Resize", t, &ev, C_WINDOW, -1);
}

void Restack(ManagedWindow* t, const XClientMessageEvent& cm)
{
    const long detail = cm.data.l[2];
    if (detail < Above || detail > Opposite)
        return;
    const Window sibling = static_cast<Window>(cm.data.l[1]);
    unsigned long mask = CWStackMode;
    if (sibling != None) {
        if (!ClientRecord(sibling))
            return;  // a sibling that is not a managed client means nothing here
        mask |= CWSibling;
    }
    // With only the stacking bits in the mask, the position 0,0 and size 1x1 are fillers.
    AsConfigureRequest(t, mask, 0, 0, 1, 1, sibling, static_cast<int>(detail), WindowGravity(t));
}

// The extents the window would get if it were captured now.
void AnswerFrameExtents(Window w)
{
    XWindowAttributes wa;
    if (!XGetWindowAttributes(dpy, w, &wa) || wa.override_redirect)
        return;
    // A temporary record goes through the same style, hint and decoration steps as a capture, and
    // the result is written to a window that has no frame yet. Nothing is mapped or reparented.
    ManagedWindow t;
    t.client_window = w;
    XClassHint hint{};
    if (GetClassHint(w, hint)) {
        t.res_name.reset(hint.res_name);
        t.res_class.reset(hint.res_class);
    }
    std::string name;
    if (!ReadTextProperty(w, XA_WM_NAME, name) || name.empty())
        name = "Untitled";
    t.style_name = t.res_name ? t.res_name.get() : t.res_class ? t.res_class.get() : name;
    Window transient = None;
    if (GetTransientForHint(w, transient) && transient != None)
        t.flags |= IS_TRANSIENT;
    XClassHint lookup{t.res_name.get(), t.res_class.get()};
    StyleLookup style = LookInList(t.style_name.c_str(), &lookup);
    GetMwmHints(&t);
    GetOlHints(&t);
    int border_width = style.border_width;
    // Has to come before SelectDecor, as it may take the title, handles and border away according
    // to the window type.
    EwmhCaptureStyle(&t, style, border_width);
    SelectDecor(&t, style.flags, border_width, style.handle_width);
    // EwmhCaptureStyle has just made an entry for w. Callers come here when w is not a managed
    // client, so erasing it takes nothing from a live window.
    net_windows.erase(w);  // only a capture makes the window ours
    long ext[4];
    FrameExtents(&t, nullptr, ext);
    Put32(w, NET_FRAME_EXTENTS, XA_CARDINAL, ext, 4);
}

// ---------------------------------------------------------------- selection

Time ServerTime(Window w)
{
    // Appending nothing changes no data but still brings a PropertyNotify with the server's time.
    // Type and format must be those CreateCheckWindow used for the name, or the server refuses the
    // append. The wait below ends only if PropertyChangeMask is selected on w.
    XChangeProperty(dpy, w, NetAtom[NET_WM_NAME], NetAtom[NET_UTF8_STRING], 8, PropModeAppend,
                    nullptr, 0);
    XEvent ev;
    QueueWindowEvent(w, PropertyChangeMask, &ev);
    return ev.xproperty.time;
}

void CreateCheckWindow()
{
    // Both EwmhReplaceRunning and EwmhStartup call this, and whichever comes first creates the
    // window.
    if (check_window)
        return;
    XSetWindowAttributes attr{};
    attr.override_redirect = True;
    // ServerTime waits for this window's property events, so the mask is a condition for it, not
    // an extra. override_redirect keeps a window manager from treating the window as a client.
    attr.event_mask = PropertyChangeMask;
    check_window = XCreateWindow(dpy, Scr.Root, -100, -100, 1, 1, 0, 0, InputOnly, CopyFromParent,
                                 CWOverrideRedirect | CWEventMask, &attr);
    const char name[] = "Ortzen";
    XChangeProperty(dpy, check_window, NetAtom[NET_WM_NAME], NetAtom[NET_UTF8_STRING], 8,
                    PropModeReplace, reinterpret_cast<const unsigned char*>(name),
                    static_cast<int>(sizeof name - 1));
    long self = static_cast<long>(check_window);
    Put32(check_window, NET_SUPPORTING_WM_CHECK, XA_WINDOW, &self, 1);
    long pid = static_cast<long>(getpid());
    Put32(check_window, NET_WM_PID, XA_CARDINAL, &pid, 1);
}

bool redirect_refused = false;
// The server lets one client at a time select the root's redirection and answers others with an
// error. While this handler is installed, that error becomes a flag to poll.
int NoteRedirectError(Display*, XErrorEvent*)
{
    redirect_refused = true;
    return 0;
}

void SleepMs(long ms)
{
    timespec ts{ms / 1000, (ms % 1000) * 1000000L};
    nanosleep(&ts, nullptr);
}

bool owns_selection = false;

void TakeSelection()
{
    const Time now = ServerTime(check_window);
    XSetSelectionOwner(dpy, wm_selection, check_window, now);
    // XSetSelectionOwner does not report a refusal, so the owner is asked for. The announcement to
    // the root is sent only when the selection is really held.
    owns_selection = XGetSelectionOwner(dpy, wm_selection) == check_window;
    if (!owns_selection)
        return;
    XEvent ev{};
    ev.xclient.type = ClientMessage;
    ev.xclient.window = Scr.Root;
    ev.xclient.message_type = NetAtom[NET_MANAGER];
    ev.xclient.format = 32;
    ev.xclient.data.l[0] = static_cast<long>(now);
    ev.xclient.data.l[1] = static_cast<long>(wm_selection);
    ev.xclient.data.l[2] = static_cast<long>(check_window);
    XSendEvent(dpy, Scr.Root, False, StructureNotifyMask, &ev);
}

}  // namespace

// ---------------------------------------------------------------- entry points

void EwmhInternAtoms()
{
    // False makes the server create names it does not know yet, so no entry is left as None.
    XInternAtoms(dpy, const_cast<char**>(kAtomNames), NET_ATOM_COUNT, False, NetAtom);
    const std::string selection = "WM_S" + std::to_string(Scr.screen);
    wm_selection = XInternAtom(dpy, selection.c_str(), False);
}

void EwmhReplaceRunning()
{
    CreateCheckWindow();
    const Window old = XGetSelectionOwner(dpy, wm_selection);
    // Selected before the selection changes hands: the old manager may destroy its window at once
    // on losing it, and the DestroyNotify would otherwise be missed.
    if (old != None)
        XSelectInput(dpy, old, StructureNotifyMask);
    XSync(dpy, False);
    TakeSelection();
    // The old manager lets go of its windows first and then destroys its
    // selection window; then the root's redirection becomes free.
    constexpr long kStepMs = 10, kWaitMs = 15000;
    // Shared by both loops, so the whole take-over sleeps for 15 seconds at most: if the old
    // window takes 4 seconds to go, 11 remain for the redirection.
    long waited = 0;
    XEvent ev;
    if (old != None) {
        while (waited < kWaitMs) {
            XSync(dpy, False);
            if (QueueCheckTypedWindowEvent(old, DestroyNotify, &ev))
                break;
            SleepMs(kStepMs);
            waited += kStepMs;
        }
    }
    auto* previous = XSetErrorHandler(NoteRedirectError);
    for (; waited < kWaitMs; waited += kStepMs) {
        redirect_refused = false;
        XSelectInput(dpy, Scr.Root, SubstructureRedirectMask);
        // The error for a refused request arrives later than the call. Without the sync the flag
        // would be tested before the server had answered, and a refusal would pass for success.
        XSync(dpy, False);
        if (!redirect_refused)
            break;
        SleepMs(kStepMs);
    }
    XSetErrorHandler(previous);
}

void EwmhStartup()
{
    CreateCheckWindow();
    // After EwmhReplaceRunning the selection is usually held already, and taking it again would
    // announce a new manager twice.
    if (!owns_selection)
        TakeSelection();
    long self = static_cast<long>(check_window);
    Put32(Scr.Root, NET_SUPPORTING_WM_CHECK, XA_WINDOW, &self, 1);
    std::vector<long> supported;
    for (int i = 0; i < NET_WM_PID; ++i)
        supported.push_back(static_cast<long>(NetAtom[i]));
    if (const char* ms = getenv("ORTZ_PING_TIMEOUT"); ms && *ms) {
        char* end = nullptr;
        const long v = strtol(ms, &end, 10);
        // Accepted when the whole value is a number of milliseconds, then clamped: "250" gives
        // 250, "50" gives 100, and "5s" is ignored and leaves the default of 5000.
        if (*end == '\0')
            ping_timeout = std::chrono::milliseconds(ClampTo(v, 100, 60000));
    }
    Put32(Scr.Root, NET_SUPPORTED, XA_ATOM, supported.data(), static_cast<int>(supported.size()));
    long none = None;
    Put32(Scr.Root, NET_ACTIVE_WINDOW, XA_WINDOW, &none, 1);
    // Matches the None just written, so EwmhIdle writes this property again only once a window has
    // the focus.
    written_active = None;
    client_list.items.clear();
    client_list.rewrite = true;
    ComputeWorkArea();
    WriteDesktops();
    client_list.Write();
    XFlush(dpy);
}

void EwmhCaptureStyle(ManagedWindow* t, StyleLookup& style, int& border_width)
{
    NetWindow& nw = net_windows[t->client_window];
    // Resets the record in case the id was captured before; old strut, full-screen and written
    // values must not carry over to the new capture.
    nw = NetWindow{};
    const Window w = t->client_window;
    nw.type = ReadType(w);
    const uint32_t states = ReadStates(w);
    ReadStrut(t, nw);

    auto frameless = [&] {
        // STYLE_BORDER_WIDTH goes with the width of 0 set below, marking the width as one that was
        // given.
        style.flags |= STYLE_NO_TITLE | STYLE_NO_HANDLES | STYLE_BORDER_WIDTH;
        border_width = 0;
    };
    auto no_focus = [&] {
        // Input false: a click neither focuses it nor takes the focus away.
        if (!t->wm_hints) {
            // A client without WM_HINTS has no structure to mark, so a zeroed one is made, in
            // which the input hint is then the only one set. If memory runs out the window keeps
            // its normal focus behaviour.
            auto* h = static_cast<XWMHints*>(calloc(1, sizeof(XWMHints)));
            if (!h)
                return;
            t->wm_hints.reset(h);
        }
        t->wm_hints->flags |= InputHint;
        t->wm_hints->input = False;
        style.flags &= ~STYLE_LENIENCE;
        t->flags &= ~HAS_TAKE_FOCUS;
    };
    const uint32_t listless = STYLE_WINDOW_LIST_SKIP | STYLE_CIRCULATE_SKIP;
    if (IsType(&nw, NET_WM_WINDOW_TYPE_DOCK)) {
        frameless();
        no_focus();
        style.flags |= STYLE_STICKY | STYLE_STAYS_ON_TOP | listless;
    } else if (IsType(&nw, NET_WM_WINDOW_TYPE_DESKTOP)) {
        frameless();
        style.flags |= STYLE_STICKY | listless;
        // Taken away even where the user's style asks for it, since a desktop window on top would
        // contradict being kept lowest.
        style.flags &= ~STYLE_STAYS_ON_TOP;
    } else if (IsType(&nw, NET_WM_WINDOW_TYPE_SPLASH) ||
               IsType(&nw, NET_WM_WINDOW_TYPE_NOTIFICATION)) {
        frameless();
        style.flags |= listless;
        if (IsType(&nw, NET_WM_WINDOW_TYPE_NOTIFICATION)) {
            style.flags |= STYLE_STAYS_ON_TOP;
            no_focus();
        }
    } else if (IsType(&nw, NET_WM_WINDOW_TYPE_MENU) || IsType(&nw, NET_WM_WINDOW_TYPE_TOOLBAR) ||
               IsType(&nw, NET_WM_WINDOW_TYPE_UTILITY)) {
        // Torn-off menus, tool bars and palettes: a title to move them by,
        // thin borders, and no place in the window list.
        style.flags |= STYLE_NO_HANDLES | listless;
    }
    // Dialogs are decorated and placed as the style says, as any window.

    if (states & ST_STICKY)
        style.flags |= STYLE_STICKY;
    if (states & ST_ABOVE)
        style.flags |= STYLE_STAYS_ON_TOP;
    if (states & ST_SKIP_TASKBAR)
        style.flags |= STYLE_WINDOW_LIST_SKIP;
    nw.own_state = states & (ST_SKIP_PAGER | ST_ATTENTION);
    // Asked at capture, done once the frame exists.
    nw.max_dims = states & (ST_MAX_VERT | ST_MAX_HORZ | ST_FULLSCREEN);

    // A desk the client asks for, unless the style names one.
    std::vector<long> desk = Read32(w, NET_WM_DESKTOP, XA_CARDINAL, 1);
    // The cast to 32 bits makes an all-ones value equal kSticky whether or not it was
    // sign-extended. Other numbers are capped, so a client that asks for desk 5000 starts on 1023.
    if (!desk.empty() && !(style.flags & STYLE_STARTS_ON_DESK)) {
        const unsigned long d = static_cast<uint32_t>(desk[0]);
        if (d == kSticky) {
            style.flags |= STYLE_STICKY;
        } else {
            style.desk = static_cast<int>(std::min<unsigned long>(d, kMaxDesktops - 1));
            style.flags |= STYLE_STARTS_ON_DESK;
        }
    }
}

bool EwmhKeepsPosition(const ManagedWindow* t)
{
    // Meant for the time between EwmhCaptureStyle and EwmhCaptured, while max_dims still holds the
    // request for full screen; after that only the window type decides.
    const NetWindow* nw = Net(t);
    return nw &&
           ((nw->max_dims & ST_FULLSCREEN) || IsType(nw, NET_WM_WINDOW_TYPE_DOCK) ||
            IsType(nw, NET_WM_WINDOW_TYPE_DESKTOP) || IsType(nw, NET_WM_WINDOW_TYPE_SPLASH) ||
            IsType(nw, NET_WM_WINDOW_TYPE_NOTIFICATION));
}

void EwmhCaptured(ManagedWindow* t)
{
    NetWindow* nw = Net(t);
    if (!nw)
        return;
    // Taken out and cleared first, because SetMaximized and StateOf read max_dims as the
    // directions of a maximize that has been done.
    const uint32_t asked = nw->max_dims;
    nw->max_dims = 0;
    // Maximizing comes before full screen, so the frame that full screen saves is the maximized
    // one and leaving it leads back there.
    if (asked & (ST_MAX_VERT | ST_MAX_HORZ))
        SetMaximized(t, *nw, asked & (ST_MAX_VERT | ST_MAX_HORZ));
    if (asked & ST_FULLSCREEN)
        SetFullscreen(t, *nw, true);
    if (IsType(nw, NET_WM_WINDOW_TYPE_DESKTOP)) {
        ++desktop_windows;
        LowerWindow(t);
    }
    WriteWindow(t, *nw);
}

void EwmhNotePacket(uint32_t type, unsigned long window)
{
    switch (type) {
    case WindowAdded:
        client_list.items.push_back(window);
        // Created on top, and raised there before this announcement.
        if (std::find(stacking.items.begin(), stacking.items.end(), window) ==
            stacking.items.end())
            stacking.items.push_back(window);
        // The lists are changed at once, but the properties wait for EwmhIdle, so a burst of new
        // windows ends in one append to each list rather than one per window.
        desktops_dirty = true;
        dirty_windows.insert(window);
        break;
    case WindowDestroyed: {
        client_list.Erase(window);
        stacking.Erase(window);
        // What the record still tells is used before it is erased: its strut, its type and the
        // desk it was counted on. Erasing it first would leave desk_use and desktop_windows too
        // high.
        auto nw = net_windows.find(window);
        if (nw != net_windows.end()) {
            if (nw->second.has_strut)
                workarea_dirty = true;
            if (IsType(&nw->second, NET_WM_WINDOW_TYPE_DESKTOP))
                --desktop_windows;
            CountDesk(nw->second.written_desk, -1);
            net_windows.erase(nw);
        }
        dirty_windows.erase(window);
        ping_clock.erase(window);
        desktops_dirty = true;
        break;
    }
    case WindowConfigured:
    case WindowIconified:
    case WindowDeiconified:
    case WindowMapped:
        dirty_windows.insert(window);
        desktops_dirty = true;
        break;
    case DeskChanged:
    case PageChanged: desktops_dirty = true; break;
    default: break;
    }
}

bool EwmhWritesProperty(Atom atom)
{
    // Before the atoms are interned NetAtom holds zeros, and None would match them.
    if (atom == None)
        return false;
    for (int i :
         {NET_CLIENT_LIST, NET_CLIENT_LIST_STACKING, NET_ACTIVE_WINDOW, NET_NUMBER_OF_DESKTOPS,
          NET_CURRENT_DESKTOP, NET_DESKTOP_GEOMETRY, NET_DESKTOP_VIEWPORT, NET_WORKAREA,
          NET_WM_STATE, NET_WM_DESKTOP, NET_FRAME_EXTENTS, NET_WM_ALLOWED_ACTIONS})
        if (atom == NetAtom[i])
            return true;
    return false;
}

void EwmhRaised(const Window* frames, size_t n)
{
    std::vector<Window> bottom_up;
    // The frames come topmost first and ToTop wants them bottom first, so the loop runs backwards.
    // Entries that are not a managed frame are passed over.
    for (size_t i = n; i-- > 0;) {
        const ManagedWindow* t = FindWindowRecord(frames[i]);
        if (t && t->frame_window.get() == frames[i])
            bottom_up.push_back(t->client_window);
    }
    ToTop(bottom_up);
}

void EwmhLowered(const ManagedWindow* t)
{
    // A window that is already lowest changes nothing, which spares a rewrite of the whole list.
    if (stacking.items.empty() || stacking.items.front() != t->client_window)
        PlaceInStacking(t->client_window, None, false);
}

void EwmhRestacked(const ManagedWindow* t, int detail, const ManagedWindow* sibling)
{
    // Above and Below have a result that can be worked out here, with or without a sibling. The
    // remaining modes depend on which windows overlap, so the order is read back from the server
    // at the next idle pass.
    if (detail == Above && !sibling)
        ToTop({t->client_window});
    else if (detail == Below && !sibling)
        EwmhLowered(t);
    else if ((detail == Above || detail == Below) && sibling)
        PlaceInStacking(t->client_window, sibling->client_window, detail == Above);
    else
        stacking_resync = true;
}

bool EwmhHoldsGeometry(const ManagedWindow* t)
{
    const NetWindow* nw = Net(t);
    return nw && nw->fullscreen;
}

void EwmhIdle()
{
    // The steps below feed one another, so their order matters. The focus comes first, as
    // FollowFocus marks windows; writing windows updates desk_use and may mark the work area; the
    // work area in turn marks the desktops, which are written last.
    if (!check_window)
        return;  // before start-up is done
    bool wrote = false;
    ManagedWindow* focus = Scr.Focus;
    const Window active = focus ? focus->client_window : None;
    if (active != written_active) {
        written_active = active;
        long w = static_cast<long>(active);
        Put32(Scr.Root, NET_ACTIVE_WINDOW, XA_WINDOW, &w, 1);
        FollowFocus(focus);
        wrote = true;
    }
    // A window that takes the focus is asked whether it still answers.
    if (active != pinged_focus) {
        // Kept apart from written_active, and updated even if the window cannot be pinged, so a
        // focus brings one attempt and not one per idle pass.
        pinged_focus = active;
        if (NetWindow* nw = focus ? Net(focus) : nullptr) {
            SendPing(focus, *nw);
            wrote = true;
        }
    }
    ExpirePings();
    if (!dirty_windows.empty()) {
        for (Window w : dirty_windows) {
            ManagedWindow* t = ClientRecord(w);
            NetWindow* nw = t ? Net(t) : nullptr;
            if (!nw)
                continue;
            if (nw->has_strut)
                workarea_dirty = true;  // iconified or back
            WriteWindow(t, *nw);
        }
        dirty_windows.clear();
        wrote = true;
    }
    if (client_list.Dirty()) {
        client_list.Write();
        wrote = true;
    }
    if (stacking_resync) {
        stacking_resync = false;
        ResyncStacking();
    }
    // Looked at only when the order changed, since nothing else can put a window below a desktop
    // window. Lowering changes the list again, so this precedes the write.
    if (desktop_windows > 0 && stacking.Dirty())
        KeepDesktopsLowest();
    if (stacking.Dirty()) {
        stacking.Write();
        wrote = true;
    }
    if (workarea_dirty) {
        workarea_dirty = false;
        ComputeWorkArea();
        desktops_dirty = true;
    }
    if (desktops_dirty) {
        desktops_dirty = false;
        WriteDesktops();
        wrote = true;
    }
    // The main loop is about to sleep in select, which does not send what Xlib still buffers.
    if (wrote)
        XFlush(dpy);
}

bool EwmhClientMessage(const XClientMessageEvent& cm)
{
    const Atom type = cm.message_type;
    auto is = [type](int atom) { return type == NetAtom[atom]; };
    // Replies to a ping are sent to the root and carry the client's window in their data, so they
    // are taken out before cm.window is used to look up a client.
    if (type == _XA_WM_PROTOCOLS && cm.format == 32 &&
        static_cast<Atom>(cm.data.l[0]) == NetAtom[NET_WM_PING]) {
        TakePingReply(cm);
        return true;
    }
    if (!is(NET_CURRENT_DESKTOP) && !is(NET_DESKTOP_VIEWPORT) && !is(NET_NUMBER_OF_DESKTOPS) &&
        !is(NET_ACTIVE_WINDOW) && !is(NET_CLOSE_WINDOW) && !is(NET_WM_STATE) &&
        !is(NET_WM_DESKTOP) && !is(NET_MOVERESIZE_WINDOW) && !is(NET_WM_MOVERESIZE) &&
        !is(NET_RESTACK_WINDOW) && !is(NET_REQUEST_FRAME_EXTENTS))
        return false;
    // Data of another format cannot be read as longs. The message is still reported as handled, so
    // that no other code tries it.
    if (cm.format != 32)
        return true;
    const long* l = cm.data.l;
    if (is(NET_CURRENT_DESKTOP)) {
        // Going to a desk beyond the reported count is allowed up to the limit: 5000 leads to
        // 1023, and DesktopsInUse then grows to match.
        Run("Desk 0 " + std::to_string(ClampTo(static_cast<uint32_t>(l[0]), 0, kMaxDesktops - 1)),
            nullptr);
        return true;
    }
    if (is(NET_DESKTOP_VIEWPORT)) {
        MoveViewport(static_cast<int>(ClampTo(static_cast<int32_t>(l[0]), 0, Scr.VxMax)),
                     static_cast<int>(ClampTo(static_cast<int32_t>(l[1]), 0, Scr.VyMax)), true);
        return true;
    }
    if (is(NET_NUMBER_OF_DESKTOPS))
        return true;  // desks come into use by going there
    if (is(NET_REQUEST_FRAME_EXTENTS)) {
        if (ManagedWindow* t = ClientRecord(cm.window)) {
            if (NetWindow* nw = Net(t)) {
                // -1 is not an extent that is ever written, so the property goes out again even
                // when nothing changed. The client asked for it and may be waiting for the
                // property event.
                std::fill(nw->written_extents, nw->written_extents + 4, -1);
                WriteWindow(t, *nw);
            }
        } else {
            AnswerFrameExtents(cm.window);
        }
        return true;
    }

    ManagedWindow* t = ClientRecord(cm.window);
    NetWindow* nw = t ? Net(t) : nullptr;
    if (!nw)
        return true;  // unknown, destroyed or not a client window
    if (is(NET_ACTIVE_WINDOW)) {
        // Brought back from its icon first, so that the focus goes to a window that is shown.
        if (t->flags & IS_ICONIFIED)
            Run("Iconify -1", t);
        Run("Focus", t);
        SendPing(t, *nw);
    } else if (is(NET_CLOSE_WINDOW)) {
        Run("Close", t);
    } else if (is(NET_WM_DESKTOP)) {
        // An all-ones word arrives as -1 where long has 64 bits; through uint32_t it becomes
        // 4294967295 and equals kSticky.
        const unsigned long d = static_cast<uint32_t>(l[0]);
        const bool sticky = t->flags & IS_STICKY;
        if (d == kSticky) {
            if (!sticky)
                Run("Stick", t);
        } else {
            // Stick is a toggle, so it is run only when the window is sticky; it has to be freed
            // before it can belong to a single desk.
            if (sticky)
                Run("Stick", t);
            Run("WindowsDesk " + std::to_string(std::min<unsigned long>(d, kMaxDesktops - 1)), t);
        }
    } else if (is(NET_WM_STATE)) {
        const long action = l[0];
        if (action < 0 || action > 2)
            return true;
        // One message can name two states, as when both maximize directions change together. A
        // slot with an unknown atom or 0 adds nothing.
        const uint32_t bits = StateBit(l[1]) | StateBit(l[2]);
        if (!bits)
            return true;
        const uint32_t now = StateOf(t, *nw);
        // Action 1 sets the named states, 0 clears them, and 2 flips each by its present value. A
        // flip of a state that is set gives want 0 for that bit, one that is clear gives 1.
        const uint32_t want = action == 1 ? bits : action == 0 ? 0 : (~now & bits);
        ChangeStates(t, *nw, bits, want);
    } else if (is(NET_MOVERESIZE_WINDOW)) {
        MoveResizeWindow(t, cm);
    } else if (is(NET_WM_MOVERESIZE)) {
        StartMoveResize(t, cm);
    } else if (is(NET_RESTACK_WINDOW)) {
        Restack(t, cm);
    }
    return true;
}

bool EwmhPropertyNotify(ManagedWindow* t, Atom atom)
{
    if (atom == NetAtom[NET_WM_ICON]) {
        NetIconChanged(t);
        return true;
    }
    if (atom != NetAtom[NET_WM_STRUT] && atom != NetAtom[NET_WM_STRUT_PARTIAL])
        return false;
    // The strut is read at once, but the root properties wait for EwmhIdle or for a caller of
    // EwmhWorkArea.
    if (NetWindow* nw = Net(t)) {
        ReadStrut(t, *nw);
        workarea_dirty = true;
    }
    return true;
}

void HandleSelectionClear()
{
    const XSelectionClearEvent& ev = Event.xselectionclear;
    // Another manager has taken the selection. NoteSignal takes the same route as a real SIGTERM:
    // modal loops leave, and the main loop then runs Done. Losing any other selection or window is
    // no reason to stop.
    if (ev.window == check_window && ev.selection == wm_selection && check_window)
        NoteSignal(SIGTERM);
}

void EwmhWorkArea(int& x, int& y, int& width, int& height)
{
    // A caller may need the area before the next idle pass, so it is brought up to date here. As
    // that clears the mark EwmhIdle looks for, desktops_dirty is set to have the root property
    // written all the same.
    if (workarea_dirty) {
        workarea_dirty = false;
        ComputeWorkArea();
        desktops_dirty = true;
    }
    x = work_area[0];
    y = work_area[1];
    width = work_area[2];
    height = work_area[3];
    if (width <= 0 || height <= 0) {  // before start-up
        x = y = 0;
        width = Scr.MyDisplayWidth;
        height = Scr.MyDisplayHeight;
    }
}

bool EwmhIsMoveResizeCancel(const XEvent& e, Window client)
{
    // The event type is tested first, since the other fields mean something else in an event of
    // another type.
    return e.type == ClientMessage && e.xclient.window == client &&
           e.xclient.message_type == NetAtom[NET_WM_MOVERESIZE] && e.xclient.format == 32 &&
           e.xclient.data.l[2] == MR_CANCEL;
}

Monitor EwmhWorkAreaOn(const Monitor& m)
{
    int x, y, w, h;
    EwmhWorkArea(x, y, w, h);
    // The overlap of the monitor and the work area. For a monitor at 1920,0 of 1920x1080 and a
    // work area 0,24,3840,1056 it is 1920,24 with 1920x1056. If they do not overlap, the whole
    // monitor is returned, so callers get no empty area.
    const int left = std::max(m.x, x), top = std::max(m.y, y);
    const int right = std::min(m.x + m.width, x + w), bottom = std::min(m.y + m.height, y + h);
    if (right <= left || bottom <= top)
        return m;
    return {left, top, right - left, bottom - top};
}

void EwmhPing(ManagedWindow* t)
{
    // Does nothing for a window without a record, and SendPing in turn ignores one that does not
    // support pings or still owes an answer.
    if (NetWindow* nw = Net(t))
        SendPing(t, *nw);
}

bool EwmhNotResponding(const ManagedWindow* t)
{
    const NetWindow* nw = Net(t);
    return nw && nw->not_responding;
}

int EwmhWaitMs()
{
    // -1 makes My_XNextEvent wait without a time-out. Otherwise the wait ends at the earliest
    // deadline, and the next pass through EwmhIdle marks the client in ExpirePings.
    if (ping_clock.empty())
        return -1;
    auto first = std::chrono::steady_clock::time_point::max();
    for (Window w : ping_clock) {
        const ManagedWindow* t = ClientRecord(w);
        const NetWindow* nw = t ? Net(t) : nullptr;
        if (nw && nw->ping_waits)
            first = std::min(first, nw->ping_deadline);
    }
    if (first == std::chrono::steady_clock::time_point::max())
        return 0;  // only stale entries: the next pass drops them
    // Rounded up, so the wait does not end just short of the deadline: with 0.4 ms left it returns
    // 1, where rounding down would give 0 and make the main loop spin. A deadline already past
    // gives 0.
    const auto left =
        std::chrono::ceil<std::chrono::milliseconds>(first - std::chrono::steady_clock::now());
    return static_cast<int>(std::clamp<long long>(left.count(), 0, 60000));
}
