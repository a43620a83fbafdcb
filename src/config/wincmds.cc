// Commands that act on the window manager as a whole: running programs,
// restarting, waiting for a window to appear, and repainting the screen.
#include "config/wincmds.h"

#include <spawn.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>

#include "config/decorations.h"
#include "config/style.h"
#include "core/events.h"
#include "core/ewmh.h"
#include "core/ortz.h"
#include "decor/borders.h"
#include "decor/frame.h"
#include "desktop/monitors.h"
#include "lib/msg.h"
#include "lib/strutils.h"
#include "lib/wild.h"
#include "modules/module.h"
#include "ops/focus.h"
#include "ops/icons.h"
#include "ops/misc.h"
#include "ops/resize.h"

extern char** environ;

std::string exec_shell_name = "/bin/sh";

namespace {

// The shell that Exec last failed to start, so that it is reported once.
std::string failed_shell;

bool IsRunnable(const std::string& path)
{
    struct stat st {};
    return stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode) && access(path.c_str(), X_OK) == 0;
}

// The program a shell name stands for: a name with a slash as it is, a
// bare name from the first directory of PATH that has it; empty when it
// cannot be run.
std::string FindShell(const std::string& name)
{
    if (name.find('/') != std::string::npos)
        return IsRunnable(name) ? name : std::string();
    const char* path = getenv("PATH");
    for (const char* p = path ? path : ""; *p;) {
        const char* end = strchr(p, ':');
        if (!end)
            end = p + strlen(p);
        std::string dir(p, end);
        std::string candidate = (dir.empty() ? std::string(".") : dir) + "/" + name;
        if (IsRunnable(candidate))
            return candidate;
        p = *end ? end + 1 : end;
    }
    return {};
}

}  // namespace

void exec_function(XEvent*, Window, ManagedWindow*, int, const char* action, int*)
{
    if (!action)
        return;
    // The shell gets the line as one argument; running it is the job.
    std::string line = action;
    const char* argv[] = {exec_shell_name.c_str(), "-c", line.c_str(), nullptr};
    pid_t pid;
    // The event wait reaps the child; a program that cannot start is not
    // reported here (the shell says so on its own standard error). A shell
    // that cannot start would fail every Exec alike: that is said once.
    int err = posix_spawn(&pid, exec_shell_name.c_str(), nullptr, nullptr,
                          const_cast<char**>(argv), environ);
    if (err == 0) {
        failed_shell.clear();
    } else if (failed_shell != exec_shell_name) {
        failed_shell = exec_shell_name;
        ortz_msg(ERR, "exec_function", "cannot run the shell %s: %s", exec_shell_name.c_str(),
                 strerror(err));
    }
}

void exec_setup(XEvent*, Window, ManagedWindow*, int, const char* action, int*)
{
    std::string shell;
    GetNextToken(action, shell);
    if (shell.empty()) {
        const char* env = getenv("SHELL");
        shell = env && *env ? env : "/bin/sh";
    }
    // Exec starts the shell by its path, so a bare name is looked up here;
    // one that cannot run would make every later Exec fail.
    std::string program = FindShell(shell);
    if (program.empty()) {
        ortz_msg(ERR, "exec_setup",
                 "shell '%s' not found on PATH or not executable; Exec keeps %s", shell.c_str(),
                 exec_shell_name.c_str());
        return;
    }
    exec_shell_name = program;
}

void restart_function(XEvent*, Window, ManagedWindow*, int, const char* action, int*)
{
    // A line from a file keeps its newline, which no program name has.
    std::string program = stripcpy(action);
    if (program.empty())
        program = g_argv[0];
    Done(true, program.c_str());
}

void refresh_function(XEvent*, Window, ManagedWindow*, int, const char*, int*)
{
    XSetWindowAttributes attr{};
    attr.background_pixel = 0;
    Window w = XCreateWindow(dpy, Scr.Root, 0, 0, static_cast<unsigned>(Scr.MyDisplayWidth),
                             static_cast<unsigned>(Scr.MyDisplayHeight), 0, CopyFromParent,
                             CopyFromParent, CopyFromParent, CWBackPixel, &attr);
    XMapWindow(dpy, w);
    XDestroyWindow(dpy, w);
    XFlush(dpy);
}

void wait_func(XEvent*, Window, ManagedWindow*, int, const char* action, int*)
{
    std::string pattern = action ? action : "";
    while (!pattern.empty() && IsSpace(pattern.back()))
        pattern.pop_back();
    for (;;) {
        if (!My_XNextEvent(&Event)) {
            if (ShutdownPending())
                return;
            continue;
        }
        DispatchEvent();
        if (Event.type != MapNotify || !Tmp_win)
            continue;
        const char* p = pattern.c_str();
        if (matchWildcards(p, Tmp_win->name.c_str()) ||
            (Tmp_win->res_class && matchWildcards(p, Tmp_win->res_class.get())) ||
            (Tmp_win->res_name && matchWildcards(p, Tmp_win->res_name.get())))
            return;
    }
}

