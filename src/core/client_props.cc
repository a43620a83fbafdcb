// Reading a client window's attributes and properties, in one batch for a
// capture (through the XCB connection under Xlib, which lets many requests
// wait for their replies at once) and one by one otherwise.
#include "core/client_props.h"

#include <X11/Xatom.h>
#include <X11/Xlib-xcb.h>
#include <xcb/shape.h>
#include <xcb/xcb.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <utility>

#include "core/ewmh.h"
#include "core/names.h"
#include "core/ortz.h"

// Sends the attribute, geometry, shape and property requests for one window together, keeps the
// replies and serves later property reads from them. The CaptureReads constructor stores one
// Answer per wanted property and publishes itself through active_capture. GetWindowProperty asks
// Find for a matching answer and goes to the server only when there is none; PropertyFromReply
// puts a kept reply into Xlib's terms, so the typed readers below run the same checks on either
// source. ReadTopLevels stands apart: it batches its own requests over many windows and leaves the
// capture alone.
struct CaptureReads::Answer {
    Atom atom;
    uint32_t length;  // in 32-bit units, as asked
    // Null when the request failed, which Has reports as absent and PropertyFromReply as
    // BadWindow.
    std::unique_ptr<xcb_get_property_reply_t, decltype(&std::free)> reply{nullptr, &std::free};
};

namespace {

// Only one capture serves reads at a time: a newer one takes over this pointer, and the older one
// does not get it back.
const CaptureReads* active_capture = nullptr;

// XCB replies come from malloc, so free is their deleter. A null reply gives an empty pointer,
// which the callers test for.
template <typename T>
std::unique_ptr<T, decltype(&std::free)> Owned(T* p)
{
    return {p, &std::free};
}

// The reply carries only the visual's ID, while XWindowAttributes wants Xlib's own Visual, so the
// ID is looked up in every depth of every screen. Null when no screen has it.
Visual* VisualOf(VisualID id)
{
    for (int s = 0; s < ScreenCount(dpy); ++s) {
        Screen* screen = ScreenOfDisplay(dpy, s);
        for (int d = 0; d < screen->ndepths; ++d)
            for (int v = 0; v < screen->depths[d].nvisuals; ++v)
                if (screen->depths[d].visuals[v].visualid == id)
                    return &screen->depths[d].visuals[v];
    }
    return nullptr;
}

Screen* ScreenOfRoot(Window root)
{
    for (int s = 0; s < ScreenCount(dpy); ++s)
        if (RootWindow(dpy, s) == root)
            return ScreenOfDisplay(dpy, s);
    return nullptr;
}

// A value as Xlib hands it out: items of char, short or long, one zero byte
// more, from malloc.
unsigned char* XlibCopy(const void* data, int format, unsigned long items)
{
    // A 32-bit item takes the size of a long here: where long has 8 bytes, 3 items are 12 bytes in
    // the reply and 24 in the copy, 25 with the closing zero.
    size_t unit = format == 8 ? 1 : format == 16 ? sizeof(short) : sizeof(long);
    // The extra byte also keeps the size above zero, so null means out of memory and an empty
    // value still gives a pointer.
    auto* out = static_cast<unsigned char*>(std::malloc(items * unit + 1));
    if (!out)
        return nullptr;
    if (format == 8) {
        // PropertyFromReply passes null data with no items on a type mismatch, and memcpy must not
        // get a null pointer even for zero bytes.
        if (items > 0)
            std::memcpy(out, data, items);
    } else if (format == 16) {
        auto* in = static_cast<const int16_t*>(data);
        for (unsigned long i = 0; i < items; ++i)
            reinterpret_cast<short*>(out)[i] = in[i];
    } else {
        // Xlib widens 32-bit items with their sign.
        auto* in = static_cast<const int32_t*>(data);
        for (unsigned long i = 0; i < items; ++i)
            reinterpret_cast<long*>(out)[i] = in[i];
    }
    out[items * unit] = '\0';
    return out;
}

// What Xlib's readers cast a 32-bit property value to.
int Int32(long v) { return static_cast<int>(static_cast<int32_t>(v)); }

}  // namespace

