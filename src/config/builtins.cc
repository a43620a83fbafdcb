// Built-in commands: quitting, and bringing a window chosen from the window
// list into view.
#include "config/builtins.h"

#include <unistd.h>

#include <csignal>

#include "core/ortz.h"
#include "lib/strutils.h"
#include "modules/module.h"
#include "ops/focus.h"
#include "ops/icons.h"

ManagedWindow* FindWindowByRecordId(long id)
{
    // Ids come from outside (modules, menu actions): never trust one as a
    // pointer, only compare it with the records that exist.
    for (ManagedWindow* t = Scr.OrtzRoot.next; t; t = t->next)
        if (RecordId(t) == static_cast<uint32_t>(id))
            return t;
    return nullptr;
}

void quit_func(XEvent*, Window, ManagedWindow*, int, const char*, int*)
{
    // A forked copy (a module started through a shell, say) ends the
    // process that owns the screen too.
    if (getpid() != master_pid)
        kill(master_pid, SIGTERM);
    Done(false, nullptr);
}

void quit_screen_func(XEvent*, Window, ManagedWindow*, int, const char*, int*)
{
    Done(false, nullptr);
}

void raise_it_func(XEvent*, Window, ManagedWindow*, int, const char* action, int*)
{
    long id = 0;
    if (!GetOneArgument(action, &id))
        return;
    ManagedWindow* t = FindWindowByRecordId(id);
    if (!t)
        return;
    FocusOn(t, 1);
    if (t->flags & IS_ICONIFIED) {
        DeIconify(t);
        FocusOn(t, 1);
    }
}
