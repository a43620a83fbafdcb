// The command table and ExecuteFunction.
#include "config/functions.h"

#include <X11/keysym.h>

#include <cstdio>
#include <cstring>
#include <iterator>
#include <string>

#include "config/bindings.h"
#include "config/buttonstyle.h"
#include "config/builtins.h"
#include "config/complex.h"
#include "config/conditional.h"
#include "config/read.h"
#include "config/settings.h"
#include "config/style.h"
#include "config/wincmds.h"
#include "core/events.h"
#include "core/input.h"
#include "core/lifecycle.h"
#include "core/ortz.h"
#include "desktop/virtual.h"
#include "lib/msg.h"
#include "lib/sleep.h"
#include "lib/strutils.h"
#include "menus/menus.h"
#include "menus/windows.h"
#include "modules/module.h"
#include "ops/move.h"
#include "ops/focus.h"
#include "ops/resize.h"

// Row order matters: find_func_type matches by prefix, so a keyword shadows
// later keywords that begin with it (Quit before QuitScreen).
// See HACKING.md, 'How to add ...'.
// clang-format off
constexpr FuncRow func_config[] = {
//    keyword                type                  handler
    { "AddToMenu",           F_ADDMENU,            add_item_to_menu },
    { "AddToFunc",           F_ADDFUNC,            add_item_to_func },
    { "AddModuleConfig",     F_ADD_MOD,            AddModConfig },
    { "Beep",                F_BEEP,               Bell },
    { "ButtonStyle",         F_BUTTON_STYLE,       SetButtonStyle },
    { "ClickTime",           F_CLICK,              SetClick },
    { "Close",               F_CLOSE,              close_function },
    { "ColormapFocus",       F_COLORMAP_FOCUS,     SetColormapFocus },
    { "CursorMove",          F_MOVECURSOR,         movecursor },
    { "DefaultColors",       F_DFLT_COLORS,        SetDefaultColors },
    { "Delete",              F_DELETE,             delete_function },
    { "DesktopSize",         F_SETDESK,            SetDeskSize },
    { "Desk",                F_DESK,               changeDesks_func },
    { "DestroyFunc",         F_DESTROY_MENU,       destroy_menu },
    { "DestroyMenu",         F_DESTROY_MENU,       destroy_menu },
    { "DestroyModuleConfig", F_DESTROY_MOD,        DestroyModConfig },
    { "Destroy",             F_DESTROY,            destroy_function },
    { "EdgeScroll",          F_EDGE_SCROLL,        SetEdgeScroll },
    { "EdgeResistance",      F_EDGE_RES,           SetEdgeResistance },
    { "Exec",                F_EXEC,               exec_function },
    { "ExecUseSHELL",        F_EXEC_SETUP,         exec_setup },
    { "Focus",               F_FOCUS,              focus_func },
    { "Function",            F_FUNCTION,           ComplexFunction },
    { "GotoPage",            F_GOTO_PAGE,          goto_page_func },
    { "HilightColors",       F_HICOLOR,            SetHiColor },
    { "Iconify",             F_ICONIFY,            iconify_function },
    { "IconFont",            F_ICONFONT,           LoadIconFont },
    { "IconPath",            F_ICON_PATH,          setIconPath },
    { "Key",                 F_KEY,                ParseKeyEntry },
    { "Lower",               F_LOWER,              lower_function },
    { "Maximize",            F_MAXIMIZE,           Maximize },
    { "MenuFont",            F_MENUFONT,           SetMenuFont },
    { "MenuColors",          F_MENU_COLORS,        SetMenuColors },
    { "Menu",                F_STAYSUP,            staysup_func },
    { "ModulePath",          F_MODULE_PATH,        setModulePath },
    { "Module",              F_MODULE,             executeModule },
    { "Mouse",               F_MOUSE,              ParseMouseEntry },
    { "Move",                F_MOVE,               move_window },
    { "Nop",                 F_NOP,                Nop_func },
    { "Next",                F_NEXT,               NextFunc },
    { "None",                F_NONE,               NoneFunc },
    { "OpaqueMoveSize",      F_OPAQUE,             SetOpaque },
    { "PipeRead",            F_READ,               PipeRead },
    { "PixmapPath",          F_PIXMAP_PATH,        setPixmapPath },
    { "PopUp",               F_POPUP,              popup_func },
    { "Prev",                F_PREV,               PrevFunc },
    { "Quit",                F_QUIT,               quit_func },
    { "QuitScreen",          F_QUIT_SCREEN,        quit_screen_func },
    { "Raise_it",            F_RAISE_IT,           raise_it_func },
    { "RaiseLower",          F_RAISELOWER,         raiselower_func },
    { "Raise",               F_RAISE,              raise_function },
    { "Read",                F_READ,               ReadFile },
    { "Recapture",           F_RECAPTURE,          Recapture },
    { "Refresh",             F_REFRESH,            refresh_function },
    { "Resize",              F_RESIZE,             resize_window },
    { "Restart",             F_RESTART,            restart_function },
    { "KillModule",          F_ZAP,                kill_module_func },
    { "Scroll",              F_SCROLL,             scroll },
    { "SendToModule",        F_SEND_STRING,        send_to_module_func },
    { "Send_ConfigInfo",     F_CONFIG_LIST,        SendConfigInfo },
    { "Send_WindowList",     F_SEND_WINDOW_LIST,   send_list_func },
    { "set_mask",            F_SET_MASK,           set_mask_function },
    { "StickyColors",        F_STICKY_COLORS,      SetStickyColors },
    { "Stick",               F_STICK,              stick_function },
    { "Style",               F_STYLE,              ProcessNewStyle },
    { "Title",               F_TITLE,              Nop_func },
    { "Wait",                F_WAIT,               wait_func },
    { "WarpToWindow",        F_WARP,               warp_func },
    { "WindowFont",          F_WINDOWFONT,         LoadWindowFont },
    { "WindowList",          F_WINDOWLIST,         do_windowList },
    { "WindowsDesk",         F_CHANGE_WINDOWS_DESK, changeWindowsDesk },
    { "XORValue",            F_XOR,                SetXOR },
    { "+",                   F_ADDMENU2,           add_another_item },
    { "",                    0,                    nullptr },
};
// clang-format on
static_assert(std::size(func_config) == 74, "73 commands and the terminator");
const int func_config_size = static_cast<int>(std::size(func_config));
// FindCommand goes through this pointer, while find_func_type walks func_config directly, so
// pointing it at another table changes which handlers run but not the type codes.
const FuncRow* command_table = func_config;

