// Reading a client window's attributes and properties. A capture asks for
// all of them at once (CaptureReads) and waits for the server once instead
// of once per property; while it lives, the readers below answer for its
// window from what came back, and ask the server for anything else.
#pragma once

#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include "lib/xutil.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

// The answers to one capture's reads of a client window, asked for together.
// Captures do not nest.
// See HACKING.md, 'Rules of the speed-ups'.
class CaptureReads {
public:
    explicit CaptureReads(Window w);
    ~CaptureReads();
    CaptureReads(const CaptureReads&) = delete;
    CaptureReads& operator=(const CaptureReads&) = delete;

    // False when the window is gone (its attributes could not be read).
    bool Exists() const { return exists_; }
    const XWindowAttributes& Attributes() const { return attributes_; }
    // Whether the client has a bounding shape of its own.
    bool Shaped() const { return shaped_; }
    // Whether the client carries the property (read or not).
    bool Has(Atom property) const;

    // The capture under way, or null.
    static const CaptureReads* Active();

    // The active capture's answer for w and property, or null.
    struct Answer;
    static const Answer* Find(Window w, Atom property, long length);

private:
    Window window_;
    bool exists_ = false;
    bool shaped_ = false;
    XWindowAttributes attributes_{};
    std::vector<Answer> answers_;
};

// As XGetWindowProperty from offset 0, with its results (the data is freed
// with XFree; format 32 items are longs).
int GetWindowProperty(Window w, Atom property, long length, Bool del, Atom req_type,
                      Atom* actual_type, int* actual_format, unsigned long* nitems,
                      unsigned long* bytes_after, unsigned char** prop);

// The pure parts of the readers, apart for tests and fuzzing.
struct xcb_get_property_reply_t;
// What XGetWindowProperty from offset 0 with this length and type returns
// for a property whose raw reply is r (null: the window is gone).
int PropertyFromReply(const xcb_get_property_reply_t* r, long length, Atom req_type,
                      Atom* actual_type, int* actual_format, unsigned long* nitems,
                      unsigned long* bytes_after, unsigned char** prop);
// Whether a reader of 32-bit items takes a property's value: the type it
// wants, format 32, at least min_items items.
bool Accept32(Atom actual_type, int actual_format, unsigned long items, const void* data,
              Atom type, unsigned long min_items);
// One 32-bit-item property of the given type, at least min_items long, at
// most `length` items; null (and no items) otherwise.
XPtr<long> Read32(Window w, Atom property, long length, Atom type, unsigned long min_items,
                  unsigned long& items);
// WM_HINTS and WM_NORMAL_HINTS from n items as Xlib hands them out; null
// (false) when too short. The WM_HINTS record is freed with XFree.
XWMHints* DecodeWMHints(const long* items, unsigned long n);
bool DecodeWMNormalHints(const long* items, unsigned long n, XSizeHints& hints, long& supplied);

// The ICCCM readers, each answering as its Xlib namesake does.
XWMHints* GetWMHints(Window w);  // freed with XFree; null without hints
bool GetWMNormalHints(Window w, XSizeHints& hints, long& supplied);
bool GetClassHint(Window w, XClassHint& out);  // both strings freed with XFree
bool GetTextProperty(Window w, XTextProperty& out, Atom property);
bool GetWMProtocols(Window w, Atom** protocols, int* count);
bool GetTransientForHint(Window w, Window& out);
bool GetCommand(Window w, std::vector<std::string>& argv);
bool GetWMColormapWindows(Window w, Window** list, int* count);

// What the start-up capture needs to know of a child of the root.
struct TopLevelState {
    bool readable = false;  // its attributes could be read
    bool override_redirect = false;
    int map_state = IsUnmapped;
    bool has_wm_state = false;
    long wm_state = 0;
    Window icon_window = None;  // from WM_HINTS with IconWindowHint
};

// Asks for the state of every window at once.
std::vector<TopLevelState> ReadTopLevels(const Window* windows, unsigned count);
