// Capturing a client window: reads the client's names and hints, looks up
// its style, chooses its decorations and place, builds the frame around it,
// reparents it, and announces it.
#include "core/add_window.h"

#include <X11/Xatom.h>
#include <X11/Xresource.h>
#include <X11/Xutil.h>
#include <X11/extensions/shape.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "config/bindings.h"
#include "config/settings.h"
#include "config/decorations.h"
#include "config/style.h"
#include "core/client_props.h"
#include "core/events.h"
#include "core/ewmh.h"
#include "core/names.h"
#include "core/ortz.h"
#include "decor/colormaps.h"
#include "decor/frame.h"
#include "decor/net_icon.h"
#include "decor/picture.h"
#include "lib/strutils.h"
#include "modules/module.h"
#include "ops/focus.h"
#include "ops/placement.h"
#include "ops/resize.h"

bool ClientHasProperty(Atom property)
{
    const CaptureReads* reads = CaptureReads::Active();
    return !reads || reads->Has(property);
}

bool ReadTextProperty(Window w, Atom property, std::string& out)
{
    if (!ClientHasProperty(property))
        return false;
    XTextProperty text{};
    if (!GetTextProperty(w, text, property))
        return false;
    XPtr<unsigned char> owned(text.value);
    if (!text.value || text.format != 8) {
        out.clear();
        return true;
    }
    out = DecodeTextProperty(text.encoding, text.value, text.nitems);
    return true;
}

void FetchWmProtocols(ManagedWindow* t)
{
    if (!ClientHasProperty(_XA_WM_PROTOCOLS))
        return;
    Atom* protocols = nullptr;
    int n = 0;
    if (!GetWMProtocols(t->client_window, &protocols, &n)) {
        // Old clients typed the property WM_PROTOCOLS instead of ATOM.
        Atom atype;
        int aformat;
        unsigned long nitems = 0, bytes_remain;
        unsigned char* prop = nullptr;
        if (GetWindowProperty(t->client_window, _XA_WM_PROTOCOLS, 10L, False, _XA_WM_PROTOCOLS,
                              &atype, &aformat, &nitems, &bytes_remain, &prop) != Success)
            return;
        protocols = reinterpret_cast<Atom*>(prop);
        n = prop && aformat == 32 ? static_cast<int>(nitems) : 0;
    }
    XPtr<Atom> owned(protocols);
    for (int i = 0; i < n; ++i) {
        if (protocols[i] == _XA_WM_TAKE_FOCUS)
            t->flags |= HAS_TAKE_FOCUS;
        else if (protocols[i] == _XA_WM_DELETE_WINDOW)
            t->flags |= HAS_DELETE_WINDOW;
        else if (protocols[i] == NetAtom[NET_WM_PING])
            t->flags |= HAS_WM_PING;
    }
}

void GetWindowSizeHints(ManagedWindow* t)
{
    long supplied = 0;
    XSizeHints& h = t->size_hints;
    if (!ClientHasProperty(XA_WM_NORMAL_HINTS) || !GetWMNormalHints(t->client_window, h, supplied))
        h.flags = 0;
    NormalizeSizeHints(h);
}

void NormalizeSizeHints(XSizeHints& h)
{
    // No window can be larger than X can place; a value outside what a
    // window can have counts as not given, one dimension at a time.
    auto plausible = [](int v, int least) { return v >= least && v <= kMaxSize; };
    struct Dimension {
        int &min, &max, &base, &inc;
    };
    for (Dimension d : {Dimension{h.min_width, h.max_width, h.base_width, h.width_inc},
                        Dimension{h.min_height, h.max_height, h.base_height, h.height_inc}}) {
        const bool has_min = (h.flags & PMinSize) && plausible(d.min, 0);
        const bool has_base = (h.flags & PBaseSize) && plausible(d.base, 0);
        const bool has_max = (h.flags & PMaxSize) && plausible(d.max, 1);
        // Sizes are divided by the increments later.
        if (!((h.flags & PResizeInc) && plausible(d.inc, 1)))
            d.inc = 1;
        if (!has_base)
            d.base = has_min ? d.min : 0;
        if (!has_min)
            d.min = d.base;
        if (!has_max || d.max < d.min)
            d.max = kMaxSize;
        if (d.min <= 0)
            d.min = 1;
    }
    if (!(h.flags & PWinGravity)) {
        h.win_gravity = NorthWestGravity;
        h.flags |= PWinGravity;
    }
    // A ratio with a zero term would be divided by; one beyond any window
    // size cannot be kept.
    if ((h.flags & PAspect) && !(plausible(h.min_aspect.x, 1) && plausible(h.min_aspect.y, 1) &&
                                 plausible(h.max_aspect.x, 1) && plausible(h.max_aspect.y, 1)))
        h.flags &= ~PAspect;
}

