// Icons and the ICCCM window state of managed clients: an iconified window
// is replaced by a picture window and a label window with its icon name;
// its transients disappear with it and get no icons of their own.
#include "ops/icons.h"

#include <X11/Xutil.h>
#include <X11/extensions/shape.h>
#include <unistd.h>

#include <algorithm>
#include <string>

#include "config/bindings.h"
#include "config/functions.h"
#include "config/settings.h"
#include "core/ortz.h"
#include "decor/borders.h"
#include "decor/frame.h"
#include "decor/net_icon.h"
#include "decor/picture.h"
#include "desktop/virtual.h"
#include "lib/findiconfile.h"
#include "lib/msg.h"
#include "modules/module.h"
#include "ops/focus.h"

namespace {

constexpr long kIconEvents = KeyPressMask | ButtonPressMask | ButtonReleaseMask | EnterWindowMask |
                             ExposureMask | VisibilityChangeMask | FocusChangeMask;

bool OneBit() { return Scr.d_depth <= 1; }

int LabelHeight() { return Scr.IconFont.height + 6; }

int TextWidth(const std::string& text) { return Scr.IconFont.TextWidth(text); }

// The window itself and every window transient for it, in list order.
template <class Fn>
void ForWindowAndTransients(ManagedWindow* t, Fn fn)
{
    for (ManagedWindow* s = Scr.OrtzRoot.next; s;) {
        ManagedWindow* next = s->next;
        if (s == t || ((s->flags & IS_TRANSIENT) && s->transient_for == t->client_window))
            fn(s);
        s = next;
    }
}

// WindowIconified and IconMoved: the icon at (x, y), its width and its
// height (label and picture).
void BroadcastIconPacket(uint32_t type, const ManagedWindow* t, long x, long y)
{
    Broadcast(type,
              {t->client_window, t->frame_window.get(), RecordId(t), static_cast<unsigned long>(x),
               static_cast<unsigned long>(y), static_cast<unsigned long>(t->icon_label_width),
               static_cast<unsigned long>(t->icon_label_height + t->icon_picture_height)});
}

// The mouse bindings that include the icon context, grabbed on one icon
// window; like the frame grabs, also with Caps Lock on.
void GrabIconButtons(Window w)
{
    for (Binding* b = Scr.AllBindings; b; b = b->next) {
        if (!b->is_mouse || !(b->context & C_ICON) || b->action.empty())
            continue;
        int first = b->button_or_key ? b->button_or_key : 1;
        int last = b->button_or_key ? b->button_or_key : 3;
        for (int button = first; button <= last; ++button) {
            auto mods = static_cast<unsigned>(b->modifiers);
            XGrabButton(dpy, static_cast<unsigned>(button), mods, w, True,
                        ButtonPressMask | ButtonReleaseMask, GrabModeAsync, GrabModeAsync, None,
                        Scr.OrtzCursors[DEFAULT]);
            if (b->modifiers != AnyModifier)
                XGrabButton(dpy, static_cast<unsigned>(button), mods | LockMask, w, True,
                            ButtonPressMask | ButtonReleaseMask, GrabModeAsync, GrabModeAsync,
                            None, Scr.OrtzCursors[DEFAULT]);
        }
    }
}

}  // namespace

void GrabIconKeys(Window w)
{
    for (Binding* b = Scr.AllBindings; b; b = b->next) {
        if (b->is_mouse || !(b->context & C_ICON) || b->button_or_key == 0)
            continue;
        auto mods = static_cast<unsigned>(b->modifiers);
        XGrabKey(dpy, b->button_or_key, mods, w, True, GrabModeAsync, GrabModeAsync);
        if (b->modifiers != AnyModifier)
            XGrabKey(dpy, b->button_or_key, mods | LockMask, w, True, GrabModeAsync,
                     GrabModeAsync);
    }
}