CaptureReads::CaptureReads(Window w) : window_(w)
{
    // Every property a capture may look at, with the length its reader asks
    // for; most clients set only a few.
    // See HACKING.md, 'Rules of the speed-ups'.
    const std::pair<Atom, uint32_t> wanted[] = {
        {XA_WM_NAME, 1000000},
        {XA_WM_ICON_NAME, 1000000},
        {XA_WM_CLASS, BUFSIZ},
        {_XA_WM_PROTOCOLS, 1000000},
        {_XA_WM_COLORMAP_WINDOWS, 1000000},
        {XA_WM_HINTS, 9},
        {XA_WM_TRANSIENT_FOR, 1},
        {XA_WM_NORMAL_HINTS, 18},
        {XA_WM_COMMAND, 1000000},
        {_XA_MwmAtom, 20},
        {_XA_OL_WIN_ATTR, 20},
        {_XA_OL_DECOR_ADD, 20},
        {_XA_OL_DECOR_DEL, 20},
        {_XA_WM_DESKTOP, 1},
        {name_atoms.net_wm_name, 1000000},
        {name_atoms.net_wm_icon_name, 1000000},
        {NetAtom[NET_WM_WINDOW_TYPE], 32},
        {NetAtom[NET_WM_STATE], 64},
        {NetAtom[NET_WM_DESKTOP], 1},
        {NetAtom[NET_WM_STRUT], 4},
        {NetAtom[NET_WM_STRUT_PARTIAL], 12},
        // Only whether it is there: its images are read when one is used.
        {NetAtom[NET_WM_ICON], 0},
    };
    // This is the connection Xlib itself uses, so Xlib requests made earlier reach the server
    // first. Nothing waits until the first reply is collected below, which makes the batch cost
    // about one round trip.
    xcb_connection_t* c = XGetXCBConnection(dpy);
    auto attr_cookie = xcb_get_window_attributes(c, static_cast<xcb_window_t>(w));
    auto geom_cookie = xcb_get_geometry(c, static_cast<xcb_drawable_t>(w));
    xcb_shape_query_extents_cookie_t shape_cookie{};
    if (ShapesSupported)
        shape_cookie = xcb_shape_query_extents(c, static_cast<xcb_window_t>(w));
    std::vector<xcb_get_property_cookie_t> cookies;
    // Nothing is deleted and any type is accepted here; PropertyFromReply compares the type later,
    // when the reader names the one it wants.
    for (const auto& [atom, length] : wanted)
        cookies.push_back(xcb_get_property(c, 0, static_cast<xcb_window_t>(w),
                                           static_cast<xcb_atom_t>(atom),
                                           XCB_GET_PROPERTY_TYPE_ANY, 0, length));

    // Every reply is collected, also after an error: an uncollected one
    // would stay in the connection for ever.
    xcb_generic_error_t* error = nullptr;
    auto attr = Owned(xcb_get_window_attributes_reply(c, attr_cookie, &error));
    // The exchange leaves null behind, so the same error cannot be freed a second time after the
    // next reply.
    std::free(std::exchange(error, nullptr));
    auto geom = Owned(xcb_get_geometry_reply(c, geom_cookie, &error));
    std::free(std::exchange(error, nullptr));
    if (ShapesSupported) {
        auto shape = Owned(xcb_shape_query_extents_reply(c, shape_cookie, &error));
        std::free(std::exchange(error, nullptr));
        shaped_ = shape && shape->bounding_shaped;
    }
    answers_.reserve(cookies.size());
    // Cookies were pushed in the order of the wanted table, so index i names the same property in
    // both.
    for (size_t i = 0; i < cookies.size(); ++i) {
        Answer a{wanted[i].first, wanted[i].second};
        a.reply.reset(xcb_get_property_reply(c, cookies[i], &error));
        std::free(std::exchange(error, nullptr));
        answers_.push_back(std::move(a));
    }

    // Both replies are needed for a full record. If the window vanished between the two requests,
    // it counts as not existing.
    if (attr && geom) {
        exists_ = true;
        XWindowAttributes& wa = attributes_;
        wa.x = geom->x;
        wa.y = geom->y;
        wa.width = geom->width;
        wa.height = geom->height;
        wa.border_width = geom->border_width;
        wa.depth = geom->depth;
        wa.root = geom->root;
        wa.screen = ScreenOfRoot(geom->root);
        wa.visual = VisualOf(attr->visual);
        wa.c_class = attr->_class;
        wa.bit_gravity = attr->bit_gravity;
        wa.win_gravity = attr->win_gravity;
        wa.backing_store = attr->backing_store;
        wa.backing_planes = attr->backing_planes;
        wa.backing_pixel = attr->backing_pixel;
        wa.save_under = attr->save_under;
        wa.colormap = attr->colormap;
        wa.map_installed = attr->map_is_installed;
        wa.map_state = attr->map_state;
        wa.all_event_masks = attr->all_event_masks;
        wa.your_event_mask = attr->your_event_mask;
        wa.do_not_propagate_mask = attr->do_not_propagate_mask;
        wa.override_redirect = attr->override_redirect;
    }
    // Published last, when all answers are in. This happens for a vanished window too: its reads
    // then end in BadWindow without another trip to the server.
    active_capture = this;
}

