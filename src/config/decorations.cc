// Decoration selection: reads the Motif and OPEN LOOK hints of a client and
// decides, with the window's style, which parts its frame gets and which
// window operations it allows.
#include "config/decorations.h"

#include <X11/Xatom.h>

#include "config/functions.h"
#include "config/style.h"
#include "core/add_window.h"
#include "core/client_props.h"
#include "core/ortz.h"

const MwmHintWords* MwmHints(const ManagedWindow* tmp_win)
{
    return static_cast<const MwmHintWords*>(tmp_win->mwm_hints.get());
}

void GetMwmHints(ManagedWindow* tmp_win)
{
    tmp_win->mwm_hints.reset();
    if (!ClientHasProperty(_XA_MwmAtom))
        return;
    Atom atype;
    int aformat;
    unsigned long nitems, bytes_remain;
    unsigned char* prop = nullptr;
    if (GetWindowProperty(tmp_win->client_window, _XA_MwmAtom, 20L, False, _XA_MwmAtom, &atype,
                          &aformat, &nitems, &bytes_remain, &prop) != Success)
        return;
    XPtr<unsigned char> owned(prop);
    // A short set (or one of the wrong item size) is no set: reading the
    // decoration word past the end would read garbage.
    if (prop && aformat == 32 && nitems >= 4)
        tmp_win->mwm_hints.reset(owned.release());
}

// Reads an atom-list property of the client; empty when absent or malformed.
static XPtr<Atom> ReadAtoms(Window w, Atom property, Atom type, unsigned long& count)
{
    Atom atype;
    int aformat;
    unsigned long bytes_remain;
    unsigned char* prop = nullptr;
    count = 0;
    if (!ClientHasProperty(property))
        return nullptr;
    if (GetWindowProperty(w, property, 20L, False, type, &atype, &aformat, &count, &bytes_remain,
                          &prop) != Success) {
        count = 0;
        return nullptr;
    }
    XPtr<Atom> owned(reinterpret_cast<Atom*>(prop));
    if (!prop || aformat != 32)
        count = 0;
    return owned;
}

static int OlDecorBit(Atom a)
{
    if (a == _XA_OL_DECOR_CLOSE)
        return OL_DECOR_CLOSE;
    if (a == _XA_OL_DECOR_RESIZE)
        return OL_DECOR_RESIZEH;
    if (a == _XA_OL_DECOR_HEADER)
        return OL_DECOR_HEADER;
    if (a == _XA_OL_DECOR_ICON_NAME)
        return OL_DECOR_ICON_NAME;
    return 0;
}

void GetOlHints(ManagedWindow* tmp_win)
{
    tmp_win->ol_hints = OL_DECOR_ALL;
    unsigned long n = 0;
    XPtr<Atom> attr = ReadAtoms(tmp_win->client_window, _XA_OL_WIN_ATTR, _XA_OL_WIN_ATTR, n);
    if (n > 0) {
        // The old form has three words with the window type first.
        Atom type = n == 3 ? attr.get()[0] : (n >= 2 ? attr.get()[1] : attr.get()[0]);
        if (type == _XA_OL_WT_BASE)
            tmp_win->ol_hints = OL_DECOR_ALL;  // NOLINT(bugprone-branch-clone): as unknown types
        else if (type == _XA_OL_WT_CMD)
            tmp_win->ol_hints = 0xe;
        else if (type == _XA_OL_WT_HELP)
            tmp_win->ol_hints = 0xc;
        else if (type == _XA_OL_WT_NOTICE || type == _XA_OL_WT_OTHER)
            tmp_win->ol_hints = 0;
        else
            tmp_win->ol_hints = OL_DECOR_ALL;
        if (n == 3)
            tmp_win->ol_hints &= ~OL_DECOR_ICON_NAME;
    }
    XPtr<Atom> add = ReadAtoms(tmp_win->client_window, _XA_OL_DECOR_ADD, XA_ATOM, n);
    for (unsigned long i = 0; i < n; ++i)
        tmp_win->ol_hints |= OlDecorBit(add.get()[i]);
    XPtr<Atom> del = ReadAtoms(tmp_win->client_window, _XA_OL_DECOR_DEL, XA_ATOM, n);
    for (unsigned long i = 0; i < n; ++i)
        tmp_win->ol_hints &= ~OlDecorBit(del.get()[i]);
}

