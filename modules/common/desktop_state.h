// What a module knows of Ortzen's desktop, kept from the packets alone: the
// windows with their geometry, desk, state and names, the viewport, the
// current desk and the focus. The pager and the task list share it.
#pragma once

#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

#include "ortzen/module.h"

namespace ortzmods {

// Window flag bits as Ortzen sends them in configuration packets.
enum : uint32_t {
    kFlagSticky = 0x4,
    kFlagSkipsWindowList = 0x8,
    kFlagStickyIcon = 0x80,
    kFlagIconified = 0x10000,
    kFlagIconNotShown = 0x8000000,
};

// Names longer than this are cut where they are stored: no module shows
// more, and a client may set a title of any size.
constexpr size_t kMaxNameBytes = 4096;

struct WindowState {
    uint32_t window = 0, frame = 0, id = 0;
    int x = 0, y = 0;  // frame position on the screen when last configured
    int width = 0, height = 0;
    int viewport_x = 0, viewport_y = 0;  // the viewport at that time
    int desk = 0;
    uint32_t flags = 0;
    bool iconified = false;
    bool icon_shown = false;  // icon position known and on the screen's desk
    int icon_x = 0, icon_y = 0, icon_width = 0, icon_height = 0;
    int icon_viewport_x = 0, icon_viewport_y = 0;
    std::string title, icon_title;
    uint64_t order = 0;  // when it was first heard of; lists keep this order

    bool sticky() const { return flags & kFlagSticky; }
    bool skips_list() const { return flags & kFlagSkipsWindowList; }
    // The frame's place in its desk's desktop for the viewport given: a
    // sticky window stays on the screen, so it moves with the viewport.
    int DesktopX(int vx) const { return x + (sticky() ? vx : viewport_x); }
    int DesktopY(int vy) const { return y + (sticky() ? vy : viewport_y); }
    int IconDesktopX(int vx) const
    {
        return icon_x + ((flags & (kFlagSticky | kFlagStickyIcon)) ? vx : icon_viewport_x);
    }
    int IconDesktopY(int vy) const
    {
        return icon_y + ((flags & (kFlagSticky | kFlagStickyIcon)) ? vy : icon_viewport_y);
    }
    // The desk it shows on: a sticky window is on every desk.
    int ShownDesk(int current) const { return sticky() ? current : desk; }
    // The name a list shows: the title, else the icon title.
    const std::string& label() const { return title.empty() ? icon_title : title; }
};

// What one packet changed.
enum Change : unsigned {
    kChangedNothing = 0,
    kChangedWindow = 1,     // `window` appeared or its geometry, desk or state changed
    kChangedName = 2,       // a name of `window`
    kChangedRemoved = 4,    // `window` is gone
    kChangedFocus = 8,      // `window` and `previous` are the new and the old focus
    kChangedViewport = 16,  // the page shown or the desktop size
    kChangedDesk = 32,      // the desk shown
    kChangedListEnd = 64,   // the window list asked for at start is complete
};

struct Update {
    unsigned changes = kChangedNothing;
    uint32_t window = 0;    // the client window concerned, or 0
    uint32_t previous = 0;  // with kChangedFocus: the window that had it
};

class DesktopState {
public:
    // Takes one packet into account. Packets of types it does not follow,
    // and short or odd bodies, change nothing that was not sent.
    Update Apply(const ortzen::Packet& p);

    const WindowState* Find(uint32_t window) const;
    const std::unordered_map<uint32_t, WindowState>& windows() const { return windows_; }
    // The windows in the order they were first heard of.
    std::vector<const WindowState*> Ordered() const;

    int viewport_x() const { return viewport_x_; }
    int viewport_y() const { return viewport_y_; }
    int max_x() const { return max_x_; }
    int max_y() const { return max_y_; }
    int desk() const { return desk_; }
    uint32_t focus() const { return focus_; }
    uint32_t hilite_fore() const { return hilite_fore_; }
    uint32_t hilite_back() const { return hilite_back_; }
    bool hilite_known() const { return hilite_known_; }
    bool listed() const { return listed_; }

private:
    WindowState& Get(uint32_t window, uint32_t frame, uint32_t id);

    std::unordered_map<uint32_t, WindowState> windows_;
    uint64_t next_order_ = 0;
    int viewport_x_ = 0, viewport_y_ = 0, max_x_ = 0, max_y_ = 0, desk_ = 0;
    uint32_t focus_ = 0, hilite_fore_ = 0, hilite_back_ = 0;
    bool hilite_known_ = false;
    bool listed_ = false;
};

}  // namespace ortzmods