CaptureReads::~CaptureReads()
{
    // A newer capture may have taken the pointer over, and it must stay active when this one goes.
    if (active_capture == this)
        active_capture = nullptr;
}

const CaptureReads* CaptureReads::Active() { return active_capture; }

// The type decides, not the length: _NET_WM_ICON is asked for with length 0, and its reply still
// has a type when the property exists.
bool CaptureReads::Has(Atom property) const
{
    for (const Answer& a : answers_)
        if (a.atom == property)
            return a.reply && a.reply->type != None;
    return true;  // not asked for: only a read can tell
}

// An answer serves only reads no longer than the one in the batch. WM_HINTS was read with 9 units,
// so a read of 9 is served and one of 20 goes to the server. The answers are a snapshot from the
// constructor, and the pointer is good only while the capture lives.
const CaptureReads::Answer* CaptureReads::Find(Window w, Atom property, long length)
{
    if (!active_capture || active_capture->window_ != w)
        return nullptr;
    for (const Answer& a : active_capture->answers_)
        if (a.atom == property && length >= 0 && static_cast<unsigned long>(length) <= a.length)
            return &a;
    return nullptr;
}

// Gives the results XGetWindowProperty would give, from a kept reply. The length must not exceed
// the one the reply was asked with, which Find checks. The caller frees the value with XFree.
// Without a reply, the type and format are left untouched, so callers set them beforehand.
int PropertyFromReply(const xcb_get_property_reply_t* r, long length, Atom req_type,
                      Atom* actual_type, int* actual_format, unsigned long* nitems,
                      unsigned long* bytes_after, unsigned char** prop)
{
    *prop = nullptr;
    *nitems = *bytes_after = 0;
    if (!r)
        return BadWindow;
    *actual_type = r->type;
    *actual_format = r->format;
    // An absent property is a success with type None and a null value, so callers must not take
    // Success alone as a sign of data.
    if (r->type == None)
        return Success;
    if (r->format != 8 && r->format != 16 && r->format != 32)
        return BadImplementation;
    const unsigned long have = static_cast<unsigned long>(xcb_get_property_value_length(r));
    // The full size of the property in bytes: what came with the reply plus what stayed on the
    // server.
    const unsigned long total = have + r->bytes_after;
    if (req_type != AnyPropertyType && req_type != r->type) {
        // A type mismatch returns no value, only the format and length.
        *bytes_after = total;
        *prop = XlibCopy(nullptr, 8, 0);
        return *prop ? Success : BadAlloc;
    }
    // The reply may hold more than this caller wants. With 100 bytes of format 8 and a length of
    // 9, it gets 36 items and bytes_after is 64. The copy stays inside the reply, because a reply
    // cut short still holds the full length asked for in the batch.
    const unsigned long bytes = std::min(total, 4UL * static_cast<unsigned long>(length));
    *nitems = bytes / static_cast<unsigned long>(r->format / 8);
    *bytes_after = total - bytes;
    *prop = XlibCopy(xcb_get_property_value(r), r->format, *nitems);
    return *prop ? Success : BadAlloc;
}

