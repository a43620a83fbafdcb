// Releasing a managed window: no reference, context entry or X resource of
// ours may outlive the record.
#include "ops/misc.h"

#include "core/events.h"
#include "core/input.h"
#include "core/ortz.h"
#include "decor/colormaps.h"
#include "decor/picture.h"
#include "modules/module.h"
#include "ops/focus.h"
#include "ops/icons.h"

// Names are owned strings in the record, so releasing one only empties it.
void free_window_name(ManagedWindow* t)
{
    if (t)
        t->name.clear();
}

void free_icon_name(ManagedWindow* t)
{
    if (t)
        t->icon_name.clear();
}

void FreeWindowNames(ManagedWindow* t)
{
    free_icon_name(t);
    free_window_name(t);
}

// See HACKING.md, 'Pointers to a record that must be cleared'.
void ForgetWindow(ManagedWindow* t, Forget what)
{
    if (Scr.Hilite == t)
        Scr.Hilite = nullptr;  // nothing is redrawn
    if (Scr.PreviousFocus == t)
        Scr.PreviousFocus = nullptr;
    if (colormap_win == t)
        colormap_win = nullptr;
    if (what == Forget::Record && ButtonWindow == t)
        ButtonWindow = nullptr;

    if (Scr.Focus == t) {
        if ((t->flags & IS_CLICK_TO_FOCUS) && t->next)
            HandleHardFocus(t->next);
        else
            SetFocus(Scr.NoFocusWin, nullptr, true);
        // SetFocus leaves the focus record alone while the pointer is on
        // another screen.
        if (Scr.Focus == t) {
            if (what == Forget::Record)
                Scr.Focus = nullptr;
            else
                SetFocus(Scr.NoFocusWin, nullptr, true);
        }
    }
    if (what == Forget::Shown)
        return;

    // A hand-over to t that waits for a time stamp goes on to t's
    // successor: in a burst the focused window's successor may go before
    // any event with a time stamp comes, and the focus would be left on
    // the root, with no window to give it.
    if (FocusOnNextTimeStamp == t)
        FocusOnNextTimeStamp = t->next;
    if (Scr.Ungrabbed == t)
        Scr.Ungrabbed = nullptr;
    if (Scr.pushed_window == t)
        Scr.pushed_window = &Scr.OrtzRoot;
    if (Scr.LastWindowRaised == t)
        Scr.LastWindowRaised = nullptr;
    if (Tmp_win == t)
        Tmp_win = nullptr;
}

void Destroy(ManagedWindow* t)
{
    if (!t)
        return;
    // No wait for the server here or at the end: nothing reads what these
    // requests did, and errors of a client gone meanwhile are ignored.
    XUnmapWindow(dpy, t->frame_window.get());

    // The modules hear of the release before the focus moves, while the
    // record's identifier is still the one they know.
    Broadcast(WindowDestroyed, {t->client_window, t->frame_window.get(), RecordId(t)});
    ForgetWindow(t, Forget::Record);

    // The decorations are the frame's children and go with it.
    XDeleteContext(dpy, t->frame_window.get(), OrtzContext);
    XDeleteContext(dpy, t->client_parent, OrtzContext);
    XDeleteContext(dpy, t->client_window, OrtzContext);
    ForgetTakenClient(t->client_window);
    t->frame_window.reset();

    FreeIconWindows(t);
    if (t->flags & HAS_TITLE) {
        XDeleteContext(dpy, t->title_window, OrtzContext);
        for (int i = 0; i < Scr.nr_left_buttons && i < MAX_BUTTONS; ++i)
            if (t->left_buttons[i])
                XDeleteContext(dpy, t->left_buttons[i], OrtzContext);
        for (int i = 0; i < Scr.nr_right_buttons && i < MAX_BUTTONS; ++i)
            if (t->right_buttons[i])
                XDeleteContext(dpy, t->right_buttons[i], OrtzContext);
    }
    if (t->flags & HAS_HANDLES) {
        for (int i = 0; i < 4; ++i) {
            XDeleteContext(dpy, t->side_windows[i], OrtzContext);
            XDeleteContext(dpy, t->corner_windows[i], OrtzContext);
        }
    }

    if (t->mini_icon)
        DestroyPicture(dpy, t->mini_icon);

    t->prev->next = t->next;
    if (t->next)
        t->next->prev = t->prev;
    CountListed(t, -1);

    FreeWindowNames(t);
    delete t;  // XPtr members return the Xlib data
}