void Nop_func(XEvent*, Window, ManagedWindow*, int, const char*, int*) {}

void Bell(XEvent*, Window, ManagedWindow*, int, const char*, int*) { RingBell(); }

// Makes one pass and does not scan substituted text again. With client window 0x1a00007, "Echo $w
// $$5" becomes "Echo 0x1a00007 $5". Text that goes through here twice loses a level of "$$" each
// time, so it needs "$$$$" to end up with one dollar.
std::string expand(const char* input, const char* const args[10], ManagedWindow* tmp_win)
{
    std::string out;
    for (const char* p = input; *p; ++p) {
        if (*p == '$') {
            char c = p[1];
            // A digit whose argument is null, or a null args, fails this test and "$3" stays in
            // the text as typed, so a later pass that has arguments can still fill it in.
            if (c >= '0' && c <= '9' && args && args[c - '0']) {
                out += args[c - '0'];
                ++p;
                continue;
            }
            if (c == 'w' && tmp_win) {
                char buf[32];
                snprintf(buf, sizeof buf, "0x%lx",
                         static_cast<unsigned long>(tmp_win->client_window));
                out += buf;
                ++p;
                continue;
            }
            if (c == '$') {
                out += '$';
                ++p;
                continue;
            }
        }
        // Also reached by a dollar that starts no known sequence: "$x", "$w" without a record, and
        // a dollar at the end of the input, where p[1] is the terminating null and matches no
        // case.
        out += *p;
    }
    return out;
}

const FuncRow* FindCommand(const char* keyword)
{
    // Compares whole words, so "Quit" cannot match "QuitScreen" and row order has no effect here.
    // The walk stops at the empty keyword, so an empty word gives null.
    for (const FuncRow* row = command_table; row->keyword[0]; ++row)
        if (ortz::strcasecmp(keyword, row->keyword) == 0)
            return row;
    return nullptr;
}