// The start desk a client asks for on its command line: -workspace N or an
// -xrm line setting ortz.desk.
static bool DeskFromCommand(Window w, int& desk)
{
    std::vector<std::string> words;
    if (!ClientHasProperty(XA_WM_COMMAND) || !GetCommand(w, words))
        return false;
    if (words.size() < 2)
        return false;  // a program name alone asks for nothing
    std::vector<char*> argv;
    for (std::string& word : words)
        argv.push_back(word.data());
    argv.push_back(nullptr);
    int argc = static_cast<int>(words.size());
    static XrmOptionDescRec table[] = {
        {const_cast<char*>("-workspacf"), const_cast<char*>("*junk"), XrmoptionSepArg, nullptr},
        {const_cast<char*>("-workspace"), const_cast<char*>("*desk"), XrmoptionSepArg, nullptr},
        {const_cast<char*>("-xrn"), nullptr, XrmoptionResArg, nullptr},
        {const_cast<char*>("-xrm"), nullptr, XrmoptionResArg, nullptr},
    };
    static bool initialised = false;
    if (!initialised) {
        XrmInitialize();
        initialised = true;
    }
    XrmDatabase db = nullptr;
    XrmParseCommand(&db, table, 4, "ortz", &argc, argv.data());
    bool found = false;
    char* type = nullptr;
    XrmValue value{};
    if (db && XrmGetResource(db, "ortz.desk", "Ortz.Desk", &type, &value) && value.addr &&
        value.size > 0 && *value.addr) {
        // As atoi reads it, but saturated: the text is the client's.
        const char* p = value.addr;
        int d = 0;
        desk = ReadInt(p, d) ? d : 0;
        found = true;
    }
    if (db)
        XrmDestroyDatabase(db);
    return found;
}

// Parses and allocates a colour in the root's colormap.
static bool AllocNamedColor(const std::string& name, unsigned long& pixel)
{
    if (name.empty())
        return false;
    XColor color{};
    Colormap cmap = DefaultColormap(dpy, Scr.screen);
    if (!XParseColor(dpy, cmap, name.c_str(), &color) || !XAllocColor(dpy, cmap, &color))
        return false;
    pixel = color.pixel;
    return true;
}

static Window CreateChild(Window parent, int x, int y, int w, int h, unsigned long mask,
                          XSetWindowAttributes& attr)
{
    return XCreateWindow(dpy, parent, XPos(x), XPos(y), XSize(w), XSize(h), 0, CopyFromParent,
                         InputOutput, CopyFromParent, mask, &attr);
}

