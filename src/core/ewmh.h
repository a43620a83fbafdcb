// The Extended Window Manager Hints and the ICCCM manager selection: root
// and client properties kept true from what the rest of Ortzen does, and
// the clients' requests carried out through the same commands a user runs.
#pragma once

#include <X11/Xlib.h>

#include <cstddef>
#include <cstdint>

#include "desktop/monitors.h"

struct ManagedWindow;
struct StyleLookup;

// Atoms of the hints, interned together at start-up.
enum NetAtomIndex : int {
    NET_SUPPORTED,
    NET_SUPPORTING_WM_CHECK,
    NET_CLIENT_LIST,
    NET_CLIENT_LIST_STACKING,
    NET_NUMBER_OF_DESKTOPS,
    NET_DESKTOP_GEOMETRY,
    NET_DESKTOP_VIEWPORT,
    NET_CURRENT_DESKTOP,
    NET_DESKTOP_NAMES,
    NET_ACTIVE_WINDOW,
    NET_WORKAREA,
    NET_CLOSE_WINDOW,
    NET_MOVERESIZE_WINDOW,
    NET_WM_MOVERESIZE,
    NET_RESTACK_WINDOW,
    NET_REQUEST_FRAME_EXTENTS,
    NET_WM_DESKTOP,
    NET_WM_WINDOW_TYPE,
    NET_WM_WINDOW_TYPE_DESKTOP,
    NET_WM_WINDOW_TYPE_DOCK,
    NET_WM_WINDOW_TYPE_TOOLBAR,
    NET_WM_WINDOW_TYPE_MENU,
    NET_WM_WINDOW_TYPE_UTILITY,
    NET_WM_WINDOW_TYPE_SPLASH,
    NET_WM_WINDOW_TYPE_DIALOG,
    NET_WM_WINDOW_TYPE_NOTIFICATION,
    NET_WM_WINDOW_TYPE_NORMAL,
    NET_WM_STATE,
    NET_WM_STATE_STICKY,
    NET_WM_STATE_MAXIMIZED_VERT,
    NET_WM_STATE_MAXIMIZED_HORZ,
    NET_WM_STATE_SKIP_TASKBAR,
    NET_WM_STATE_SKIP_PAGER,
    NET_WM_STATE_HIDDEN,
    NET_WM_STATE_FULLSCREEN,
    NET_WM_STATE_ABOVE,
    NET_WM_STATE_DEMANDS_ATTENTION,
    NET_WM_ALLOWED_ACTIONS,
    NET_WM_ACTION_MOVE,
    NET_WM_ACTION_RESIZE,
    NET_WM_ACTION_MINIMIZE,
    NET_WM_ACTION_STICK,
    NET_WM_ACTION_MAXIMIZE_HORZ,
    NET_WM_ACTION_MAXIMIZE_VERT,
    NET_WM_ACTION_FULLSCREEN,
    NET_WM_ACTION_CHANGE_DESKTOP,
    NET_WM_ACTION_CLOSE,
    NET_WM_ACTION_ABOVE,
    NET_WM_STRUT,
    NET_WM_STRUT_PARTIAL,
    NET_FRAME_EXTENTS,
    NET_WM_NAME,
    NET_WM_ICON_NAME,
    NET_WM_PING,
    NET_WM_ICON,
    // Used but not announced in _NET_SUPPORTED.
    NET_WM_PID,
    NET_UTF8_STRING,
    NET_MANAGER,
    NET_ATOM_COUNT
};
extern Atom NetAtom[NET_ATOM_COUNT];

// -replace: take the manager selection from a running window manager.
extern bool ReplaceRunningWM;

// Interns NetAtom; after the display is open.
void EwmhInternAtoms();
// With -replace, before the root's redirection is asked for: takes the
// selection, waits up to 15 s for the old manager to let go, and until
// the root's redirection is free.
void EwmhReplaceRunning();
// After the root's redirection succeeded: the check window, the manager
// selection and its announcement, the root properties.
void EwmhStartup();

// At capture, before the decorations are chosen: the window type and the
// initial states the client asked for become style bits.
void EwmhCaptureStyle(ManagedWindow* t, StyleLookup& style, int& border_width);
// Panels, desktops, splash screens, notifications and windows that start
// full screen are not placed: they go where they ask to be.
bool EwmhKeepsPosition(const ManagedWindow* t);
// At the end of capture: the states that need the frame (maximized, full
// screen), and the window's own properties.
void EwmhCaptured(ManagedWindow* t);
// A packet about to reach the modules: the properties follow what modules
// are told (window list, stacking, states, desks, viewport).
void EwmhNotePacket(uint32_t type, unsigned long window);
// A full-screen window keeps its geometry whatever its client asks for.
bool EwmhHoldsGeometry(const ManagedWindow* t);
// Whether Ortzen alone writes the property (its changes need no handling).
bool EwmhWritesProperty(Atom atom);
// Stacking changes as the server carries them out: frames (top first)
// raised to the top, a frame lowered to the bottom, a frame restacked on a
// client's request (X stack mode, sibling or none).
void EwmhRaised(const Window* frames, size_t n);
void EwmhLowered(const ManagedWindow* t);
void EwmhRestacked(const ManagedWindow* t, int detail, const ManagedWindow* sibling);
// Before the main loop waits: writes whatever changed since, pings a
// window that took the focus, and marks the clients whose ping went
// unanswered too long.
void EwmhIdle();
// How long the main loop may wait before a ping's deadline, in
// milliseconds; -1 (wait for ever) when no ping waits.
int EwmhWaitMs();

// _NET_WM_PING, for clients that list it: at most one ping outstanding.
// Ortzen pings when a window takes the focus, is activated, or is asked
// to close (Close, Delete); one that does not answer within
// ORTZ_PING_TIMEOUT milliseconds (default 5000) is not responding until
// it answers.
void EwmhPing(ManagedWindow* t);
bool EwmhNotResponding(const ManagedWindow* t);

// True when the message was an EWMH request (carried out or ignored).
bool EwmhClientMessage(const XClientMessageEvent& cm);
// Whether the event is the client's _NET_WM_MOVERESIZE "cancel": the move
// or resize it asked for then ends as on Escape. No Xlib calls (it serves
// as a queue predicate).
bool EwmhIsMoveResizeCancel(const XEvent& e, Window client);
// True when the property change was one of the hints and is dealt with.
bool EwmhPropertyNotify(ManagedWindow* t, Atom atom);
// Another manager took the selection: leave as on SIGTERM.
void HandleSelectionClear();

// The screen less the struts of the windows that reserve them.
void EwmhWorkArea(int& x, int& y, int& width, int& height);
// A monitor less the struts: its part inside the work area, or the whole
// monitor when the struts leave nothing of it.
Monitor EwmhWorkAreaOn(const Monitor& m);