int GetWindowProperty(Window w, Atom property, long length, Bool del, Atom req_type,
                      Atom* actual_type, int* actual_format, unsigned long* nitems,
                      unsigned long* bytes_after, unsigned char** prop)
{
    const CaptureReads::Answer* a = CaptureReads::Find(w, property, length);
    if (!a)
        return XGetWindowProperty(dpy, w, property, 0L, length, del, req_type, actual_type,
                                  actual_format, nitems, bytes_after, prop);
    int status = PropertyFromReply(a->reply.get(), length, req_type, actual_type, actual_format,
                                   nitems, bytes_after, prop);
    // The batch never deletes, so the deletion is done here, and as in the protocol only once the
    // value was read to its end. A type mismatch leaves the full size in bytes_after, so a
    // non-empty property survives it.
    if (status == Success && *prop && del && *bytes_after == 0)
        XDeleteProperty(dpy, w, property);
    return status;
}

bool Accept32(Atom actual_type, int actual_format, unsigned long items, const void* data,
              Atom type, unsigned long min_items)
{
    // With min_items 0 an empty value passes, since its data pointer is still not null; an absent
    // property fails on its type.
    return actual_type == type && actual_format == 32 && items >= min_items && data;
}

XPtr<long> Read32(Window w, Atom property, long length, Atom type, unsigned long min_items,
                  unsigned long& items)
{
    Atom atype = None;
    int aformat = 0;
    unsigned long after = 0;
    unsigned char* data = nullptr;
    items = 0;
    if (GetWindowProperty(w, property, length, False, type, &atype, &aformat, &items, &after,
                          &data) != Success)
        return nullptr;
    // Owned before the check, so that a rejected value is freed on return.
    XPtr<long> owned(reinterpret_cast<long*>(data));
    if (!Accept32(atype, aformat, items, data, type, min_items)) {
        items = 0;
        return nullptr;
    }
    return owned;
}

namespace {

// A list of atoms or windows, handed out as Xlib hands it out (XFree).
template <typename Xid>
bool ReadXidList(Window w, Atom property, Atom type, Xid** list, int* count)
{
    // The array of longs is handed out as an array of Xid without copying, which needs items of
    // equal size.
    static_assert(sizeof(Xid) == sizeof(long));
    unsigned long n = 0;
    XPtr<long> p = Read32(w, property, 1000000L, type, 0, n);
    // On failure the list and count are left untouched. An empty property of the right type
    // succeeds with count 0 and a pointer the caller must still free.
    if (!p)
        return false;
    *list = reinterpret_cast<Xid*>(p.release());
    *count = static_cast<int>(n);
    return true;
}

// The 32-bit items of a raw reply when Xlib's readers would take them: the
// given type, format 32, at least min_items of them.
const int32_t* Items32(const xcb_get_property_reply_t* r, Atom type, int min_items)
{
    // The value length is in bytes, so 8 items need at least 32. The returned items belong to the
    // reply and die with it.
    if (!r || r->type != type || r->format != 32 ||
        xcb_get_property_value_length(r) < 4 * min_items)
        return nullptr;
    return static_cast<const int32_t*>(xcb_get_property_value(r));
}

}  // namespace

XWMHints* DecodeWMHints(const long* v, unsigned long n)
{
    // Hints from before the window group was added have 8 items.
    if (!v || n < 8)
        return nullptr;
    auto* h = static_cast<XWMHints*>(std::calloc(1, sizeof(XWMHints)));
    if (!h)
        return nullptr;
    // Flags are taken over unmasked, so with 8 items the group is 0 whatever they say.
    h->flags = v[0];
    h->input = v[1] ? True : False;
    h->initial_state = Int32(v[2]);
    h->icon_pixmap = static_cast<Pixmap>(v[3]);
    h->icon_window = static_cast<Window>(v[4]);
    h->icon_x = Int32(v[5]);
    h->icon_y = Int32(v[6]);
    h->icon_mask = static_cast<Pixmap>(v[7]);
    h->window_group = n >= 9 ? static_cast<XID>(v[8]) : 0;
    return h;
}

XWMHints* GetWMHints(Window w)
{
    unsigned long n = 0;
    // Asks for 9 items to get the window group but accepts 8. The length equals the one in the
    // batch, so a capture answers this read itself.
    XPtr<long> p = Read32(w, XA_WM_HINTS, 9, XA_WM_HINTS, 8, n);
    return p ? DecodeWMHints(p.get(), n) : nullptr;
}