// The frame and every decoration window inside it.
static void CreateFrameWindows(ManagedWindow* t)
{
    XSetWindowAttributes attr{};
    unsigned long valuemask = CWBorderPixel | CWCursor | CWEventMask;
    if (Scr.d_depth < 2) {
        attr.background_pixmap = Scr.LightGrayStipple;
        if (t->flags & IS_STICKY)
            attr.background_pixmap = Scr.StickyStipple;
        if (attr.background_pixmap)
            valuemask |= CWBackPixmap;
    } else {
        attr.background_pixel = Scr.DefaultBack;
        valuemask |= CWBackPixel;
    }
    t->handle_back = Scr.DefaultBack;
    attr.border_pixel = Scr.DefaultFore;
    attr.cursor = Scr.OrtzCursors[DEFAULT];
    attr.event_mask = SubstructureRedirectMask | ButtonPressMask | ButtonReleaseMask |
                      EnterWindowMask | LeaveWindowMask | ExposureMask;
    t->frame_window.reset(XCreateWindow(dpy, Scr.Root, XPos(t->frame_x), XPos(t->frame_y),
                                        XSize(t->frame_width), XSize(t->frame_height),
                                        static_cast<unsigned>(t->frame_border), CopyFromParent,
                                        InputOutput, CopyFromParent, valuemask, &attr));
    const Window frame = t->frame_window.get();
    const int hl = t->handle_width;
    const Decor d = DecorOf(t);
    const Point at = d.ClientOffset();
    t->client_parent = XCreateWindow(dpy, frame, at.x, at.y, XSize(d.ClientWidth(t->frame_width)),
                                     XSize(d.ClientHeight(t->frame_height)),
                                     static_cast<unsigned>(t->frame_border), CopyFromParent,
                                     InputOutput, CopyFromParent, valuemask, &attr);

    // Decorations get the frame's look but no substructure redirection.
    attr.event_mask = ButtonPressMask | ButtonReleaseMask | EnterWindowMask | LeaveWindowMask |
                      ExposureMask;
    valuemask &= ~CWBorderPixel;
    if (t->flags & HAS_HANDLES) {
        for (int i = 0; i < 4; ++i) {
            attr.cursor = Scr.OrtzCursors[TOP_LEFT + i];
            t->corner_windows[i] = CreateChild(frame, 0, 0, t->corner_size, t->corner_size,
                                               valuemask, attr);
        }
    }
    if (t->flags & HAS_TITLE) {
        t->title_width = t->frame_width - 2 * t->corner_size + t->frame_border - 3;
        if (t->title_width < 1)
            t->title_width = 1;
        attr.cursor = Scr.OrtzCursors[TITLE_CURSOR];
        t->title_window = CreateChild(frame, hl + t->title_height + 1, hl, t->title_width,
                                      t->title_height, valuemask, attr);
        attr.cursor = Scr.OrtzCursors[SYS];
        const int th = t->title_height;
        for (int i = MAX_BUTTONS - 1; i >= 0; --i) {
            if (i < Scr.nr_left_buttons && t->left_buttons[i])
                t->left_buttons[i] = CreateChild(frame, th * i, 0, th, th, valuemask, attr);
            else
                t->left_buttons[i] = None;
            if (i < Scr.nr_right_buttons && t->right_buttons[i])
                t->right_buttons[i] = CreateChild(frame, t->title_width - th * (i + 1), 0, th, th,
                                                  valuemask, attr);
            else
                t->right_buttons[i] = None;
        }
        if (!t->mini_icon_name.empty())
            t->mini_icon = CachePicture(dpy, Scr.Root, IconPath.c_str(), PixmapPath.c_str(),
                                        t->mini_icon_name.c_str());
        if (!t->mini_icon)
            t->mini_icon = NetIconPicture(t->client_window);
    } else {
        for (int i = 0; i < MAX_BUTTONS; ++i)
            t->left_buttons[i] = t->right_buttons[i] = None;
    }
    if (t->flags & HAS_HANDLES) {
        for (int i = 0; i < 4; ++i) {
            attr.cursor = Scr.OrtzCursors[TOP + i];
            t->side_windows[i] = CreateChild(frame, 0, 0, hl, hl, valuemask, attr);
        }
    }
}

// Every window of the frame leads to the record.
static void SaveContexts(ManagedWindow* t)
{
    auto save = [t](Window w) {
        if (w)
            XSaveContext(dpy, w, OrtzContext, reinterpret_cast<XPointer>(t));
    };
    save(t->client_window);
    save(t->frame_window.get());
    save(t->client_parent);
    if (t->flags & HAS_TITLE) {
        save(t->title_window);
        for (int i = 0; i < Scr.nr_left_buttons && i < MAX_BUTTONS; ++i)
            save(t->left_buttons[i]);
        for (int i = 0; i < Scr.nr_right_buttons && i < MAX_BUTTONS; ++i)
            save(t->right_buttons[i]);
    }
    if (t->flags & HAS_HANDLES) {
        for (int i = 0; i < 4; ++i) {
            save(t->side_windows[i]);
            save(t->corner_windows[i]);
        }
    }
}

// What Ortzen hears of a client window, and the clicks it keeps from its
// ancestors.
static void SelectClientEvents(Window w)
{
    XSetWindowAttributes attr{};
    attr.event_mask = EnterWindowMask | LeaveWindowMask | VisibilityChangeMask |
                      StructureNotifyMask | FocusChangeMask | PropertyChangeMask |
                      ColormapChangeMask;
    attr.do_not_propagate_mask = ButtonPressMask | ButtonReleaseMask;
    XChangeWindowAttributes(dpy, w, CWEventMask | CWDontPropagate, &attr);
}

static bool ClientGeometry(Window w, int& x, int& y, int& width, int& height, int& bw)
{
    Window root;
    unsigned uw, uh, ubw, depth;
    if (!XGetGeometry(dpy, w, &root, &x, &y, &uw, &uh, &ubw, &depth))
        return false;
    width = static_cast<int>(uw);
    height = static_cast<int>(uh);
    bw = static_cast<int>(ubw);
    return true;
}

// The frame's size around the client's, as its size hints allow.
static void FrameSizeAroundClient(ManagedWindow* t)
{
    const Decor d = DecorOf(t);
    t->frame_width = d.FrameWidth(t->client_width());
    t->frame_height = d.FrameHeight(t->client_height());
    ConstrainSize(t, &t->frame_width, &t->frame_height);
}

