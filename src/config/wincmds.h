// Commands that run programs, restart, wait for windows and refresh the screen.
#pragma once

#include <string>

#include "config/functions.h"

struct Monitor;

// The shell recorded by ExecUseSHELL; Exec runs its command lines with it.
extern std::string exec_shell_name;

CommandFn exec_function;
CommandFn exec_setup;
CommandFn restart_function;
CommandFn refresh_function;
CommandFn wait_func;
CommandFn raise_function;
CommandFn lower_function;
CommandFn raiselower_func;
CommandFn focus_func;
CommandFn warp_func;
CommandFn Maximize;
// Maximizes t on the monitor m (screen coordinates) with the values its last
// Maximize command gave; IS_MAXIMIZED is already set.
void MaximizeOn(ManagedWindow* t, const Monitor& m);
CommandFn stick_function;
CommandFn iconify_function;  // Iconify [n]: toggles; n > 0 only iconifies, n < 0 only restores
CommandFn close_function;
CommandFn delete_function;
CommandFn destroy_function;