int find_func_type(const char* action)
{
    // Only the keyword's length is compared, so "Movement" yields F_MOVE. Leading blanks are not
    // skipped, and a line that matches no row yields F_BEEP, the same code as a real Beep.
    for (const FuncRow* row = func_config; row->keyword[0]; ++row) {
        int len = static_cast<int>(strlen(row->keyword));
        if (ortz::strncasecmp(action, row->keyword, len) == 0)
            return row->type;
    }
    return F_BEEP;
}

bool desperate = false;

// The child window a pointer or key event names, or None.
static Window EventSubwindow(const XEvent* e)
{
    // XEvent is a union, so subwindow is read through the member that belongs to the event type.
    // Types outside these cases are answered with None instead of reading unrelated bytes.
    switch (e->type) {
    case ButtonPress:
    case ButtonRelease: return e->xbutton.subwindow;
    case KeyPress:
    case KeyRelease: return e->xkey.subwindow;
    case MotionNotify: return e->xmotion.subwindow;
    case EnterNotify:
    case LeaveNotify: return e->xcrossing.subwindow;
    default: return None;
    }
}

namespace {

// The budget of the top-level command line being run (ExecuteFunction at
// depth 0): everything it causes counts, also what events and modules make
// run while one of its commands waits.
WorkBudget budget;

// Both callers test exceeded before they charge anything, so this runs at most once for each
// budget, and that is what keeps the report to a single message.
void BudgetSpent(const char* what)
{
    budget.exceeded = true;
    ortz_msg(ERR, "ExecuteFunction", "'%s' stopped: %s", budget.line.c_str(), what);
}

}  // namespace

bool WorkBudgetExceeded() { return budget.exceeded; }

// Saves the whole budget, depth included, and resets it. With depth back at 0, the next
// ExecuteFunction takes the top-level branch and records its own line.
FreshWorkBudget::FreshWorkBudget() : saved_(budget) { budget = WorkBudget{}; }

// Puts the outer depth back before the DepthGuards of the enclosing calls count it down, so these
// objects must be destroyed in the reverse order of their creation. Work done in between is not
// charged to the outer line.
FreshWorkBudget::~FreshWorkBudget() { budget = saved_; }

bool ChargeNestedCall(const char* what)
{
    if (budget.exceeded)
        return false;
    // The count is raised before the test, so calls 1 to 10000 pass and call 10001 spends the
    // budget.
    if (++budget.nested_calls > kMaxNestedCalls) {
        std::string why = "more than " + std::to_string(kMaxNestedCalls) +
                          " nested reads and function calls (at " + what + ")";
        BudgetSpent(why.c_str());
        return false;
    }
    return true;
}

void ExecuteFunction(const char* Action, ManagedWindow* tmp_win, XEvent* eventp, int context,
                     int Module)
{
    // A shutdown or restart is on its way: the rest of a function, a menu's
    // choice or a module's line would act on a state about to go.
    if (ShutdownPending())
        return;

    // Only a call at depth 0 starts a new budget; nested calls charge the one already open. A Read
    // typed by the user whose file holds three plain commands therefore counts four.
    if (budget.depth == 0)
        budget = WorkBudget{0, 0, 0, false, stripcpy(Action)};
    else if (budget.exceeded)
        return;
    // Charged before the depth guard exists, so the early return leaves depth as it was.
    if (++budget.commands > kMaxCommandsPerLine) {
        BudgetSpent(("more than " + std::to_string(kMaxCommandsPerLine) + " commands").c_str());
        return;
    }
    // Lowers depth on every way out of the function. If depth stayed above 0, later top-level
    // lines would keep charging this budget and, once it was spent, would all be skipped.
    struct DepthGuard {
        DepthGuard() { ++budget.depth; }
        ~DepthGuard() { --budget.depth; }
    } depth_guard;

    // Without a record the target is the root, and with a record but no event it is the client
    // window. With both it is the event's window, or the child under the pointer, unless the event
    // came on the client window itself: a child there belongs to the application.
    Window w = tmp_win ? tmp_win->client_window : Scr.Root;
    if (tmp_win && eventp) {
        w = eventp->xany.window;
        Window child = EventSubwindow(eventp);
        if (child != None && eventp->xany.window != tmp_win->client_window)
            w = child;
    }

    // All null, so expand replaces only "$w" and "$$" here and leaves "$0" to "$9" alone.
    const char* const no_args[10] = {};
    std::string line = expand(Action, no_args, tmp_win);
    std::string keyword;
    const char* rest = GetNextToken(line.c_str(), keyword);

    const FuncRow* found = FindCommand(keyword.c_str());

    if (found && found->action) {
        // The handler gets the address of this call's own copy of Module. A value it stores there
        // affects the test for -1 at the end, but does not reach the caller.
        found->action(eventp, w, tmp_win, context, rest, &Module);
    } else if (found) {
        ortz_msg(ERR, "ExecuteFunction", "command '%s' is not available in this build",
                 found->keyword);
    } else if (!keyword.empty()) {
        // Not a built-in: the name of a complex function, else of a module
        // program, whose starter reports a name that is neither.
        desperate = true;
        // The whole line is passed, not rest, because the unknown word is itself the name to look
        // up. If the function runs further unknown words, those nested calls leave desperate false
        // as well, so a function that was found is not tried as a module afterwards.
        ComplexFunction(eventp, w, tmp_win, context, line.c_str(), &Module);
        if (desperate)
            executeModule(eventp, w, tmp_win, context, line.c_str(), &Module);
        desperate = false;
    }

    // A user's command (binding, menu) is complete when the buttons are up;
    // otherwise the release would reach whatever is under the pointer now.
    // A key's command leaves alone the clicks made after the key.
    if (Module == -1)
        WaitForButtonsUp(eventp && eventp->type == KeyPress ? eventp->xkey.time : CurrentTime);
}