// Steps done with the server grabbed: the client's border, colours, the
// window list, the frame, the reparenting, the grabs and the contexts.
static void BuildFrame(ManagedWindow* t, const StyleLookup& style)
{
    const Window w = t->client_window;
    XSetWindowBorderWidth(dpy, w, 0);
    t->flags &= ~(IS_ICONIFIED | IS_MAXIMIZED | ICON_NOT_SHOWN);

    t->text_pixel = Scr.DefaultTitleFore;
    t->back_pixel = Scr.DefaultTitleBack;
    if (style.flags & STYLE_FORE_COLOR)
        AllocNamedColor(style.fore_colour, t->text_pixel);
    if (style.flags & STYLE_BACK_COLOR)
        AllocNamedColor(style.back_colour, t->back_pixel);

    t->next = Scr.OrtzRoot.next;
    if (t->next)
        t->next->prev = t;
    t->prev = &Scr.OrtzRoot;
    Scr.OrtzRoot.next = t;
    if (!(t->flags & STAYS_ON_TOP))
        t->flags |= SKIPPED_BY_TOP_PASS;  // what every stay-on-top pass gives it
    CountListed(t, 1);

    const Decor d = DecorOf(t);
    t->frame_x = d.FrameFromPlaced(t->client_x(), t->old_border_width);
    t->frame_y = d.FrameFromPlaced(t->client_y(), t->old_border_width);
    FrameSizeAroundClient(t);

    CreateFrameWindows(t);

    XMapSubwindows(dpy, t->frame_window.get());
    XRaiseWindow(dpy, t->client_parent);
    XReparentWindow(dpy, w, t->client_parent, 0, 0);

    XAddToSaveSet(dpy, w);

    t->flags &= ~IS_MAPPED;
    int fw = t->frame_width, fh = t->frame_height;
    t->frame_width = t->frame_height = 0;  // lay everything out as resized
    SetupFrame(t, t->frame_x, t->frame_y, fw, fh, true);
    t->icon_window = None;

    GrabButtons(t);
    GrabKeys(t);
    SaveContexts(t);
    RaiseWindow(t);
    KeepOnTop();
}

// Placement ended with Shift and button 1: the user goes on resizing, as
// if that button had been pressed on the client, from the frame's centre.
static void ResizeAfterPlacement(ManagedWindow* t)
{
    const int x = t->frame_x + t->frame_width / 2, y = t->frame_y + t->frame_height / 2;
    Window root, child;
    int px, py, wx, wy;
    unsigned int mask;
    if (XQueryPointer(dpy, Scr.Root, &root, &child, &px, &py, &wx, &wy, &mask))
        XWarpPointer(dpy, None, Scr.Root, 0, 0, 0, 0, x, y);
    Event = XEvent{};
    XButtonEvent& press = Event.xbutton;
    press.type = ButtonPress;
    press.display = dpy;
    press.window = t->client_window;
    press.root = Scr.Root;
    press.subwindow = None;
    press.time = lastTimestamp;
    press.x = t->frame_width / 2;
    press.y = t->frame_height / 2;
    press.x_root = x;
    press.y_root = y;
    press.button = Button1;
    press.same_screen = True;
    int module = -1;
    resize_window(&Event, t->client_window, t, C_WINDOW, "", &module);
}

// The names; style_name is what the style list is searched with: the
// resource name, else the class, else the icon name, else the name.
static void ReadNames(ManagedWindow* t)
{
    const Window w = t->client_window;
    std::string text;
    if (ReadWindowName(w, false, text) && !text.empty())
        t->name = text;
    else
        t->name = "Untitled";
    t->style_name = t->name;
    if (ReadWindowName(w, true, text) && !text.empty()) {
        t->icon_name = text;
        t->style_name = text;
    }
    XClassHint class_hint{};
    if (ClientHasProperty(XA_WM_CLASS) && GetClassHint(w, class_hint)) {
        t->res_name.reset(class_hint.res_name);
        t->res_class.reset(class_hint.res_class);
    }
    if (t->res_name) {
        t->style_name = t->res_name.get();
        if (t->icon_name.empty())
            t->icon_name = t->res_name.get();
    } else if (t->res_class) {
        t->style_name = t->res_class.get();
        if (t->icon_name.empty())
            t->icon_name = t->res_class.get();
    }
}

