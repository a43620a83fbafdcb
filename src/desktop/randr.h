// The RandR requests behind the monitor list, kept apart: Xrandr.h brings
// Xrender's Picture type, a name the picture cache's record already has.
#pragma once

#include <X11/Xlib.h>

#include <vector>

#include "desktop/monitors.h"

// Whether the server has RandR; its event base, and whether it keeps a
// monitor list (1.5 and later).
bool RandRQuery(Display* d, int* event_base, bool* has_monitor_list);
// Screen-size, CRTC and output changes are reported on the root.
void RandRSelectInput(Display* d, Window root);
// The active monitors as the server lists them, else the lit CRTCs; empty
// when there are neither. Unchecked: they may overlap or leave the screen.
std::vector<Monitor> RandRMonitors(Display* d, Window root, bool has_monitor_list);
// Lets Xlib's idea of the screen size follow a screen-change event.
void RandRUpdateConfiguration(XEvent* ev);