bool DecodeWMNormalHints(const long* v, unsigned long n, XSizeHints& h, long& supplied)
{
    // Hints from before base size and gravity were added have 15 items.
    if (!v || n < 15)
        return false;
    h.flags = v[0];
    h.x = Int32(v[1]);
    h.y = Int32(v[2]);
    h.width = Int32(v[3]);
    h.height = Int32(v[4]);
    h.min_width = Int32(v[5]);
    h.min_height = Int32(v[6]);
    h.max_width = Int32(v[7]);
    h.max_height = Int32(v[8]);
    h.width_inc = Int32(v[9]);
    h.height_inc = Int32(v[10]);
    h.min_aspect.x = Int32(v[11]);
    h.min_aspect.y = Int32(v[12]);
    h.max_aspect.x = Int32(v[13]);
    h.max_aspect.y = Int32(v[14]);
    supplied = USPosition | USSize | PAllHints;
    // With 15 to 17 items the base size and gravity in h keep whatever the caller had there.
    if (n >= 18) {
        h.base_width = Int32(v[15]);
        h.base_height = Int32(v[16]);
        h.win_gravity = Int32(v[17]);
        supplied |= PBaseSize | PWinGravity;
    }
    // Drops flags for fields the value did not contain: 15 items with PBaseSize set lose that bit,
    // so the unset base size is not taken for the client's.
    h.flags &= supplied;
    return true;
}

bool GetWMNormalHints(Window w, XSizeHints& h, long& supplied)
{
    unsigned long n = 0;
    XPtr<long> p = Read32(w, XA_WM_NORMAL_HINTS, 18, XA_WM_SIZE_HINTS, 15, n);
    return p && DecodeWMNormalHints(p.get(), n, h, supplied);
}

bool GetClassHint(Window w, XClassHint& out)
{
    out.res_name = out.res_class = nullptr;
    Atom atype = None;
    int aformat = 0;
    unsigned long n = 0, after = 0;
    unsigned char* data = nullptr;
    if (GetWindowProperty(w, XA_WM_CLASS, BUFSIZ, False, XA_STRING, &atype, &aformat, &n, &after,
                          &data) != Success)
        return false;
    XPtr<unsigned char> owned(data);
    if (atype != XA_STRING || aformat != 8 || !data)
        return false;
    // Two strings, each ending in a zero byte; a value without them still
    // gives a name (the rest) and an empty class.
    const char* s = reinterpret_cast<const char*>(data);
    // For "xterm", zero, "XTerm", zero, n is 12 and name_len 5, so the class starts at 6 with a
    // limit of 6. For "xterm" alone n is 5, and the class is empty with a limit of 0.
    size_t name_len = strnlen(s, n);
    const char* cls = name_len < n ? s + name_len + 1 : "";
    // Can run to the end of an unterminated value because a zero byte follows the data. Both
    // strings are copies the caller frees.
    out.res_name = strdup(s);
    out.res_class = strndup(cls, n - std::min<size_t>(n, name_len + 1));
    // Callers get both strings or neither.
    if (!out.res_name || !out.res_class) {
        std::free(out.res_name);
        std::free(out.res_class);
        out.res_name = out.res_class = nullptr;
        return false;
    }
    return true;
}

bool GetTextProperty(Window w, XTextProperty& out, Atom property)
{
    Atom atype = None;
    int aformat = 0;
    unsigned long n = 0, after = 0;
    unsigned char* data = nullptr;
    out = XTextProperty{};
    if (GetWindowProperty(w, property, 1000000L, False, AnyPropertyType, &atype, &aformat, &n,
                          &after, &data) != Success ||
        atype == None) {
        if (data)
            XFree(data);
        return false;
    }
    // Ownership passes to the caller, who frees the value with XFree. Any type is accepted, so the
    // encoding has to be checked before the bytes are used, as GetCommand does.
    out.value = data;
    out.encoding = atype;
    out.format = aformat;
    out.nitems = n;
    return true;
}

