// The monitors the screen is split into (RandR), and what follows when they
// change: the desk extents, the pan frames, and windows pulled back onto a
// monitor. With one monitor it is the whole screen and nothing differs.
#pragma once

#include <span>
#include <vector>

struct ManagedWindow;

struct Monitor {
    int x = 0, y = 0, width = 0, height = 0;
    bool operator==(const Monitor&) const = default;
};

// The monitor that holds (x, y) in screen coordinates, else the nearest one.
const Monitor& MonitorAt(int x, int y);
// The monitor that holds the centre of the rectangle, else the nearest one.
const Monitor& MonitorOfRect(int x, int y, int width, int height);
// The monitor that holds the pointer.
const Monitor& PointerMonitor();
// Every monitor, never empty.
std::span<const Monitor> Monitors();

// Queries RandR, selects its notifications and reads the monitors (start-up).
void InitMonitors();
// RandR events and the root's ConfigureNotify (sent when monitors are set or
// deleted): reads the screen and the monitors again and, when they changed,
// rearranges the desktop.
void HandleRandRNotify();

extern bool RandRSupported;
extern int RandREventBase;

// ---- geometry without X, for the code above and its tests

// The usable monitors of a screen: each clipped to the screen, those left
// empty dropped, exact duplicates dropped; the whole screen when none is left.
std::vector<Monitor> SaneMonitors(std::span<const Monitor> raw, int screen_w, int screen_h);
// The monitor holding (x, y), else the one closest to it; `monitors` is not empty.
const Monitor& NearestMonitor(std::span<const Monitor> monitors, int x, int y);
// Whether enough of the rectangle lies on one monitor to grab it.
bool RectReachable(std::span<const Monitor> monitors, int x, int y, int width, int height);
// Where a rectangle goes that is not reachable: the smallest shift that puts
// it (its top-left part, when it is larger) on the nearest monitor.
// Reachable rectangles stay.
void PullOntoMonitor(std::span<const Monitor> monitors, int& x, int& y, int width, int height);
// A desktop coordinate after the page size changed from old_size to
// new_size: the same page, the same offset in it (at most the new size).
int SamePageOffset(int coord, int old_size, int new_size);
