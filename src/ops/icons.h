// Icons and the ICCCM window state: iconifying a window with its
// transients, the icon windows (picture and label), their placement in
// icon boxes, and de-iconifying.
#pragma once

#include <X11/Xlib.h>

struct ManagedWindow;

// Writes WM_STATE on the client: the state (WithdrawnState, NormalState,
// IconicState) and the icon window.
void SetMapStateProp(ManagedWindow* tmp_win, int state);

// Replaces the window and every window transient for it by the window's
// icon. The icon is built on the first call, at (dx, dy) unless the user
// has moved it before; transients get no icon of their own.
void Iconify(ManagedWindow* tmp_win, int dx, int dy);
// Brings the window and its transients back and takes the icon away.
void DeIconify(ManagedWindow* tmp_win);

// Chooses the icon image (Icon style file, the client's icon window, the
// client's icon pixmap) and creates the picture and label windows at
// (x, y), clipped into the screen. Nothing with the NoIcon style.
void CreateIconWindow(ManagedWindow* tmp_win, int x, int y);
// Grabs the keys bound in the icon context on one icon window (also with
// Caps Lock); again after a keyboard mapping change.
void GrabIconKeys(Window w);
// Paints both icon windows, active when the window has the highlight.
void DrawIconWindow(ManagedWindow* tmp_win);
// Measures the icon name again and has the label repainted; the icon
// keeps its width.
void RedoIconName(ManagedWindow* tmp_win);
// RedoIconName after an IconFont change: an icon that is only its label
// also takes the width of its name in the new font.
void RefitIconLabel(ManagedWindow* tmp_win);
// Puts the icon where it belongs: its moved place on the window's page,
// the client's icon position, or the first free place in its icon box.
void AutoPlace(ManagedWindow* tmp_win);

// Destroys the icon windows Ortzen made and frees the pixmaps it loaded;
// a client's own icon window is unmapped, ungrabbed and handed back. The
// record keeps no icon afterwards.
void FreeIconWindows(ManagedWindow* tmp_win);

// The client changed its WM_HINTS: an icon pixmap or icon window named
// there replaces the current icon, rebuilt at once while iconified.
void ReplaceIcon(ManagedWindow* tmp_win);

// The client changed its _NET_WM_ICON: the mini icon it gave (or a title
// without one) and an icon whose picture came from it (or from no better
// source) are made again from it.
void NetIconChanged(ManagedWindow* tmp_win);

// Another client moved the label window: the icon follows, picture
// included, and modules are told.
void FollowLabelMove(ManagedWindow* tmp_win, const XConfigureRequestEvent& cre);

// The two GCs of inactive icon frames; called once at start-up.
void InitIconGCs();