bool GetWMProtocols(Window w, Atom** protocols, int* count)
{
    return ReadXidList(w, _XA_WM_PROTOCOLS, XA_ATOM, protocols, count);
}

bool GetTransientForHint(Window w, Window& out)
{
    unsigned long n = 0;
    XPtr<long> p = Read32(w, XA_WM_TRANSIENT_FOR, 1, XA_WINDOW, 1, n);
    // Undoes the sign widening: an item of 0x80000001 arrives as a negative long, and the mask
    // gives back the 32 bits the client stored.
    out = p ? static_cast<Window>(p.get()[0] & 0xFFFFFFFF) : None;
    return p != nullptr;
}

bool GetCommand(Window w, std::vector<std::string>& argv)
{
    argv.clear();
    XTextProperty text;
    if (!GetTextProperty(w, text, XA_WM_COMMAND))
        return false;
    XPtr<unsigned char> owned(text.value);
    if (text.encoding != XA_STRING || text.format != 8)
        return false;
    // The words end in zero bytes; the last one may or may not.
    const char* s = reinterpret_cast<const char*>(text.value);
    size_t n = text.nitems;
    // Without this, a closing zero would add an empty word at the end.
    if (n > 0 && s[n - 1] == '\0')
        --n;
    size_t start = 0;
    // Runs to n inclusive so that the last word is closed too. For "xterm", zero, "-e", zero, n
    // drops from 9 to 8, and the words end at 5 and 8. An empty value gives one empty word.
    for (size_t i = 0; i <= n; ++i) {
        if (i == n || s[i] == '\0') {
            argv.emplace_back(s + start, i - start);
            start = i + 1;
        }
    }
    return true;
}

bool GetWMColormapWindows(Window w, Window** list, int* count)
{
    return ReadXidList(w, _XA_WM_COLORMAP_WINDOWS, XA_WINDOW, list, count);
}

std::vector<TopLevelState> ReadTopLevels(const Window* windows, unsigned count)
{
    xcb_connection_t* c = XGetXCBConnection(dpy);
    struct Cookies {
        xcb_get_window_attributes_cookie_t attr;
        xcb_get_property_cookie_t hints, state;
    };
    std::vector<Cookies> cookies(count);
    // Requests for all windows go out before the first reply is awaited, so the wait hardly grows
    // with the number of windows.
    for (unsigned i = 0; i < count; ++i) {
        const auto w = static_cast<xcb_window_t>(windows[i]);
        cookies[i].attr = xcb_get_window_attributes(c, w);
        cookies[i].hints = xcb_get_property(c, 0, w, XA_WM_HINTS, XA_WM_HINTS, 0, 9);
        cookies[i].state = xcb_get_property(c, 0, w, static_cast<xcb_atom_t>(_XA_WM_STATE),
                                            static_cast<xcb_atom_t>(_XA_WM_STATE), 0, 3);
    }
    std::vector<TopLevelState> out(count);
    xcb_generic_error_t* error = nullptr;
    // Results keep the order of the windows given. One that vanished still has its entry, without
    // readable being set, and its three replies are collected like the others.
    for (unsigned i = 0; i < count; ++i) {
        TopLevelState& s = out[i];
        auto attr = Owned(xcb_get_window_attributes_reply(c, cookies[i].attr, &error));
        std::free(std::exchange(error, nullptr));
        auto hints = Owned(xcb_get_property_reply(c, cookies[i].hints, &error));
        std::free(std::exchange(error, nullptr));
        auto state = Owned(xcb_get_property_reply(c, cookies[i].state, &error));
        std::free(std::exchange(error, nullptr));
        if (attr) {
            s.readable = true;
            s.override_redirect = attr->override_redirect;
            s.map_state = attr->map_state;
        }
        // As GetWMHints takes them: hints from before the window group count.
        if (const int32_t* v = Items32(hints.get(), XA_WM_HINTS, 8); v && (v[0] & IconWindowHint))
            s.icon_window = static_cast<uint32_t>(v[4]);
        // A state property of another type or without items counts as having none.
        if (const int32_t* v = Items32(state.get(), _XA_WM_STATE, 1)) {
            s.has_wm_state = true;
            s.wm_state = v[0];
        }
    }
    return out;
}
