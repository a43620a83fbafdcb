#!/bin/sh
# Runs Ortzen: on $DISPLAY when that display has no window manager, nested in
# Xephyr when it has one, and with no display at all on a headless Xvfb with
# a small demo session, writing a screenshot.
set -u
ORTZEN=${1:-build/ortzen}
ORTZEN=$(cd "$(dirname "$ORTZEN")" && pwd)/$(basename "$ORTZEN")
PY=/usr/bin/python3

# A user without ~/.ortzOS2rc gets the system file; when the build is not
# installed yet, that is the copy in the source tree.
SRC=$(cd "$(dirname "$0")/.." && pwd)
DATADIR=$(sed -n 's/^ORTZ_DEFAULT_DATADIR:INTERNAL=//p' "$(dirname "$ORTZEN")/CMakeCache.txt" 2>/dev/null)
set --
if [ ! -f "$HOME/.ortzOS2rc" ] && [ ! -f "${DATADIR:-/nonexistent}/system.ortzOS2rc" ]; then
    # The bundled modules (ortzen-cmd's server) are then found in the build tree.
    RUNCFG=$(mktemp "${TMPDIR:-/tmp}/ortzen-run-XXXXXX")
    printf 'ModulePath %s\nRead %s\n' "$(dirname "$ORTZEN")" "$SRC/data/system.ortzOS2rc" >"$RUNCFG"
    set -- -f "$RUNCFG"
fi

# Whether another client holds the root's redirection. The refusal is the
# expected answer there, so nothing of it is printed.
has_wm() {
    DISPLAY=$1 $PY - 2>/dev/null <<'PYEOF'
import sys
from Xlib import X, display, error
d = display.Display()
err = []
d.screen().root.change_attributes(event_mask=X.SubstructureRedirectMask,
                                  onerror=lambda e, *a: err.append(e))
d.sync()
sys.exit(0 if err else 1)
PYEOF
}

start_server() {  # server program and arguments; sets DISP and SERVER_PID
    fifo=$(mktemp -u); mkfifo "$fifo"
    "$@" -displayfd 3 3>"$fifo" >/dev/null 2>&1 &
    SERVER_PID=$!
    read -r num <"$fifo"; rm -f "$fifo"
    DISP=":$num"
}

demo_clients() {
    for c in "xterm -geometry 80x24+40+60" "xlogo -geometry 200x200+620+80" \
             "xclock -geometry 160x160+640+360" "xeyes -geometry 180x120+300+480"; do
        DISPLAY=$1 $c >/dev/null 2>&1 &
    done
}

if [ -n "${DISPLAY:-}" ] && DISPLAY=$DISPLAY xdpyinfo >/dev/null 2>&1; then
    if has_wm "$DISPLAY"; then
        echo "A window manager runs on $DISPLAY: starting Ortzen in a nested Xephyr window."
        start_server Xephyr -screen 1024x768 -nolisten tcp -resizeable; disp=$DISP
        echo "Ortzen runs on display $disp (the Xephyr window); close that window or press Ctrl+C here to stop it."
        trap 'kill $SERVER_PID 2>/dev/null; rm -f ${RUNCFG:-}' EXIT INT TERM
        DISPLAY=$disp "$ORTZEN" "$@" &
        WM=$!
        demo_clients "$disp"
        wait $WM
    else
        echo "Ortzen runs on display $DISPLAY; choose Exit in its root menu (button 1 on the desktop) or press Ctrl+C here to stop it."
        exec "$ORTZEN" "$@"
    fi
    exit 0
fi

echo "No display: running Ortzen on a headless Xvfb with a demo session."
start_server Xvfb -screen 0 1024x768x24 -nolisten tcp; disp=$DISP
echo "Ortzen runs on display $disp; it stops by itself once the screenshot is taken."
trap 'kill $WM $SERVER_PID 2>/dev/null; rm -f ${RUNCFG:-}' EXIT INT TERM
DISPLAY=$disp "$ORTZEN" "$@" &
WM=$!
demo_clients "$disp"
# Wait until the four demo clients are on the screen.
DISPLAY=$disp $PY - <<'PYEOF'
import time
from Xlib import X, display
d = display.Display()
want = {"xterm", "xlogo", "xclock", "xeyes"}
deadline = time.monotonic() + 20
def names(w, found):
    try:
        cls = w.get_wm_class()
        if cls and w.get_attributes().map_state == X.IsViewable:
            found.add(cls[0])
        for c in w.query_tree().children:
            names(c, found)
    except Exception:
        pass
while time.monotonic() < deadline:
    found = set()
    names(d.screen().root, found)
    if want <= found:
        break
    time.sleep(0.1)
d.sync()
PYEOF
shot=${ORTZ_SCREENSHOT:-$PWD/demo-$(date +%Y%m%d-%H%M%S).png}
DISPLAY=$disp import -window root "$shot"
echo "Screenshot of the demo session: $shot"
