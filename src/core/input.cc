// Handlers for pointer and key presses, crossings, focus changes, exposure
// and visibility: they locate each press on a frame, run its binding and
// keep focus and decorations in step with the pointer and the server.
#include "core/input.h"

#include <string>

#include "config/bindings.h"
#include "config/functions.h"
#include "core/event_queue.h"
#include "core/events.h"
#include "core/ortz.h"
#include "decor/borders.h"
#include "decor/colormaps.h"
#include "desktop/virtual.h"
#include "modules/module.h"
#include "ops/focus.h"

int Context = C_NO_CONTEXT;
int Button = 0;
ManagedWindow* ButtonWindow = nullptr;
Window PressedW = None;

int GetContext(ManagedWindow* t, XEvent* e, Window& w)
{
    if (!t)
        return C_ROOT;
    w = e->xany.window;
    if (w == Scr.NoFocusWin)
        return C_ROOT;
    if (e->type == KeyPress && e->xkey.subwindow != None)
        w = e->xkey.subwindow;
    if (e->type == ButtonPress &&
        (e->xbutton.subwindow == t->client_window || e->xbutton.subwindow == t->client_parent) &&
        e->xbutton.subwindow != None)
        w = e->xbutton.subwindow;

    // Later matches win: a title button is also a child of the frame.
    int context = w == Scr.Root ? C_ROOT : C_NO_CONTEXT;
    if (w == t->title_window)
        context = C_TITLE;
    if (w == t->client_window || w == t->client_parent)
        context = C_WINDOW;
    if (w == t->icon_window || w == t->icon_pixmap_window)
        context = C_ICON;
    if (w == t->frame_window.get())
        context = C_SIDEBAR;
    for (int i = 0; i < 4; ++i) {
        if (w == t->corner_windows[i]) {
            context = C_FRAME;
            Button = i;
        }
        if (w == t->side_windows[i]) {
            context = C_SIDEBAR;
            Button = i;
        }
    }
    for (int i = 0; i < Scr.nr_left_buttons && i < MAX_BUTTONS; ++i)
        if (w == t->left_buttons[i]) {
            context = C_L1 << i;
            Button = i;
        }
    for (int i = 0; i < Scr.nr_right_buttons && i < MAX_BUTTONS; ++i)
        if (w == t->right_buttons[i]) {
            context = C_R1 << i;
            Button = i;
        }
    return context;
}

// Redraws the element of a frame that a press is on; it looks pressed while
// it is PressedW.
static void DrawPressState(ManagedWindow* t, Window element)
{
    if (!t)
        return;
    if (Context == C_TITLE)
        SetTitleBar(t, t == Scr.Hilite, false);
    else
        SetBorder(t, t == Scr.Hilite, true, element);
}

// With the colormap focus following the focus, the highlighted window's
// colormaps are installed (the root's when it is iconified or none).
static void FollowFocusColormaps()
{
    if (Scr.ColormapFocus != COLORMAP_FOLLOWS_FOCUS)
        return;
    if (Scr.Hilite && !(Scr.Hilite->flags & IS_ICONIFIED))
        InstallWindowColormaps(Scr.Hilite);
    else
        InstallWindowColormaps(nullptr);
}

void HandleButtonPress()
{
    // Click to focus: an unmodified click on an unfocused window focuses
    // and raises it, and the frozen pointer replays the click to the client.
    if (Tmp_win && (Tmp_win->flags & IS_CLICK_TO_FOCUS) && Tmp_win != Scr.Ungrabbed &&
        (Event.xbutton.state & 0xfc) == 0) {
        SetFocus(Tmp_win->client_window, Tmp_win, true);
        RaiseWindow(Tmp_win);
        KeepOnTop();
        if (!(Tmp_win->flags & IS_ICONIFIED)) {
            XSync(dpy, False);
            XAllowEvents(dpy, ReplayPointer, CurrentTime);
            XSync(dpy, False);
            return;
        }
    }
    // Release a pointer that a focus-click grab may still hold frozen.
    XSync(dpy, False);
    XAllowEvents(dpy, ReplayPointer, CurrentTime);
    XSync(dpy, False);

    Context = GetContext(Tmp_win, &Event, PressedW);
    Window element = PressedW;
    DrawPressState(Tmp_win, element);
    ButtonWindow = Tmp_win;

    if (Binding* b = FindButtonBinding(static_cast<int>(Event.xbutton.button), Event.xbutton.state,
                                       Context)) {
        // The command may remove the binding; run a copy of its text.
        std::string action = b->action;
        ExecuteFunction(action.c_str(), Tmp_win, &Event, Context, -1);
    }

    PressedW = None;
    // A command that released the window has cleared ButtonWindow.
    DrawPressState(ButtonWindow, element);
    ButtonWindow = nullptr;
}