namespace {

// An Icon style file, along IconPath first, then along PixmapPath. Either
// format is read from either path; the pixmaps belong to the record.
bool LoadIconFile(ManagedWindow* t)
{
    if (t->icon_file.empty())
        return false;
    for (const std::string* path : {&IconPath, &PixmapPath}) {
        std::string file = findIconFile(t->icon_file.c_str(), path->c_str(), R_OK);
        if (file.empty())
            continue;
        Picture* p = LoadPicture(dpy, Scr.Root, file);
        if (!p)
            continue;
        t->own_icon_pixmap = std::move(p->pixmap);
        t->own_icon_mask = std::move(p->mask);
        t->icon_pixmap = t->own_icon_pixmap;
        t->icon_mask = t->own_icon_mask;
        t->icon_depth = p->depth;
        t->icon_picture_width = p->width;
        t->icon_picture_height = p->height;
        delete p;  // only the record: the pixmaps are the window's now
        t->flags |= OWNS_ICON_PIXMAP;
        if (ShapesSupported && t->icon_mask != None)
            t->flags |= HAS_SHAPED_ICON;
        return true;
    }
    return false;
}

// The icon mask from WM_HINTS, borrowed, shapes the icon.
void UseClientIconMask(ManagedWindow* t)
{
    if (ShapesSupported && (t->wm_hints->flags & IconMaskHint) && t->wm_hints->icon_mask) {
        t->icon_mask = t->wm_hints->icon_mask;
        t->flags |= HAS_SHAPED_ICON;
    }
}

// The client's own icon window from WM_HINTS becomes the picture window.
bool UseClientIconWindow(ManagedWindow* t)
{
    if (!t->wm_hints || !(t->wm_hints->flags & IconWindowHint) || t->wm_hints->icon_window == None)
        return false;
    Window w = t->wm_hints->icon_window, root;
    int x, y;
    unsigned width, height, border, depth;
    // Reparenting the client itself, the root, or a window Ortzen frames or
    // owns, would lose or break it: such an icon window counts as unreadable.
    XPointer known;
    const bool taken = w == t->client_window || w == Scr.Root || w == Scr.NoFocusWin ||
                       w == Scr.SizeWindow || IsPanFrame(w) ||
                       XFindContext(dpy, w, OrtzContext, &known) == 0 ||
                       XFindContext(dpy, w, MenuContext, &known) == 0;
    if (taken || !XGetGeometry(dpy, w, &root, &x, &y, &width, &height, &border, &depth)) {
        ortz_msg(ERR, "GetIconWindow", "Help! Bad Icon Window!");
        return false;
    }
    t->icon_picture_width = static_cast<int>(width + 2 * border);
    t->icon_picture_height = static_cast<int>(height + 2 * border);
    t->icon_pixmap_window = w;
    XReparentWindow(dpy, w, Scr.Root, 0, 0);
    t->flags &= ~OWNS_ICON_PIXMAP_WINDOW;
    UseClientIconMask(t);
    return true;
}

// The client's icon pixmap (and mask) from WM_HINTS, borrowed.
bool UseClientIconPixmap(ManagedWindow* t)
{
    if (!t->wm_hints || !(t->wm_hints->flags & IconPixmapHint) || t->wm_hints->icon_pixmap == None)
        return false;
    Window root;
    int x, y;
    unsigned width, height, border, depth;
    if (!XGetGeometry(dpy, t->wm_hints->icon_pixmap, &root, &x, &y, &width, &height, &border,
                      &depth))
        return false;
    t->icon_pixmap = t->wm_hints->icon_pixmap;
    t->icon_picture_width = static_cast<int>(width);
    t->icon_picture_height = static_cast<int>(height);
    t->icon_depth = static_cast<int>(depth);
    UseClientIconMask(t);
    return true;
}

// The client's ARGB icon (_NET_WM_ICON), made into pixmaps of the record's
// own; cut by a mask where the server shapes windows, else blended into the
// icon's background.
bool UseNetIcon(ManagedWindow* t)
{
    NetIconPixmaps made;
    if (!MakeNetIconPixmaps(t->client_window, NetIconSize(), ShapesSupported, t->back_pixel, made))
        return false;
    t->own_icon_pixmap = std::move(made.pixmap);
    t->own_icon_mask = std::move(made.mask);
    t->icon_pixmap = t->own_icon_pixmap;
    t->icon_mask = t->own_icon_mask;
    t->icon_depth = Scr.d_depth;
    t->icon_picture_width = made.width;
    t->icon_picture_height = made.height;
    t->flags |= OWNS_ICON_PIXMAP;
    if (t->icon_mask != None)
        t->flags |= HAS_SHAPED_ICON;
    return true;
}

// Puts the picture at (icon_x, icon_y) and the label, as wide as the
// picture, under it.
void MoveIconWindows(ManagedWindow* t)
{
    t->icon_label_x = t->icon_x;
    t->icon_label_width = t->icon_picture_width;
    if (t->icon_pixmap_window)
        XMoveWindow(dpy, t->icon_pixmap_window, XPos(t->icon_x), XPos(t->icon_y));
    if (t->icon_window)
        XMoveResizeWindow(dpy, t->icon_window, XPos(t->icon_x),
                          XPos(t->icon_y + t->icon_picture_height), XSize(t->icon_label_width),
                          XSize(LabelHeight()));
}

// Whether another shown icon on the window's desk comes within 3 pixels of
// the rectangle.
bool IconSpaceTaken(const ManagedWindow* t, int x, int y, int w, int h)
{
    for (const ManagedWindow* s = Scr.OrtzRoot.next; s; s = s->next) {
        if (s == t || !(s->flags & IS_ICONIFIED) || (s->flags & ICON_NOT_SHOWN) ||
            s->desk != t->desk || !(s->icon_window || s->icon_pixmap_window))
            continue;
        int tx = s->icon_x, ty = s->icon_y;
        int tw = s->icon_picture_width, th = s->icon_picture_height + s->icon_label_height;
        if (tx < x + w + 3 && tx + tw + 3 > x && ty < y + h + 3 && ty + th + 3 > y)
            return true;
    }
    return false;
}

// The first free place in the icon box, scanned row by row in steps of 3
// pixels from its top-left; false when the box is full.
bool PlaceInIconBox(ManagedWindow* t, int base_x, int base_y)
{
    const int x1 = t->icon_box[0], y1 = t->icon_box[1], x2 = t->icon_box[2], y2 = t->icon_box[3];
    const int W = Scr.MyDisplayWidth, H = Scr.MyDisplayHeight;
    const int w = t->icon_picture_width, h = t->icon_label_height + t->icon_picture_height;
    // An icon larger than the box is tried at the box's edges only.
    const int scan_w = w >= x2 - x1 ? 0 : w, scan_h = h >= y2 - y1 ? 0 : h;
    for (int test_y = base_y + y1; test_y + scan_h < base_y + y2; test_y += 3) {
        for (int test_x = base_x + x1; test_x + scan_w < base_x + x2; test_x += 3) {
            int real_x = test_x, real_y = test_y;
            if (test_x + w > W - 2 + base_x)
                real_x = W - w + base_x - 2;
            if (test_y + h > H - 2 + base_y)
                real_y = H - h + base_y - 2;
            if (test_x < base_x)
                real_x = base_x;
            if (test_y < base_y)
                real_y = base_y;
            if (IconSpaceTaken(t, real_x, real_y, w, h))
                continue;
            t->icon_x = real_x;
            t->icon_y = real_y;
            return true;
        }
    }
    return false;
}

}  // namespace