bool check_allowed_function2(int function, const ManagedWindow* tmp_win)
{
    if (tmp_win->flags & IGNORES_FUNCTION_HINTS)
        return true;
    if (!(tmp_win->flags & HAS_DELETE_WINDOW) && function == F_DELETE)
        return false;
    switch (function) {
    case F_RESIZE: return tmp_win->mwm_functions & MWM_FUNC_RESIZE;
    case F_ICONIFY:
        return (tmp_win->flags & IS_ICONIFIED) || (tmp_win->mwm_functions & MWM_FUNC_MINIMIZE);
    case F_MAXIMIZE: return tmp_win->mwm_functions & MWM_FUNC_MAXIMIZE;
    case F_DELETE:
    case F_DESTROY: return tmp_win->mwm_functions & MWM_FUNC_CLOSE;
    default: return true;
    }
}

// The decorations and functions the Motif hints ask for, where the style
// lets them count. "All" means: everything except the bits that are named.
static int MotifDecor(ManagedWindow* t, uint32_t bits, const MwmHintWords* mwm)
{
    int decor = MWM_DECOR_ALL;
    t->mwm_functions = MWM_FUNC_ALL;
    if (mwm) {
        if ((bits & STYLE_MWM_DECOR) && (mwm->flags & MWM_HINTS_DECORATIONS))
            decor = static_cast<int>(mwm->decorations);
        if ((bits & STYLE_MWM_FUNCTIONS) && (mwm->flags & MWM_HINTS_FUNCTIONS))
            t->mwm_functions = static_cast<int>(mwm->functions);
    }
    if (t->mwm_functions & MWM_FUNC_ALL)
        t->mwm_functions = ~t->mwm_functions & 0x3e;
    if ((bits & STYLE_MWM_FUNCTIONS) && (t->flags & IS_TRANSIENT))
        t->mwm_functions &= ~(MWM_FUNC_MINIMIZE | MWM_FUNC_MAXIMIZE);
    // Motif has no close-button bit: a client that names its decorations
    // gets the close button with its title. Only with the title, so that a
    // border-only request does not grow a title bar for the close button.
    if (decor & MWM_DECOR_ALL)
        decor = ~decor & 0xfe;
    else if (decor & MWM_DECOR_TITLE)
        decor |= MWM_DECOR_CLOSE;
    if (!mwm && !check_allowed_function2(F_ICONIFY, t))
        decor &= ~MWM_DECOR_MINIMIZE;
    return decor;
}

// The functions, and the icon's title, that OPEN LOOK hints take away.
static void ApplyOlHints(ManagedWindow* t, uint32_t bits)
{
    if (!(bits & STYLE_OL_DECOR))
        return;
    if (!(t->ol_hints & OL_DECOR_CLOSE))
        t->mwm_functions &= ~MWM_FUNC_MINIMIZE;
    if (!(t->ol_hints & OL_DECOR_RESIZEH))
        t->mwm_functions &= ~(MWM_FUNC_RESIZE | MWM_FUNC_MAXIMIZE);
    if (!(t->ol_hints & OL_DECOR_HEADER))
        t->mwm_functions &= ~(MWM_FUNC_MINIMIZE | MWM_FUNC_MAXIMIZE);
    if (!(t->ol_hints & OL_DECOR_ICON_NAME))
        t->flags |= HAS_NO_ICON_TITLE;
}

// Decorations follow the functions they would trigger; a button needs the
// title it sits on.
static int DecorOfFunctions(const ManagedWindow* t, int decor)
{
    if (!(t->mwm_functions & MWM_FUNC_RESIZE))
        decor &= ~MWM_DECOR_RESIZEH;
    if (!(t->mwm_functions & MWM_FUNC_MINIMIZE))
        decor &= ~MWM_DECOR_MINIMIZE;
    if (!(t->mwm_functions & MWM_FUNC_MAXIMIZE))
        decor &= ~MWM_DECOR_MAXIMIZE;
    if (!(t->mwm_functions & MWM_FUNC_CLOSE))
        decor &= ~MWM_DECOR_CLOSE;
    if (decor & (MWM_DECOR_MENU | MWM_DECOR_MINIMIZE | MWM_DECOR_MAXIMIZE | MWM_DECOR_CLOSE))
        decor |= MWM_DECOR_TITLE;
    return decor;
}