// Protocols, colormap windows, WM hints, the window it is transient for,
// its border and its shape.
static void ReadClientHints(ManagedWindow* t, const CaptureReads& reads)
{
    const Window w = t->client_window;
    FetchWmProtocols(t);
    if (ClientHasProperty(_XA_WM_COLORMAP_WINDOWS))
        FetchWmColormapWindows(t);
    if (ClientHasProperty(XA_WM_HINTS))
        t->wm_hints.reset(GetWMHints(w));
    if (ClientHasProperty(XA_WM_TRANSIENT_FOR) && GetTransientForHint(w, t->transient_for) &&
        t->transient_for != None)
        t->flags |= IS_TRANSIENT;
    else
        t->flags &= ~IS_TRANSIENT;
    t->old_border_width = t->attributes.border_width;

    t->is_shaped = reads.Shaped();
}

// The styles that match the window, and what of them the record keeps.
static StyleLookup LookUpStyle(ManagedWindow* t)
{
    XClassHint lookup_hint{t->res_name.get(), t->res_class.get()};
    StyleLookup style = LookInList(t->style_name.c_str(), &lookup_hint);
    t->mini_icon_name = style.mini_icon_file;
    t->no_button_mask = style.no_button_mask;
    for (int i = 0; i < 4; ++i)
        t->icon_box[i] = style.icon_box[i];
    return style;
}

// The decorations, from the Motif, OPEN LOOK and EWMH hints and the style.
static void ChooseDecorations(ManagedWindow* t, StyleLookup& style)
{
    GetMwmHints(t);
    GetOlHints(t);
    EwmhCaptureStyle(t, style, style.border_width);
    SelectDecor(t, style.flags, style.border_width, style.handle_width);
    t->flags |= style.flags & STYLE_FLAG_MASK;
}

// The style's icon; else none when the client brings its own; else the
// default one.
static void ChooseIconFile(ManagedWindow* t, const StyleLookup& style)
{
    if (!style.icon_file.empty())
        t->icon_file = style.icon_file;
    else if (t->wm_hints && (t->wm_hints->flags & (IconPixmapHint | IconWindowHint)))
        t->icon_file.clear();
    else
        t->icon_file = Scr.DefaultIcon;
}

ManagedWindow* AddWindow(Window w)
{
    NeedToResizeToo = false;
    auto t = std::make_unique<ManagedWindow>();
    t->flags = 0;
    t->client_window = w;
    // A destroyed window's id may come back as a new window.
    ForgetDestroyRead(w);

    // Events first: every property read below is then either current or
    // followed by a PropertyNotify, so nothing needs reading twice.
    SelectClientEvents(w);

    if (ShapesSupported)
        XShapeSelectInput(dpy, w, ShapeNotifyMask);
    // Everything the capture reads, asked for at once. The attributes carry
    // the geometry; a client that is gone has none.
    CaptureReads reads(w);
    if (!reads.Exists())
        return nullptr;
    t->attributes = reads.Attributes();
    int gx = 0, gy = 0, gw = 0, gh = 0, gbw = 0;

    ReadNames(t.get());
    ReadClientHints(t.get(), reads);
    // Every decoration, until SelectDecor chooses.
    t->flags |= HAS_HANDLES | HAS_TITLE;
    t->title_height = Scr.TitleHeight + t->frame_border;
    StyleLookup style = LookUpStyle(t.get());
    ChooseDecorations(t.get(), style);
    ChooseIconFile(t.get(), style);

    GetWindowSizeHints(t.get());
    FrameSizeAroundClient(t.get());

    int desk = style.desk;
    if (DeskFromCommand(w, desk)) {
        style.desk = desk;
        style.flags |= STYLE_STARTS_ON_DESK;
    }
    if (!PlaceWindow(t.get(), style.flags, style.desk))
        return nullptr;

    ManagedWindow* tw = nullptr;
    {
        ServerGrab grab;
        if (!ClientGeometry(w, gx, gy, gw, gh, gbw))
            return nullptr;
        // A client may destroy its window and make a new one with the same
        // id before this grab: the events are asked for again, so that the
        // window framed is one whose destruction Ortzen hears of.
        SelectClientEvents(w);
        tw = t.release();  // the window list owns it from here
        BuildFrame(tw, style);
    }

    // The client sits at (0, 0) of its parent, which redirects its
    // configure requests, so its root position follows from the frame's.
    const Point inside = DecorOf(tw).Inside(tw->frame_x, tw->frame_y);
    tw->x_gravity_offset -= inside.x;
    tw->y_gravity_offset -= inside.y;

    if (tw->flags & IS_CLICK_TO_FOCUS)
        GrabFocusButtons(tw);

    AnnounceWindow(kAllModules, WindowAdded, tw);

    EwmhCaptured(tw);
    if (NeedToResizeToo)
        ResizeAfterPlacement(tw);

    ReInstallActiveColormap();
    return tw;
}
