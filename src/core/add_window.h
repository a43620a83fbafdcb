// Capturing a client window: the record, the frame and the reparenting.
#pragma once

#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <cstddef>
#include <string>

struct ManagedWindow;

// Makes a top-level client window a managed window; none when it cannot be
// managed (it vanished). Maps nothing: that is the map request's business.
ManagedWindow* AddWindow(Window w);

// Notes WM_TAKE_FOCUS, WM_DELETE_WINDOW and _NET_WM_PING from WM_PROTOCOLS
// (also from the old form of the property, typed WM_PROTOCOLS). Bits are
// only ever added.
void FetchWmProtocols(ManagedWindow* tmp_win);

// Reads WM_NORMAL_HINTS into the record, normalised.
void GetWindowSizeHints(ManagedWindow* tmp_win);

// Makes size hints safe to compute with: increments of at least 1, a base
// and a minimum size, a maximum not below the minimum (32767 when none), a
// gravity, and an aspect ratio only with terms of 1 to 32767. A minimum or
// base outside 0..32767, a maximum outside 1..32767 or an increment
// outside 1..32767 counts as not given, for that dimension alone.
void NormalizeSizeHints(XSizeHints& hints);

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