void SetMapStateProp(ManagedWindow* t, int state)
{
    long data[2] = {state, static_cast<long>(t->icon_window)};
    XChangeProperty(dpy, t->client_window, _XA_WM_STATE, _XA_WM_STATE, 32, PropModeReplace,
                    reinterpret_cast<unsigned char*>(data), 2);
}

void InitIconGCs()
{
    XGCValues v{};
    v.function = GXcopy;
    v.plane_mask = AllPlanes;
    v.graphics_exposures = False;
    v.line_width = 0;
    const unsigned long mask = GCFunction | GCPlaneMask | GCGraphicsExposures | GCLineWidth;
    Scr.IconLightGC = XGC(XCreateGC(dpy, Scr.Root, mask, &v));
    Scr.IconDarkGC = XGC(XCreateGC(dpy, Scr.Root, mask, &v));
}

void CreateIconWindow(ManagedWindow* t, int x, int y)
{
    t->flags |= OWNS_ICON_PIXMAP_WINDOW;
    t->flags &= ~(OWNS_ICON_PIXMAP | HAS_SHAPED_ICON);
    t->icon_pixmap_window = None;
    t->icon_pixmap = None;
    t->icon_mask = None;
    t->icon_depth = 0;
    t->icon_picture_width = t->icon_picture_height = 0;
    t->icon_yields_to_net = false;
    if (t->flags & HAS_NO_ICON)
        return;

    // The default icon is for windows without one of their own: it comes
    // after the client's ARGB icon, which comes after every other source.
    const bool default_file = !t->icon_file.empty() && t->icon_file == Scr.DefaultIcon;
    bool picture = (!default_file && LoadIconFile(t)) || UseClientIconWindow(t) ||
                   UseClientIconPixmap(t);
    t->icon_yields_to_net = !picture;
    picture = picture || UseNetIcon(t) || (default_file && LoadIconFile(t));
    if (!picture)
        t->icon_picture_width = t->icon_picture_height = 0;

    // A picture may stand alone (NoIconTitle); without one the name is all.
    const bool label = !((t->flags & HAS_NO_ICON_TITLE) && picture);
    if (label) {
        t->icon_text_width = TextWidth(t->icon_name);
        t->icon_label_height = LabelHeight();
    } else {
        t->icon_text_width = 0;
        t->icon_label_height = 0;
    }
    // Our own picture gets a 2-pixel raised frame.
    if ((t->flags & OWNS_ICON_PIXMAP_WINDOW) && t->icon_picture_height > 0) {
        t->icon_picture_width += 4;
        t->icon_picture_height += 4;
    }
    if (t->icon_picture_width == 0)
        t->icon_picture_width = t->icon_text_width + 6;
    t->icon_label_width = t->icon_picture_width;

    const int W = Scr.MyDisplayWidth, H = Scr.MyDisplayHeight;
    x = std::max(x, 0);
    y = std::max(y, 0);
    if (x + t->icon_label_width >= W)
        x = W - t->icon_label_width - 1;
    if (y + t->icon_label_height >= H)
        y = H - t->icon_label_height - 1;
    t->icon_x = t->icon_label_x = x;
    t->icon_y = y;

    XSetWindowAttributes attr{};
    attr.background_pixel = Scr.DefaultBack;
    attr.border_pixel = Scr.DefaultFore;
    attr.cursor = Scr.OrtzCursors[DEFAULT];
    attr.event_mask = kIconEvents;
    const unsigned long valuemask = CWBackPixel | CWBorderPixel | CWCursor | CWEventMask;

    if (label)
        t->icon_window = XCreateWindow(dpy, Scr.Root, XPos(x), XPos(y + t->icon_picture_height),
                                       XSize(t->icon_label_width), XSize(t->icon_label_height), 0,
                                       CopyFromParent, InputOutput, CopyFromParent, valuemask,
                                       &attr);
    if (t->flags & OWNS_ICON_PIXMAP_WINDOW) {
        if (t->icon_picture_width > 0 && t->icon_picture_height > 0)
            t->icon_pixmap_window = XCreateWindow(dpy, Scr.Root, XPos(x), XPos(y),
                                                  XSize(t->icon_picture_width),
                                                  XSize(t->icon_picture_height), 0, CopyFromParent,
                                                  InputOutput, CopyFromParent, valuemask, &attr);
    } else {
        XSelectInput(dpy, t->icon_pixmap_window, kIconEvents | LeaveWindowMask);
    }

    // The mask shapes the picture window, ours or the client's own, at the
    // place our 2-pixel frame gives the picture.
    if (ShapesSupported && (t->flags & HAS_SHAPED_ICON) && t->icon_pixmap_window)
        XShapeCombineMask(dpy, t->icon_pixmap_window, ShapeBounding, 2, 2, t->icon_mask, ShapeSet);

    for (Window w : {t->icon_window, t->icon_pixmap_window}) {
        if (w == None)
            continue;
        XSaveContext(dpy, w, OrtzContext, reinterpret_cast<XPointer>(t));
        XDefineCursor(dpy, w, Scr.OrtzCursors[DEFAULT]);
        GrabIconButtons(w);
        GrabIconKeys(w);
    }
}

