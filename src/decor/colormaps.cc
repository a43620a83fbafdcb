// Colormap installation and the colormap handler of the event table.
#include "decor/colormaps.h"

#include "core/client_props.h"
#include "core/event_queue.h"
#include "core/events.h"
#include "core/ortz.h"

// Installs the colormaps of one chosen window and reinstalls the last of them when it is
// displaced. InstallWindowColormaps records the choice, and InstallIfNew sends the requests and
// tracks the result in last_cmap, which HandleColormapNotify compares with incoming events. While
// Scr.root_pushes is above zero a choice is recorded but not installed, and the last
// UninstallRootColormap applies the one in Scr.pushed_window.
ManagedWindow* colormap_win = nullptr;
Colormap last_cmap = None;

static void InstallIfNew(Colormap cmap)
{
    if (cmap != last_cmap) {
        XInstallColormap(dpy, cmap);
        last_cmap = cmap;
    }
}

void InstallWindowColormaps(ManagedWindow* t)
{
    if (!t)
        t = &Scr.OrtzRoot;
    colormap_win = t;
    Scr.pushed_window = t;
    if (Scr.root_pushes > 0)
        return;  // the grab keeps the root colormap; t is remembered

    bool client_listed = false;
    // Backwards, so that the first entry, the most important, ends up
    // installed last.
    for (int i = t->colormap_window_count - 1; i >= 0 && t->colormap_windows; --i) {
        Window w = t->colormap_windows.get()[i];
        if (w == t->client_window)
            client_listed = true;
        XWindowAttributes attr{};
        if (!XGetWindowAttributes(dpy, w, &attr))
            continue;
        InstallIfNew(attr.colormap);
    }
    // A client missing from its own list counts as most important, so its colormap goes in last: a
    // list of A, B gives the order B, A, client.
    if (!client_listed && t->attributes.colormap != None)
        InstallIfNew(t->attributes.colormap);
}

void ReInstallActiveColormap() { InstallWindowColormaps(colormap_win); }

void InstallRootColormap()
{
    if (Scr.root_pushes == 0) {
        // The nested call overwrites pushed_window with the root's record, so the earlier value is
        // put back for UninstallRootColormap. The call must come before the count rises, or it
        // would return without installing.
        ManagedWindow* saved = Scr.pushed_window;
        InstallWindowColormaps(nullptr);
        Scr.pushed_window = saved;
    }
    ++Scr.root_pushes;
}

void UninstallRootColormap()
{
    if (Scr.root_pushes > 0)
        --Scr.root_pushes;
    if (Scr.root_pushes == 0)
        InstallWindowColormaps(Scr.pushed_window);
}

void FetchWmColormapWindows(ManagedWindow* t)
{
    t->colormap_windows.reset();
    t->colormap_window_count = 0;
    Window* list = nullptr;
    int count = 0;
    if (GetWMColormapWindows(t->client_window, &list, &count) && list) {
        t->colormap_windows.reset(list);
        t->colormap_window_count = count;
    }
}

void HandleColormapNotify()
{
    ManagedWindow* t = Tmp_win;
    if (!t)
        return;
    XColormapEvent* cev = &Event.xcolormap;
    bool reinstall = false;
    bool queued = false;
    for (;;) {
        if (t) {
            if (cev->c_new) {
                XGetWindowAttributes(dpy, t->client_window, &t->attributes);
                if (t == colormap_win && t->colormap_window_count == 0) {
                    last_cmap = t->attributes.colormap;
                    reinstall = true;
                }
            } else if (cev->state == ColormapUninstalled && cev->colormap == last_cmap) {
                reinstall = true;
            } else if (queued && cev->state == ColormapInstalled && cev->colormap == last_cmap) {
                // A later queued event shows last_cmap installed again, which cancels the
                // reinstall an earlier one asked for.
                reinstall = false;
            }
        }
        // The rest of the colormap events already queued, one by one.
        if (!QueueCheckTypedEvent(ColormapNotify, &Event))
            break;
        queued = true;
        t = FindWindowRecord(cev->window);
    }
    // Calls Xlib directly because InstallIfNew would skip a colormap equal to last_cmap.
    if (reinstall && Scr.UnknownWinFocused == None)
        XInstallColormap(dpy, last_cmap);
}