// Every successful call must be paired with UngrabEm, which releases the pointer and returns the
// saved focus.
bool GrabEm(int cursor)
{
    // Waits until the server has handled the requests sent so far, before the focus and the grab
    // change.
    XSync(dpy, False);
    if (!Scr.PreviousFocus)
        Scr.PreviousFocus = Scr.Focus;
    // While the pointer is grabbed no client may type.
    SetFocus(Scr.NoFocusWin, nullptr, false);

    constexpr unsigned int mask = ButtonPressMask | ButtonReleaseMask | EnterWindowMask |
                                  LeaveWindowMask | PointerMotionMask | ButtonMotionMask;
    bool grabbed = false;
    // The server refuses the grab while another client holds the pointer, so it is tried again
    // after a short sleep. A pending shutdown ends the attempts early.
    for (int attempt = 0; attempt < 1000 && !grabbed && !ShutdownPending(); ++attempt) {
        // With owner_events True, events over this program's own windows are reported on those
        // windows as usual; the rest are reported on the root, with the child under the pointer as
        // subwindow. DeferExecution relies on this to find the chosen window.
        grabbed = XGrabPointer(dpy, Scr.Root, True, mask, GrabModeAsync, GrabModeAsync, Scr.Root,
                               Scr.OrtzCursors[cursor], CurrentTime) == GrabSuccess;
        if (!grabbed)
            sleep_a_little(1000);
    }
    XSync(dpy, False);
    return grabbed;
}

void UngrabEm()
{
    XSync(dpy, False);
    XUngrabPointer(dpy, CurrentTime);
    // The saved record is cleared before the focus moves, so the next GrabEm saves afresh. With
    // nothing saved, or a record whose client_window is None, the focus is left where it is.
    if (ManagedWindow* saved = Scr.PreviousFocus) {
        Scr.PreviousFocus = nullptr;
        if (saved->client_window != None)
            SetFocus(saved->client_window, saved, false);
    }
    XSync(dpy, False);
}

// Refuses a window selection: the bell, and the pointer goes back.
static bool RefuseSelection()
{
    // Returns true, DeferExecution's "do not run the command", so that function can return this
    // call directly. It releases the grab, so it belongs only after a successful GrabEm.
    RingBell();
    UngrabEm();
    return true;
}

