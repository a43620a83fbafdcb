// Capturing a client window: the record, the frame and the reparenting.
#pragma once

#include <X11/Xlib.h>

#include <cstddef>
#include <string>

struct ManagedWindow;

// Makes a top-level client window a managed window; none when it cannot be
// managed (it vanished). Maps nothing: that is the map request's business.
ManagedWindow* AddWindow(Window w);

// Notes WM_TAKE_FOCUS and WM_DELETE_WINDOW from WM_PROTOCOLS (also from the
// old form of the property, typed WM_PROTOCOLS). Bits are only ever added.
void FetchWmProtocols(ManagedWindow* tmp_win);

// Reads WM_NORMAL_HINTS and makes them safe to compute with: increments of
// at least 1, a base and minimum size, a maximum not below the minimum, a
// gravity.
void GetWindowSizeHints(ManagedWindow* tmp_win);

// Whether the window being captured carries the property (read with all
// the others at the start of the capture, so that absent properties cost
// nothing later). True for any property outside a capture.
bool ClientHasProperty(Atom property);

// Window and icon names longer than this are cut.
constexpr size_t kMaxNameLength = 4096;

// Reads a text property (WM_NAME, WM_ICON_NAME) as clean UTF-8, cut to
// kMaxNameLength bytes. False when the client has no such property (or it
// cannot be read).
bool ReadTextProperty(Window w, Atom property, std::string& out);
