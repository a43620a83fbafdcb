// Commands that act on the window manager as a whole: running programs,
// restarting, waiting for a window to appear, and repainting the screen.
#include "config/wincmds.h"

#include <spawn.h>
#include <unistd.h>

#include <cstdlib>

#include "config/style.h"
#include "core/events.h"
#include "core/ortz.h"
#include "lib/strutils.h"
#include "lib/wild.h"
#include "ops/focus.h"

extern char** environ;

std::string exec_shell_name = "/bin/sh";

void exec_function(XEvent*, Window, ManagedWindow*, int, const char* action, int*)
{
    if (!action)
        return;
    // The shell gets the line as one argument; running it is the job.
    std::string line = action;
    const char* argv[] = {exec_shell_name.c_str(), "-c", line.c_str(), nullptr};
    pid_t pid;
    // The event wait reaps the child; a program that cannot start is not
    // reported here (the shell says so on its own standard error).
    posix_spawn(&pid, exec_shell_name.c_str(), nullptr, nullptr, const_cast<char**>(argv),
                environ);
}

void exec_setup(XEvent*, Window, ManagedWindow*, int, const char* action, int*)
{
    std::string shell;
    GetNextToken(action, shell);
    if (!shell.empty())
        exec_shell_name = shell;
    else if (const char* env = getenv("SHELL"))
        exec_shell_name = env;
    else
        exec_shell_name = "/bin/sh";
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
        if (!My_XNextEvent(dpy, &Event))
            continue;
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
static bool PickWindow(XEvent* eventp, Window& w, ManagedWindow*& tmp_win, int& context)
{
    return !DeferExecution(eventp, w, tmp_win, context, SELECT, ButtonRelease) && tmp_win;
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
        tmp_win->flags |= STAYS_ON_TOP;
    KeepOnTop();
}

void lower_function(XEvent* eventp, Window w, ManagedWindow* tmp_win, int context, const char*,
                    int*)
{
    if (!PickWindow(eventp, w, tmp_win, context))
        return;
    LowerWindow(tmp_win);
    tmp_win->flags &= ~STAYS_ON_TOP;
}

void raiselower_func(XEvent* eventp, Window w, ManagedWindow* tmp_win, int context,
                     const char* action, int* Module)
{
    if (!PickWindow(eventp, w, tmp_win, context))
        return;
    // The picked window is final now: run the halves without a second pick.
    if (tmp_win == Scr.LastWindowRaised || (tmp_win->flags & IS_VISIBLE)) {
        LowerWindow(tmp_win);
        tmp_win->flags &= ~STAYS_ON_TOP;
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
    FocusOn(tmp_win, static_cast<int>(n));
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