void FreeIconWindows(ManagedWindow* t)
{
    if (!t)
        return;
    t->own_icon_pixmap.reset();
    t->own_icon_mask.reset();
    if (t->icon_window) {
        XDestroyWindow(dpy, t->icon_window);
        XDeleteContext(dpy, t->icon_window, OrtzContext);
    }
    if (Window w = t->icon_pixmap_window) {
        if (t->flags & OWNS_ICON_PIXMAP_WINDOW) {
            XDestroyWindow(dpy, w);
        } else {
            // The client's own window: take back everything we put on it.
            XUnmapWindow(dpy, w);
            if (ShapesSupported && (t->flags & HAS_SHAPED_ICON))
                XShapeCombineMask(dpy, w, ShapeBounding, 0, 0, None, ShapeSet);
            XSelectInput(dpy, w, NoEventMask);
            XUngrabButton(dpy, AnyButton, AnyModifier, w);
            XUngrabKey(dpy, AnyKey, AnyModifier, w);
        }
        XDeleteContext(dpy, w, OrtzContext);
    }
    t->icon_window = t->icon_pixmap_window = None;
    t->icon_pixmap = t->icon_mask = None;
    t->flags &= ~(OWNS_ICON_PIXMAP | HAS_SHAPED_ICON);
}

void DrawIconWindow(ManagedWindow* t)
{
    if (!t || (t->flags & HAS_NO_ICON))
        return;
    if (t->icon_window)
        flush_expose(t->icon_window);
    if (t->icon_pixmap_window)
        flush_expose(t->icon_pixmap_window);

    GC light, dark;
    unsigned long fore, back;
    if (Scr.Hilite == t) {
        light = OneBit() ? Scr.DarkEdgeGC : Scr.LightEdgeGC;
        dark = Scr.DarkEdgeGC;
        // The active label shows the whole name, centred under the picture.
        if (t->icon_window) {
            t->icon_label_width = std::max(t->icon_text_width + 6, t->icon_picture_width);
            t->icon_label_x = t->icon_x - (t->icon_label_width - t->icon_picture_width) / 2;
        }
        fore = Scr.HiColors_fore;
        back = Scr.HiColors_back;
    } else {
        if (OneBit()) {
            light = Scr.LightEdgeGC;
            dark = Scr.DarkEdgeGC;
        } else {
            light = Scr.IconLightGC;
            dark = Scr.IconDarkGC;
            XSetForeground(dpy, light, t->text_pixel);
            XSetForeground(dpy, dark, t->text_pixel);
        }
        t->icon_label_width = t->icon_picture_width;
        t->icon_label_x = t->icon_x;
        fore = t->text_pixel;
        back = t->back_pixel;
    }

    const bool own_picture = t->icon_pixmap_window && (t->flags & OWNS_ICON_PIXMAP_WINDOW);
    if (own_picture) {
        XSetWindowBackground(dpy, t->icon_pixmap_window, back);
        XClearWindow(dpy, t->icon_pixmap_window);
    }
    if (t->icon_window)
        XSetWindowBackground(dpy, t->icon_window, back);
    if (Scr.IconFont.font)
        XSetFont(dpy, Scr.WorkGC, Scr.IconFont.font->fid);
    XSetForeground(dpy, Scr.WorkGC, fore);
    XSetBackground(dpy, Scr.WorkGC, back);

    if (t->icon_pixmap_window)
        XMoveWindow(dpy, t->icon_pixmap_window, XPos(t->icon_x), XPos(t->icon_y));
    if (t->icon_window) {
        t->icon_label_height = LabelHeight();
        XMoveResizeWindow(dpy, t->icon_window, XPos(t->icon_label_x),
                          XPos(t->icon_y + t->icon_picture_height), XSize(t->icon_label_width),
                          XSize(t->icon_label_height));
        XClearWindow(dpy, t->icon_window);
    }

    if (t->icon_pixmap != None && t->icon_pixmap_window) {
        const int w = t->icon_picture_width, h = t->icon_picture_height;
        if (!(t->flags & HAS_SHAPED_ICON))
            RelieveWindow(t, t->icon_pixmap_window, 0, 0, w, h, light, dark, 0);
        if (w > 4 && h > 4) {
            if (t->icon_depth == Scr.d_depth)
                XCopyArea(dpy, t->icon_pixmap, t->icon_pixmap_window, Scr.WorkGC, 0, 0,
                          XSize(w - 4), XSize(h - 4), 2, 2);
            else
                XCopyPlane(dpy, t->icon_pixmap, t->icon_pixmap_window, Scr.WorkGC, 0, 0,
                           XSize(w - 4), XSize(h - 4), 2, 2, 1);
        }
    }

    if (t->icon_window) {
        int text_x = std::max((t->icon_label_width - t->icon_text_width) / 2, 3);
        int text_y = t->icon_label_height - Scr.IconFont.height + Scr.IconFont.y - 3;
        Scr.IconFont.Draw(t->icon_window, Scr.WorkGC, text_x, text_y, t->icon_name);
        RelieveWindow(t, t->icon_window, 0, 0, t->icon_label_width, LabelHeight(), light, dark, 0);
    }
}

