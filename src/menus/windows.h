// The window list command.
#pragma once

#include "config/functions.h"

// WindowList [ShowGeometry] [UseIconNames|UseWindowNames]
//            [ShowAllDesks|ShowCurrentDesk|ShowDesk n]
CommandFn do_windowList;
