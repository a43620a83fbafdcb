#!/bin/sh
# Fails when Ortzen's code reads events through Xlib's event calls instead
# of its own queue (src/core/event_queue.h): Xlib's queue stays empty, so
# those calls would wait for events that never come. Prints file:line of
# each call outside the allow-list. Usage: scripts/check-events.sh [root]
set -u
. "$(cd "$(dirname "$0")" && pwd)/source-files.sh"
root=${1:-"$(dirname "$0")/.."}
cd "$root" || exit 2

# The allow-list, with the number of calls each file holds today:
#   src/core/event_filter.cc  moves what Xlib queued before it took over.
#   src/core/event_queue.cc   has Xlib read from the connection.
allowed="src/core/event_filter.cc 2
src/core/event_queue.cc 1"

calls='XNextEvent|XPeekEvent|XPeekIfEvent|XIfEvent|XCheckIfEvent|XMaskEvent|XCheckMaskEvent'
calls="$calls|XWindowEvent|XCheckWindowEvent|XCheckTypedEvent|XCheckTypedWindowEvent"
calls="$calls|XPending|XEventsQueued|XQLength|XPutBackEvent"
# Only Ortzen itself: the modules and tools have displays of their own.
forbid_calls "\\b($calls)[[:space:]]*\\(" \
    "Xlib event call; use its namesake in src/core/event_queue.h" "$allowed" \
    $(source_files '*.cc' '*.h' | grep '^src/')