void RedoIconName(ManagedWindow* t)
{
    if (!t || (t->flags & HAS_NO_ICON) || !t->icon_window)
        return;
    // The icon keeps the width it was placed with, so that it does not
    // grow over its neighbours; only the focused label shows the whole
    // new name.
    t->icon_text_width = TextWidth(t->icon_name);
    if (t->flags & IS_ICONIFIED)
        XClearArea(dpy, t->icon_window, 0, 0, 0, 0, True);
}

void RefitIconLabel(ManagedWindow* t)
{
    RedoIconName(t);
    // An icon that is only its label was made as wide as its name in the
    // old font.
    if (t && !(t->flags & HAS_NO_ICON) && t->icon_window && t->icon_picture_height == 0) {
        t->icon_picture_width = t->icon_text_width + 6;
        t->icon_label_width = t->icon_picture_width;
    }
}

void AutoPlace(ManagedWindow* t)
{
    const int W = Scr.MyDisplayWidth, H = Scr.MyDisplayHeight;
    int base_x = 0, base_y = 0;
    if (t->flags & (IS_STICKY | HAS_STICKY_ICON)) {
        // A sticky icon belongs to the screen: bring the window onto it.
        int fx = t->frame_x % W, fy = t->frame_y % H;
        if (fx < 0)
            fx += W;
        if (fy < 0)
            fy += H;
        SetupFrame(t, fx, fy, t->frame_width, t->frame_height, false);
        t->desk = Scr.CurrentDesk;
    } else {
        base_x = ((Scr.Vx + t->frame_x + t->frame_width / 2) / W) * W - Scr.Vx;
        base_y = ((Scr.Vy + t->frame_y + t->frame_height / 2) / H) * H - Scr.Vy;
    }

    if (t->flags & IS_ICON_MOVED) {
        // The same place on the screen, on the page the window is on now.
        t->icon_x = t->icon_x % W + base_x;
        if (t->icon_x < 0)
            t->icon_x += W;
        t->icon_y = t->icon_y % H + base_y;
        if (t->icon_y < 0)
            t->icon_y += H;
    } else if (t->wm_hints && (t->wm_hints->flags & IconPositionHint)) {
        t->icon_x = t->wm_hints->icon_x;
        t->icon_y = t->wm_hints->icon_y;
    } else if (t->icon_box[0] >= 0) {
        if (!PlaceInIconBox(t, base_x, base_y))
            return;  // a full box leaves the icon where it was made
        MoveIconWindows(t);
        BroadcastIconPacket(IconMoved, t, t->icon_x, t->icon_y);
        return;
    } else {
        return;
    }
    MoveIconWindows(t);
}

