// Built-in commands that act on the window manager as a whole or bring a
// window into view: Quit, QuitScreen and Raise_it.
#pragma once

#include "config/functions.h"

struct ManagedWindow;

CommandFn quit_func;
CommandFn quit_screen_func;
CommandFn raise_it_func;

// The managed window whose record id (as modules and window-list actions
// know it) is `id`; null when none is managed now.
ManagedWindow* FindWindowByRecordId(long id);