void HandleKeyPress()
{
    ButtonWindow = Tmp_win;
    Context = GetContext(Tmp_win, &Event, PressedW);
    PressedW = None;

    unsigned original_code = Event.xkey.keycode;
    Event.xkey.keycode = static_cast<unsigned>(NormalizeKeycode(static_cast<int>(original_code)));
    if (Binding* b = FindKeyBinding(static_cast<int>(Event.xkey.keycode), Event.xkey.state,
                                    Context)) {
        std::string action = b->action;
        ExecuteFunction(action.c_str(), Tmp_win, &Event, Context, -1);
        ButtonWindow = nullptr;
        return;
    }

    // An unbound key pressed over a frame belongs to the client, with the
    // code the server gave it.
    if (Tmp_win && Event.xany.window != Tmp_win->client_window) {
        Event.xkey.keycode = original_code;
        Event.xkey.window = Tmp_win->client_window;
        XSendEvent(dpy, Tmp_win->client_window, False, KeyPressMask, &Event);
    }
    ButtonWindow = nullptr;
}

void HandleEnterNotify()
{
    const XCrossingEvent& ewp = Event.xcrossing;

    // An enter with its leave already queued: the pointer only passed by.
    XEvent d;
    if (QueueCheckTypedWindowEvent(ewp.window, LeaveNotify, &d)) {
        StashEventTime(&d);
        if (d.xcrossing.mode == NotifyNormal && d.xcrossing.detail != NotifyInferior)
            return;
    }

    if (IsPanFrame(ewp.window)) {
        int x = ewp.x_root, y = ewp.y_root, dx = 0, dy = 0;
        HandlePaging(Scr.EdgeScrollX, Scr.EdgeScrollY, &x, &y, &dx, &dy, true);
        return;
    }

    if (ewp.window == Scr.Root) {
        if (Scr.Focus && !(Scr.Focus->flags & (IS_CLICK_TO_FOCUS | IS_SLOPPY_FOCUS)))
            SetFocus(Scr.NoFocusWin, nullptr, true);
        if (Scr.ColormapFocus == COLORMAP_FOLLOWS_MOUSE)
            InstallWindowColormaps(nullptr);
        return;
    }

    if (!Tmp_win)
        return;
    if (!(Tmp_win->flags & IS_CLICK_TO_FOCUS))
        SetFocus(Tmp_win->client_window, Tmp_win, true);
    if (Scr.ColormapFocus == COLORMAP_FOLLOWS_MOUSE) {
        if (!(Tmp_win->flags & IS_ICONIFIED) && ewp.window == Tmp_win->client_window)
            InstallWindowColormaps(Tmp_win);
        else
            InstallWindowColormaps(nullptr);
    }
}

void HandleLeaveNotify()
{
    const XCrossingEvent& lwp = Event.xcrossing;
    // Only leaving the screen counts: the pointer went to another screen.
    if (lwp.window != Scr.Root || lwp.mode != NotifyNormal || lwp.detail == NotifyInferior)
        return;
    if (Scr.Focus)
        SetFocus(Scr.NoFocusWin, nullptr, true);
    if (Scr.Hilite)
        SetBorder(Scr.Hilite, false, true, None);
}

void HandleFocusIn()
{
    // Only the newest focus counts; earlier ones would repaint for nothing.
    Window w = Event.xany.window;
    if (Window newer = QueueTakeFocusIns())
        w = newer;

    ManagedWindow* t = FindWindowRecord(w);
    if (!t) {
        if (w != Scr.NoFocusWin) {
            Scr.UnknownWinFocused = w;
            return;
        }
        if (Scr.Hilite)
            SetBorder(Scr.Hilite, false, true, None);
        Broadcast(FocusChanged, {0, 0, 0, Scr.HiColors_fore, Scr.HiColors_back});
        FollowFocusColormaps();
    } else if (t != Scr.Hilite) {
        SetBorder(t, true, true, None);
        Broadcast(FocusChanged, {t->client_window, t->frame_window.get(), RecordId(t),
                                 Scr.HiColors_fore, Scr.HiColors_back});
        FollowFocusColormaps();
    }
}

void HandleExpose()
{
    if (Event.xexpose.count != 0 || !Tmp_win || ExposeIsStale(Tmp_win, Event.xexpose))
        return;
    if (Event.xany.window == Tmp_win->title_window)
        SetTitleBar(Tmp_win, Tmp_win == Scr.Hilite, false);
    else
        SetBorder(Tmp_win, Tmp_win == Scr.Hilite, true, Event.xany.window);
}

void HandleVisibilityNotify()
{
    if (!Tmp_win)
        return;
    if (Event.xvisibility.state == VisibilityUnobscured)
        Tmp_win->flags |= IS_VISIBLE;
    else
        Tmp_win->flags &= ~IS_VISIBLE;
}
