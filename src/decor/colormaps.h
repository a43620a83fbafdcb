// Which colormaps are installed: those of the window with the colormap
// focus (WM_COLORMAP_WINDOWS honoured), or the root's while a grab draws.
#pragma once

#include <X11/Xlib.h>

struct ManagedWindow;

extern ManagedWindow* colormap_win;  // window whose colormaps are meant to be installed
extern Colormap last_cmap;           // the colormap installed last, or None

// Makes `t` (the root's record when null) the colormap window and installs
// its colormaps, unless the root colormap is held by a grab.
void InstallWindowColormaps(ManagedWindow* t);
// Installs the colormaps of colormap_win again.
void ReInstallActiveColormap();
// Holds the root colormap installed for the length of a grab; nests.
void InstallRootColormap();
// Undoes one InstallRootColormap; the last one reinstalls the colormaps of
// the window asked for meanwhile.
void UninstallRootColormap();
// Reads the client's WM_COLORMAP_WINDOWS into the record (empty when none).
void FetchWmColormapWindows(ManagedWindow* t);
// ColormapNotify: keeps last_cmap installed against other clients.
void HandleColormapNotify();
