#!/bin/sh
# Fails when C or C++ code grabs or releases the X server by hand instead of
# through ServerGrab (src/lib/xutil.h): a raw grab that an early return
# skips the release of leaves every other client frozen, and two raw grabs
# do not nest (the server does not count them). Prints file:line of each
# call outside the allow-list. Usage: scripts/check-grabs.sh [source-root]
set -u
. "$(cd "$(dirname "$0")" && pwd)/source-files.sh"
root=${1:-"$(dirname "$0")/.."}
cd "$root" || exit 2

# The allow-list: files that may call the server grab directly, each with
# the number of calls it holds today, so a new one there fails too.
#   src/lib/xutil.h       ServerGrab itself.
#   tools/cmd_channel.cc  ortzen-cmd and its module: separate programs on a
#                         Display of their own, without Ortzen's `dpy`.
#   bench/floor_wm.cc     the benchmark's minimal window manager, which
#                         shares no code with Ortzen on purpose.
allowed="src/lib/xutil.h 2
tools/cmd_channel.cc 2
bench/floor_wm.cc 2"

# Calls through Xlib or XCB.
forbid_calls '\b(XGrabServer|XUngrabServer|xcb_grab_server|xcb_ungrab_server)[[:space:]]*\(' \
    "raw server grab; use ServerGrab (src/lib/xutil.h)" "$allowed" \
    $(source_files '*.cc' '*.h' '*.cpp' '*.hpp' '*.c')