// What the style, a plain transient and a shaped client go without.
static int DecorOfStyle(const ManagedWindow* t, uint32_t bits, bool has_mwm_hints, int decor)
{
    bool naked_transient = (t->flags & IS_TRANSIENT) && !(bits & STYLE_DECORATE_TRANSIENT);
    if ((bits & STYLE_NO_TITLE) || naked_transient)
        decor &= ~MWM_DECOR_TITLE;
    if ((bits & STYLE_NO_HANDLES) || naked_transient)
        decor &= ~MWM_DECOR_RESIZEH;
    if (!has_mwm_hints && (bits & STYLE_MWM_DECOR) && (t->flags & IS_TRANSIENT))
        decor &= ~(MWM_DECOR_MINIMIZE | MWM_DECOR_MAXIMIZE);
    if (ShapesSupported && t->is_shaped)
        decor &= ~MWM_DECOR_RESIZEH;
    return decor;
}

// The border, title and handle sizes of the decorations chosen.
static void SizeDecorations(ManagedWindow* t, int decor, int border_width, int handle_width)
{
    t->handle_width = 0;
    t->corner_size = 0;
    t->title_height = 0;
    if (decor & MWM_DECOR_BORDER)
        t->handle_width = border_width;
    if (decor & MWM_DECOR_TITLE) {
        t->flags |= HAS_TITLE;
        t->title_height = Scr.TitleHeight;
    }
    if (decor & MWM_DECOR_RESIZEH) {
        t->flags |= HAS_HANDLES;
        // On a high-resolution screen handles keep their size to the eye.
        t->handle_width = handle_width * Scr.Scale;
        t->corner_size = t->handle_width + Scr.TitleHeight;
    }
}

// Which title buttons exist (marks until capture creates them): by the
// decorations, then by the style's NoButton; and how many of each side's
// slots are taken.
static void MarkButtons(ManagedWindow* t, int decor)
{
    for (int i = 0; i < MAX_BUTTONS; ++i)
        t->left_buttons[i] = t->right_buttons[i] = 1;
    // Each right button goes with the function its picture shows: 2 the
    // maximize picture, 4 minimize, 6 close.
    if (!(decor & MWM_DECOR_MENU))
        t->left_buttons[0] = None;
    if (!(decor & MWM_DECOR_MAXIMIZE))
        t->right_buttons[0] = None;
    if (!(decor & MWM_DECOR_MINIMIZE))
        t->right_buttons[1] = None;
    if (!(decor & MWM_DECOR_CLOSE))
        t->right_buttons[2] = None;
    for (int n = 1; n <= 2 * MAX_BUTTONS; ++n) {
        if (!(t->no_button_mask & (1 << (n - 1))))
            continue;
        if (n & 1)
            t->left_buttons[(n + 1) / 2 - 1] = None;
        else
            t->right_buttons[n / 2 - 1] = None;
    }
    t->left_button_count = 0;
    t->right_button_count = 0;
    for (int i = 0; i < Scr.nr_left_buttons && i < MAX_BUTTONS; ++i)
        t->left_button_count += t->left_buttons[i] != None;
    for (int i = 0; i < Scr.nr_right_buttons && i < MAX_BUTTONS; ++i)
        t->right_button_count += t->right_buttons[i] != None;
}

// A window that matched no style gets a frame line of one pixel, taken
// out of its handles; one without handles or border gets none.
static void AddFrameLine(ManagedWindow* t, uint32_t bits)
{
    if (bits & STYLE_NO_FRAME_LINE) {
        t->frame_border = 0;
    } else if (t->handle_width > 0) {
        t->frame_border = 1;
        t->handle_width -= 1;
    } else {
        t->frame_border = 0;
        t->handle_width = 0;
    }
    if (t->title_height > 0)
        t->title_height += t->frame_border;
    if (t->handle_width == 0)
        t->flags &= ~HAS_HANDLES;
}

void SelectDecor(ManagedWindow* t, uint32_t bits, int border_width, int handle_width)
{
    if (!(bits & STYLE_BORDER_WIDTH))
        border_width = Scr.NoBoundaryWidth;
    if (!(bits & STYLE_HANDLE_WIDTH))
        handle_width = Scr.BoundaryWidth;

    const MwmHintWords* mwm = MwmHints(t);
    int decor = MotifDecor(t, bits, mwm);
    ApplyOlHints(t, bits);
    decor = DecorOfFunctions(t, decor);
    decor = DecorOfStyle(t, bits, mwm != nullptr, decor);

    t->flags &= ~(HAS_TITLE | HAS_HANDLES);
    if (bits & STYLE_HINT_OVERRIDE)
        t->flags |= IGNORES_FUNCTION_HINTS;
    SizeDecorations(t, decor, border_width, handle_width);
    MarkButtons(t, decor);
    AddFrameLine(t, bits);
}