namespace {

// The icon is made again from its sources: at once while it is shown, else
// at the next iconify.
void RebuildIcon(ManagedWindow* t)
{
    FreeIconWindows(t);
    // A transient hidden with its main window stays without an icon.
    if (!(t->flags & IS_ICONIFIED) || (t->flags & ICON_NOT_SHOWN))
        return;
    t->flags &= ~(IS_ICONIFIED | ICON_NOT_SHOWN);
    CreateIconWindow(t, t->icon_x, t->icon_y);
    BroadcastIconPacket(WindowIconified, t, t->icon_x, t->icon_y);
    BroadcastConfig(WindowConfigured, t);
    LowerWindow(t);
    AutoPlace(t);
    if (t->desk == Scr.CurrentDesk) {
        if (t->icon_window)
            XMapWindow(dpy, t->icon_window);
        if (t->icon_pixmap_window)
            XMapWindow(dpy, t->icon_pixmap_window);
    }
    t->flags |= IS_ICONIFIED;
    DrawIconWindow(t);
}

}  // namespace

void ReplaceIcon(ManagedWindow* t)
{
    if (!t->wm_hints || !(t->wm_hints->flags & (IconPixmapHint | IconWindowHint)))
        return;
    if (t->icon_file == Scr.DefaultIcon)
        t->icon_file.clear();
    if (t->flags & HAS_NO_ICON)
        return;
    RebuildIcon(t);
}

