// The floor for the capture benchmark: the least a reparenting window
// manager must do. Each client gets a plain frame window, is reparented into
// it and mapped; an unmapped client goes back to the root and loses its
// frame; configure requests pass through. No names, hints or decorations.
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <unordered_map>

static Display* dpy;
static Window root;
static std::unordered_map<Window, Window> frames;  // client -> frame

static int IgnoreErrors(Display*, XErrorEvent*) { return 0; }

static void Frame(Window w, bool existing)
{
    XWindowAttributes wa;
    if (!XGetWindowAttributes(dpy, w, &wa) || wa.override_redirect || frames.count(w))
        return;
    if (existing && wa.map_state == IsUnmapped)
        return;
    Window f = XCreateSimpleWindow(dpy, root, wa.x, wa.y, wa.width + 2, wa.height + 2, 0, 0, 0);
    XSelectInput(dpy, f, SubstructureRedirectMask);
    XSelectInput(dpy, w, StructureNotifyMask);
    XAddToSaveSet(dpy, w);
    XReparentWindow(dpy, w, f, 1, 1);
    XMapWindow(dpy, w);
    XMapWindow(dpy, f);
    frames[w] = f;
}

static void Release(Window w, bool exists)
{
    auto it = frames.find(w);
    if (it == frames.end())
        return;
    if (exists) {
        XReparentWindow(dpy, w, root, 0, 0);
        XRemoveFromSaveSet(dpy, w);
    }
    XDestroyWindow(dpy, it->second);
    frames.erase(it);
}

int main()
{
    dpy = XOpenDisplay(nullptr);
    if (!dpy)
        return 1;
    root = DefaultRootWindow(dpy);
    XSetErrorHandler(IgnoreErrors);
    XSelectInput(dpy, root, SubstructureRedirectMask | SubstructureNotifyMask);
    XGrabServer(dpy);
    Window r, p, *kids = nullptr;
    unsigned n = 0;
    if (XQueryTree(dpy, root, &r, &p, &kids, &n)) {
        for (unsigned i = 0; i < n; ++i)
            Frame(kids[i], true);
        XFree(kids);
    }
    XUngrabServer(dpy);
    for (;;) {
        XEvent ev;
        XNextEvent(dpy, &ev);
        switch (ev.type) {
        case MapRequest: Frame(ev.xmaprequest.window, false); break;
        case UnmapNotify:
            if (ev.xunmap.event == ev.xunmap.window && !ev.xunmap.send_event)
                Release(ev.xunmap.window, true);
            break;
        case DestroyNotify: Release(ev.xdestroywindow.window, false); break;
        case ConfigureRequest: {
            const XConfigureRequestEvent& c = ev.xconfigurerequest;
            XWindowChanges wc{c.x, c.y, c.width, c.height, c.border_width, c.above, c.detail};
            XConfigureWindow(dpy, c.window, static_cast<unsigned>(c.value_mask), &wc);
            break;
        }
        default: break;
        }
    }
}