// Window commands pick their window with the pointer when the binding or
// menu gave none; a refused pick has already rung the bell.
static bool PickWindow(XEvent* eventp, Window& w, ManagedWindow*& tmp_win, int& context,
                       int cursor = SELECT)
{
    return !DeferExecution(eventp, w, tmp_win, context, cursor, ButtonRelease) && tmp_win;
}

// The window commands that a window's Motif functions may forbid.
static bool Allowed(int function, const ManagedWindow* tmp_win)
{
    if (check_allowed_function2(function, tmp_win))
        return true;
    RingBell();
    return false;
}

void raise_function(XEvent* eventp, Window w, ManagedWindow* tmp_win, int context, const char*,
                    int*)
{
    if (!PickWindow(eventp, w, tmp_win, context))
        return;
    RaiseWindow(tmp_win);
    // A Lower cleared StaysOnTop; raising gives it back when the style says so.
    XClassHint hint{tmp_win->res_name.get(), tmp_win->res_class.get()};
    StyleLookup style = LookInList(tmp_win->style_name.c_str(), &hint);
    if (style.flags & STAYS_ON_TOP)
        SetStaysOnTop(tmp_win, true);
    KeepOnTop();
}

void lower_function(XEvent* eventp, Window w, ManagedWindow* tmp_win, int context, const char*,
                    int*)
{
    if (!PickWindow(eventp, w, tmp_win, context))
        return;
    LowerWindow(tmp_win);
    SetStaysOnTop(tmp_win, false);
}

void raiselower_func(XEvent* eventp, Window w, ManagedWindow* tmp_win, int context,
                     const char* action, int* Module)
{
    if (!PickWindow(eventp, w, tmp_win, context))
        return;
    // The picked window is final now: run the halves without a second pick.
    if (tmp_win == Scr.LastWindowRaised || (tmp_win->flags & IS_VISIBLE)) {
        LowerWindow(tmp_win);
        SetStaysOnTop(tmp_win, false);
    } else {
        raise_function(nullptr, tmp_win->client_window, tmp_win, C_WINDOW, action, Module);
    }
}

void focus_func(XEvent* eventp, Window w, ManagedWindow* tmp_win, int context, const char* action,
                int*)
{
    if (!PickWindow(eventp, w, tmp_win, context))
        return;
    long n = 1;
    if (GetOneArgument(action, &n) != 1)
        n = 1;
    FocusOn(tmp_win, ClampInt(n));
}

void warp_func(XEvent* eventp, Window w, ManagedWindow* tmp_win, int context, const char* action,
               int*)
{
    if (!PickWindow(eventp, w, tmp_win, context))
        return;
    int x = 0, y = 0, x_unit = 0, y_unit = 0;
    if (GetTwoArguments(action, &x, &y, &x_unit, &y_unit) != 2)
        x = y = x_unit = y_unit = 0;
    WarpOn(tmp_win, x, x_unit, y, y_unit);
}

void Maximize(XEvent* eventp, Window w, ManagedWindow* tmp_win, int context, const char* action,
              int*)
{
    if (!PickWindow(eventp, w, tmp_win, context) || !Allowed(F_MAXIMIZE, tmp_win))
        return;
    int val1, val2, unit1, unit2;
    if (GetTwoArguments(action, &val1, &val2, &unit1, &unit2) != 2) {
        val1 = val2 = 100;
        unit1 = Scr.MyDisplayWidth;
        unit2 = Scr.MyDisplayHeight;
    }
    if (tmp_win->flags & IS_MAXIMIZED) {
        tmp_win->flags &= ~IS_MAXIMIZED;
        SetupFrame(tmp_win, tmp_win->normal_x, tmp_win->normal_y, tmp_win->normal_width,
                   tmp_win->normal_height, true);
        SetBorder(tmp_win, true, true, None);
        return;
    }
    // Percentages are of the monitor the window is on; pixels stay pixels.
    tmp_win->max_value[0] = val1;
    tmp_win->max_value[1] = val2;
    tmp_win->max_unit[0] = unit1 == Scr.MyDisplayWidth ? 0 : unit1;
    tmp_win->max_unit[1] = unit2 == Scr.MyDisplayHeight ? 0 : unit2;
    tmp_win->flags |= IS_MAXIMIZED;
    MaximizeOn(tmp_win, MonitorOfRect(tmp_win->frame_x, tmp_win->frame_y, tmp_win->frame_width,
                                      tmp_win->frame_height));
}