void NetIconChanged(ManagedWindow* t)
{
    // The mini icon, unless a MiniIcon style file gives it.
    if ((t->flags & HAS_TITLE) && (!t->mini_icon || IsNetIconPicture(t->mini_icon))) {
        Picture* old = t->mini_icon;
        t->mini_icon = NetIconPicture(t->client_window);
        if (old || t->mini_icon) {
            PlaceTitleButtons(t);
            SetBorder(t, Scr.Hilite == t, true, None);
            // Modules hear of the new picture before the old one is freed;
            // zeros say there is none any more.
            const Picture* p = t->mini_icon;
            Broadcast(MiniIcon,
                      {t->client_window, p ? p->pixmap.get() : None, p ? p->mask.get() : None,
                       static_cast<unsigned long>(p ? p->width : 0),
                       static_cast<unsigned long>(p ? p->height : 0),
                       static_cast<unsigned long>(p ? p->depth : 0)});
        }
        DestroyPicture(dpy, old);
    }
    // An icon made before, whose picture the new ARGB icon takes the place of.
    if (!(t->flags & HAS_NO_ICON) && (t->icon_window || t->icon_pixmap_window) &&
        t->icon_yields_to_net)
        RebuildIcon(t);
}

void FollowLabelMove(ManagedWindow* t, const XConfigureRequestEvent& cre)
{
    t->icon_label_x = cre.x;
    t->icon_x = cre.x + (t->icon_label_width - t->icon_picture_width) / 2;
    t->icon_y = cre.y - t->icon_picture_height;
    if (!(t->flags & ICON_NOT_SHOWN))
        BroadcastIconPacket(IconMoved, t, t->icon_x, t->icon_y);
    // The picture goes along, to the place just announced, in the
    // coordinates the request named.
    if (t->icon_pixmap_window) {
        XWindowChanges xwc{};
        xwc.x = t->icon_x;
        xwc.y = t->icon_y;
        XConfigureWindow(dpy, t->icon_pixmap_window,
                         static_cast<unsigned>(cre.value_mask) & (CWX | CWY), &xwc);
    }
}

