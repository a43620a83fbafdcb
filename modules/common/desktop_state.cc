// Packets into the desktop model shared by the bundled modules.
#include "desktop_state.h"

#include <algorithm>

namespace ortzmods {

// Each packet becomes a change to the window table or to the desktop-wide values, and Apply
// returns an Update saying what changed. Packets that carry a position or a name reach their entry
// through Get, which creates one on first mention and gives it the next order number; deiconify
// and destroy packets touch known windows only. The viewport kept from the last page packet is
// stamped on each position stored, so coordinates stay usable after the page moves. Find and
// Ordered hand out pointers into the table, good until that window is destroyed.
WindowState& DesktopState::Get(uint32_t window, uint32_t frame, uint32_t id)
{
    auto [it, added] = windows_.try_emplace(window);
    WindowState& w = it->second;
    if (added) {
        w.window = window;
        w.order = next_order_++;
    }
    // A zero frame or id means the packet had none, so the value already known is kept.
    if (frame)
        w.frame = frame;
    if (id)
        w.id = id;
    return w;
}

Update DesktopState::Apply(const ortzen::Packet& p)
{
    using namespace ortzen;
    Update u;
    switch (p.type) {
    case WindowAdded:
    case WindowConfigured: {
        const auto* c = std::get_if<WindowConfig>(&p.record);
        if (!c || !c->window)
            break;
        WindowState& w = Get(c->window, c->frame, c->id);
        w.x = c->x;
        w.y = c->y;
        // Capped while still unsigned: 0xFFFFFFFF would otherwise turn into -1 in the cast, and
        // here becomes 1048576.
        w.width = static_cast<int>(std::min<uint32_t>(c->width, 1u << 20));
        w.height = static_cast<int>(std::min<uint32_t>(c->height, 1u << 20));
        // x and y count from the viewport of this moment. A window at x 100 configured with the
        // viewport at 1280 has desktop x 1380, and keeps it when the page later changes.
        w.viewport_x = viewport_x_;
        w.viewport_y = viewport_y_;
        w.desk = c->desk;
        w.flags = c->flags;
        w.iconified = c->flags & kFlagIconified;
        u = {kChangedWindow, c->window, 0};
        break;
    }
    case WindowIconified:
    case IconMoved: {
        const auto* i = std::get_if<IconPlace>(&p.record);
        if (!i || !i->window)
            break;
        WindowState& w = Get(i->window, i->frame, i->id);
        // IconMoved leaves the iconified state as it was; only its place is news.
        if (p.type == WindowIconified)
            w.iconified = true;
        // Ortzen reports an icon that is not shown far off the desktop.
        w.icon_shown = !(i->x == -10000 && i->y == -10000) && (i->width || i->height);
        w.icon_x = i->x;
        w.icon_y = i->y;
        w.icon_width = static_cast<int>(std::min<uint32_t>(i->width, 1u << 16));
        w.icon_height = static_cast<int>(std::min<uint32_t>(i->height, 1u << 16));
        w.icon_viewport_x = viewport_x_;
        w.icon_viewport_y = viewport_y_;
        u = {kChangedWindow, i->window, 0};
        break;
    }
    case WindowDeiconified: {
        const auto* r = std::get_if<WindowRef>(&p.record);
        // Checked before the subscript below, which would otherwise create an empty entry for an
        // unknown window.
        if (!r || !windows_.count(r->window))
            break;
        windows_[r->window].iconified = false;
        u = {kChangedWindow, r->window, 0};
        break;
    }
    case WindowDestroyed: {
        const auto* r = std::get_if<WindowRef>(&p.record);
        if (!r || !windows_.erase(r->window))
            break;
        u = {kChangedRemoved, r->window, 0};
        // Dropped without kChangedFocus; the next focus packet then reports 0 as the previous
        // window.
        if (focus_ == r->window)
            focus_ = 0;
        break;
    }
    case WindowTitle:
    case IconTitle: {
        const auto* t = std::get_if<Text>(&p.record);
        if (!t || !t->window)
            break;
        WindowState& w = Get(t->window, t->frame, t->id);
        std::string& name = p.type == WindowTitle ? w.title : w.icon_title;
        name.assign(t->text, 0, std::min(t->text.size(), kMaxNameBytes));
        u = {kChangedName, t->window, 0};
        break;
    }
    case FocusChanged: {
        const auto* f = std::get_if<Focus>(&p.record);
        if (!f)
            break;
        // Filled before focus_ is overwritten, since it carries the old focus out.
        u = {kChangedFocus, f->window, focus_};
        focus_ = f->window;
        // The colours come with a focus on no window too.
        hilite_fore_ = f->fore;
        hilite_back_ = f->back;
        hilite_known_ = true;
        break;
    }
    case PageChanged: {
        const auto* pg = std::get_if<Page>(&p.record);
        if (!pg)
            break;
        viewport_x_ = pg->x;
        viewport_y_ = pg->y;
        max_x_ = std::max(pg->max_x, 0);
        max_y_ = std::max(pg->max_y, 0);
        u.changes = kChangedViewport;
        // A page packet names its desk too, so one packet can report both changes; a DeskChanged
        // naming the same desk afterwards reports nothing.
        if (pg->desk != desk_) {
            desk_ = pg->desk;
            u.changes |= kChangedDesk;
        }
        break;
    }
    case DeskChanged: {
        const auto* d = std::get_if<Desk>(&p.record);
        if (!d)
            break;
        if (d->desk != desk_) {
            desk_ = d->desk;
            u.changes = kChangedDesk;
        }
        break;
    }
    case WindowListEnd: {
        // The list comes in focus order; the order of capture (frames are
        // made in that order) is the one a list of windows keeps.
        std::vector<WindowState*> all;
        for (auto& [id, w] : windows_)
            all.push_back(&w);
        std::sort(all.begin(), all.end(),
                  [](const WindowState* a, const WindowState* b) { return a->frame < b->frame; });
        // Numbering starts over and goes on from the window count: frames 0x30, 0x10 and 0x20 get
        // orders 2, 0 and 1, and the next new window gets 3, after them all.
        next_order_ = 0;
        for (WindowState* w : all)
            w->order = next_order_++;
        listed_ = true;
        u.changes = kChangedListEnd;
        break;
    }
    default: break;
    }
    return u;
}

const WindowState* DesktopState::Find(uint32_t window) const
{
    auto it = windows_.find(window);
    return it == windows_.end() ? nullptr : &it->second;
}

std::vector<const WindowState*> DesktopState::Ordered() const
{
    std::vector<const WindowState*> out;
    out.reserve(windows_.size());
    for (const auto& [id, w] : windows_)
        out.push_back(&w);
    std::sort(out.begin(), out.end(),
              [](const WindowState* a, const WindowState* b) { return a->order < b->order; });
    return out;
}

}  // namespace ortzmods