bool DeferExecution(XEvent* eventp, Window& w, ManagedWindow*& tmp_win, int& context, int cursor,
                    int FinishEvent)
{
    // Remembers where the command started, to compare with the window chosen at the end. The
    // caller's w is written only on success, but tmp_win and context may already have changed when
    // true is returned.
    Window original_w = w;

    // With a window context the target may be known already. A ButtonPress finish needs no further
    // event, and a ButtonRelease finish needs one only if a press started the command: a key
    // binding returns at once, while a mouse binding goes on to wait for the release. A root
    // context or none always asks for a selection.
    if (context != C_ROOT && context != C_NO_CONTEXT) {
        if (FinishEvent == ButtonPress)
            return false;
        if (FinishEvent == ButtonRelease && (!eventp || eventp->type != ButtonPress))
            return false;
    }

    if (!GrabEm(cursor)) {
        RingBell();
        return true;
    }

    // A command from a module has no event of its own to select with.
    XEvent local{};
    // When the caller supplied an event, the loop reads into that same object, so afterwards it
    // holds the selecting event and no longer the one that triggered the command.
    XEvent* ev = eventp ? eventp : &local;
    // Exposure and visibility events are included so that windows are still repainted while the
    // user is choosing.
    constexpr long mask = ButtonPressMask | ButtonReleaseMask | KeyPressMask | PointerMotionMask |
                          ButtonMotionMask | ExposureMask | VisibilityChangeMask;
    bool finished = false;
    while (!finished) {
        // A press on a window waits for its release there: not once the
        // window is gone.
        if (!MaskEventOrShutdown(mask, ev, tmp_win)) {
            // No window was chosen; the shutdown, or the window's going,
            // needs no bell.
            UngrabEm();
            return true;
        }
        StashEventTime(ev);
        // Keys steer the pointer; Return or space ends the selection and
        // Escape gives it up.
        if (ev->type == KeyPress) {
            // The type is tested again after this call because the shortcut handling may change
            // the event: a Return that ends the selection has to arrive below as FinishEvent.
            Keyboard_shortcuts(ev, FinishEvent);
            if (ev->type == KeyPress && XLookupKeysym(&ev->xkey, 0) == XK_Escape) {
                UngrabEm();
                return true;
            }
        }
        finished = ev->type == FinishEvent;
        if (ev->type == ButtonPress)
            XAllowEvents(dpy, ReplayPointer, CurrentTime);
        // Button and key events belong to the selection and are not dispatched. For the finishing
        // event, continue goes to the loop condition, which ends the loop.
        if (ev->type == ButtonPress || ev->type == ButtonRelease || ev->type == KeyPress)
            continue;
        // DispatchEvent takes no argument and works on the global Event, so an event read into
        // another object is copied there first.
        if (ev != &Event)
            Event = *ev;
        DispatchEvent();
    }

    Window chosen = ev->xany.window;
    Window child = EventSubwindow(ev);
    // Under the grab, a click over a client is reported on the root, and a key arrives at
    // NoFocusWin, which holds the focus. In both cases the child is the real choice, and it is
    // written back into the event so that GetContext sees it too.
    if ((chosen == Scr.Root || chosen == Scr.NoFocusWin) && child != None) {
        chosen = child;
        ev->xany.window = child;
    }
    if (chosen == Scr.Root) {
        context = C_ROOT;
        return RefuseSelection();
    }
    tmp_win = FindWindowRecord(chosen);
    if (!tmp_win)
        return RefuseSelection();

    // Both ends are brought from client_parent to client_window, so a command that starts on one
    // and finishes on the other counts as staying on the same window.
    if (chosen == tmp_win->client_parent)
        chosen = tmp_win->client_window;
    if (original_w == tmp_win->client_parent)
        original_w = tmp_win->client_window;
    // A selection read through the root yields the frame, since subwindow names only a direct
    // child. A command that began on the client inside that frame has not changed windows.
    bool frame_of_client = chosen == tmp_win->frame_window.get() &&
                           original_w == tmp_win->client_window;
    // An origin of root, None or NoFocusWin means no window was fixed beforehand, so any managed
    // window may be chosen. Otherwise a press on one window's frame released over another's is
    // refused.
    if (chosen != original_w && original_w != Scr.Root && original_w != None &&
        original_w != Scr.NoFocusWin && !frame_of_client) {
        // A command started on one window is not turned onto another.
        context = C_ROOT;
        return RefuseSelection();
    }

    w = chosen;
    Window part = None;  // the decoration the event hit; the command gets the window
    context = GetContext(tmp_win, ev, part);
    // Released before the command runs, so that a handler with a grab of its own starts with the
    // focus restored and nothing left in PreviousFocus.
    UngrabEm();
    return false;
}
