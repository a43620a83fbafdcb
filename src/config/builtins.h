// Built-in commands that act on the window manager as a whole or bring a
// window into view: Quit, QuitScreen and Raise_it.
#pragma once

#include "config/functions.h"

struct ManagedWindow;

CommandFn quit_func;
CommandFn quit_screen_func;
CommandFn raise_it_func;

// The number that names a window record to modules and in window-list
// actions, and the record it names (null when none is managed now).
long WindowRecordId(const ManagedWindow* t);
ManagedWindow* FindWindowByRecordId(long id);