void MaximizeOn(ManagedWindow* t, const Monitor& m)
{
    // Percentages are of the monitor less what panels reserve on it.
    const Monitor a = EwmhWorkAreaOn(m);
    int x = t->frame_x, y = t->frame_y;
    int width = t->frame_width, height = t->frame_height;
    const int val1 = t->max_value[0], val2 = t->max_value[1];
    if (val1 > 0) {
        width = ClampSize(ArgPixels(val1, t->max_unit[0] ? t->max_unit[0] : a.width));
        x = a.x;
    }
    if (val2 > 0) {
        height = ClampSize(ArgPixels(val2, t->max_unit[1] ? t->max_unit[1] : a.height));
        y = a.y;
    }
    if (val1 == 0 && val2 == 0) {
        x = a.x;
        y = a.y;
        width = a.width;
        height = a.height;
    }
    ConstrainSize(t, &width, &height);
    SetupFrame(t, x, y, width, height, true);
    // The rightmost button shows the maximized-state picture now.
    SetBorder(t, Scr.Hilite == t, true, t->right_buttons[0]);
}

void stick_function(XEvent* eventp, Window w, ManagedWindow* tmp_win, int context, const char*,
                    int*)
{
    if (!PickWindow(eventp, w, tmp_win, context))
        return;
    tmp_win->flags ^= IS_STICKY;
    BroadcastConfig(WindowConfigured, tmp_win);
    SetTitleBar(tmp_win, Scr.Hilite == tmp_win, true);
}

void iconify_function(XEvent* eventp, Window w, ManagedWindow* tmp_win, int context,
                      const char* action, int*)
{
    if (!PickWindow(eventp, w, tmp_win, context))
        return;
    long n = 0;
    if (GetOneArgument(action, &n) != 1)
        n = 0;
    if (tmp_win->flags & IS_ICONIFIED) {
        if (n <= 0)
            DeIconify(tmp_win);
        return;
    }
    if (!Allowed(F_ICONIFY, tmp_win) || n < 0)
        return;
    // A first icon appears just up and left of the pointer.
    int x = eventp ? eventp->xbutton.x_root - 5 : 0;
    int y = eventp ? eventp->xbutton.y_root - 5 : 0;
    Iconify(tmp_win, x, y);
}

// The ICCCM way to ask a client to close one of its windows.
static void SendDeleteWindow(const ManagedWindow* tmp_win)
{
    send_clientmessage(tmp_win->client_window, _XA_WM_DELETE_WINDOW, CurrentTime);
}

// True when the client window still exists.
static bool ClientExists(const ManagedWindow* tmp_win)
{
    Window root;
    int x, y;
    unsigned int width, height, border, depth;
    return XGetGeometry(dpy, tmp_win->client_window, &root, &x, &y, &width, &height, &border,
                        &depth) != 0;
}

// A client that has gone already only needs its record released; a live
// one is killed.
static void KillOrRelease(ManagedWindow* tmp_win)
{
    if (!ClientExists(tmp_win))
        Destroy(tmp_win);
    else
        XKillClient(dpy, tmp_win->client_window);
    XSync(dpy, False);
}

void close_function(XEvent* eventp, Window w, ManagedWindow* tmp_win, int context, const char*,
                    int*)
{
    if (!PickWindow(eventp, w, tmp_win, context, DESTROY) || !Allowed(F_CLOSE, tmp_win))
        return;
    if (tmp_win->flags & HAS_DELETE_WINDOW) {
        SendDeleteWindow(tmp_win);
        EwmhPing(tmp_win);  // a client that does not close may be hung
        return;
    }
    KillOrRelease(tmp_win);
}

void delete_function(XEvent* eventp, Window w, ManagedWindow* tmp_win, int context, const char*,
                     int*)
{
    if (!PickWindow(eventp, w, tmp_win, context, DESTROY) || !Allowed(F_DELETE, tmp_win))
        return;
    if (tmp_win->flags & HAS_DELETE_WINDOW) {
        SendDeleteWindow(tmp_win);
        EwmhPing(tmp_win);
        return;
    }
    RingBell();
    XSync(dpy, False);
}

void destroy_function(XEvent* eventp, Window w, ManagedWindow* tmp_win, int context, const char*,
                      int*)
{
    if (!PickWindow(eventp, w, tmp_win, context, DESTROY) || !Allowed(F_DESTROY, tmp_win))
        return;
    KillOrRelease(tmp_win);
}