void Iconify(ManagedWindow* t, int dx, int dy)
{
    if (!t)
        return;
    if (Scr.Hilite == t && (t->flags & IS_CLICK_TO_FOCUS) && t->next)
        SetFocus(t->next->client_window, t->next, true);

    ForWindowAndTransients(t, [t](ManagedWindow* s) {
        s->flags &= ~IS_MAPPED;
        // Unmapped without StructureNotify, so that no UnmapNotify reads as
        // the client withdrawing.
        XWindowAttributes wa{};
        bool have_mask = XGetWindowAttributes(dpy, s->client_window, &wa);
        if (have_mask)
            XSelectInput(dpy, s->client_window, wa.your_event_mask & ~StructureNotifyMask);
        XUnmapWindow(dpy, s->client_window);
        if (have_mask)
            XSelectInput(dpy, s->client_window, wa.your_event_mask);
        XUnmapWindow(dpy, s->frame_window.get());
        if (s->icon_window)
            XUnmapWindow(dpy, s->icon_window);
        if (s->icon_pixmap_window)
            XUnmapWindow(dpy, s->icon_pixmap_window);
        SetMapStateProp(s, IconicState);
        SetBorder(s, false, false, None);
        if (s != t) {
            s->flags |= IS_ICONIFIED | ICON_NOT_SHOWN;
            BroadcastIconPacket(WindowIconified, s, -10000, -10000);
            BroadcastConfig(WindowConfigured, s);
        }
    });

    // A window with a picture but no label is rebuilt only when its
    // picture window has gone.
    if (!t->icon_window && !t->icon_pixmap_window) {
        if (t->flags & IS_ICON_MOVED)
            CreateIconWindow(t, t->icon_x, t->icon_y);
        else
            CreateIconWindow(t, dx, dy);
        // WM_STATE names the icon window, which exists only now.
        SetMapStateProp(t, IconicState);
    }
    AutoPlace(t);
    t->flags |= IS_ICONIFIED;
    t->flags &= ~ICON_NOT_SHOWN;
    BroadcastIconPacket(WindowIconified, t, t->icon_x, t->icon_y);
    BroadcastConfig(WindowConfigured, t);

    LowerWindow(t);
    if (t->desk == Scr.CurrentDesk) {
        if (t->icon_window)
            XMapWindow(dpy, t->icon_window);
        if (t->icon_pixmap_window)
            XMapWindow(dpy, t->icon_pixmap_window);
        KeepOnTop();
    }

    if ((t->flags & (IS_CLICK_TO_FOCUS | IS_SLOPPY_FOCUS)) && Scr.Focus == t) {
        if (Scr.PreviousFocus == t)
            Scr.PreviousFocus = nullptr;
        if ((t->flags & IS_CLICK_TO_FOCUS) && t->next)
            SetFocus(t->next->client_window, t->next, true);
        else
            SetFocus(Scr.NoFocusWin, nullptr, true);
    }
}

void DeIconify(ManagedWindow* t)
{
    if (!t)
        return;
    RaiseWindow(t);
    ForWindowAndTransients(t, [](ManagedWindow* s) {
        s->flags |= IS_MAPPED;
        if (Scr.Hilite == s)
            SetBorder(s, false, true, None);
        XMapWindow(dpy, s->client_window);
        if (s->desk == Scr.CurrentDesk) {
            XMapWindow(dpy, s->frame_window.get());
            s->flags |= IS_MAP_PENDING;
        }
        XMapWindow(dpy, s->client_parent);
        SetMapStateProp(s, NormalState);
        s->flags &= ~(IS_ICONIFIED | ICON_NOT_SHOWN);
        // Paint the frame afresh, sub-window backgrounds included.
        ManagedWindow* highlighted = Scr.Hilite;
        Scr.Hilite = s;
        SetBorder(s, false, true, None);
        Scr.Hilite = highlighted;
        XRaiseWindow(dpy, s->client_window);
        if (s->icon_window)
            XUnmapWindow(dpy, s->icon_window);
        if (s->icon_pixmap_window)
            XUnmapWindow(dpy, s->icon_pixmap_window);
        Broadcast(WindowDeiconified, {s->client_window, s->frame_window.get(), RecordId(s)});
    });
    if (t->flags & IS_CLICK_TO_FOCUS)
        FocusOn(t, 1);
    KeepOnTop();
}
