"""Helpers for the tests of the bundled module programs OrtzenPager and
OrtzenTasks: finding their windows, reading their sub-windows and pixels,
pointer drags, and the state of their processes in /proc."""

import os

from Xlib import X, Xatom, error as xerror

import fake_input
from conftest import BUILD_DIR, wait_for

PAGER = os.path.join(BUILD_DIR, "OrtzenPager")
TASKS = os.path.join(BUILD_DIR, "OrtzenTasks")

# Undecorated, so that a module window's place is its frame's.
STYLES = "".join(
    f'Style "{name}" NoTitle, NoHandles, BorderWidth 0, Sticky, StaysOnTop, WindowListSkip\n'
    for name in ("OrtzenPager", "OrtzenTasks"))

def find_by_class(session, res_name, mapped=True):
    """Polls for the client window whose WM_CLASS resource name is
    res_name; returns it."""

    def match(w):
        cls = w.get_wm_class()
        return bool(cls) and cls[0] == res_name

    return session.find_window(match, mapped, f"the window of {res_name}")


def mapped_children(win):
    """(window, outer rectangle) of each mapped child, bottom first; the
    rectangle includes the X border."""
    out = []
    for c in win.query_tree().children:
        try:
            if c.get_attributes().map_state != X.IsViewable:
                continue
            g = c.get_geometry()
        except xerror.XError:
            continue
        b = g.border_width
        out.append((c, (g.x, g.y, g.width + 2 * b, g.height + 2 * b)))
    return out


def wait_child(win, rect, what="a sub-window"):
    """Polls for a mapped child with exactly that outer rectangle."""
    return wait_for(lambda: next((c for c, r in mapped_children(win) if r == tuple(rect)), None),
                    what=f"{what} at {rect}; have {[r for _, r in mapped_children(win)]}")


def to_root(session, win, x, y):
    """A point of a window in root coordinates."""
    r = session.conn.screen().root.translate_coords(win, x, y)
    return r.x, r.y


def pixel(win, x, y):
    """The (r, g, b) of one pixel of a window on a 24-bit screen."""
    data = win.get_image(x, y, 1, 1, X.ZPixmap, 0xffffffff).data
    return data[2], data[1], data[0]


def wait_pixel(win, x, y, rgb):
    return wait_for(lambda: pixel(win, x, y) == rgb,
                    what=f"pixel ({x}, {y}) to be {rgb}, is {pixel(win, x, y)}")


def drag(conn, start, end, steps=6):
    """Presses button 1 at start, moves to end in steps, releases there."""
    fake_input.move(conn, *start)
    fake_input.press(conn)
    for i in range(1, steps + 1):
        fake_input.move(conn, start[0] + (end[0] - start[0]) * i // steps,
                        start[1] + (end[1] - start[1]) * i // steps)
    fake_input.release(conn)


def pid_of(session, win):
    prop = win.get_full_property(session.conn.intern_atom("_NET_WM_PID"), Xatom.CARDINAL)
    assert prop is not None, "no _NET_WM_PID"
    return prop.value[0]


def process_state(pid):
    """The state letter of a process, or None once it is gone."""
    try:
        with open(f"/proc/{pid}/stat") as f:
            return f.read().rsplit(")", 1)[1].split()[0]
    except OSError:
        return None


def wait_sleeping_in_select(pid):
    """Polls until the process waits for input with no time-out: it sleeps
    in select (or poll) and will not wake before something comes."""

    def asleep():
        try:
            with open(f"/proc/{pid}/syscall") as f:
                fields = f.read().split()
        except OSError:
            return False
        if not fields or not fields[0].isdigit() or process_state(pid) != "S":
            return False
        nr = int(fields[0])
        if nr in (23, 270):  # select, pselect6: the fifth argument is the time-out
            return int(fields[5], 16) == 0
        if nr in (7, 271):   # poll: the third, -1; ppoll: the third, none
            return int(fields[3], 16) in ((1 << 64) - 1, 0) if nr == 7 else int(fields[3], 16) == 0
        return False

    return wait_for(asleep, what=f"process {pid} to wait in select without a time-out")


def wait_gone(pid):
    # A module whose parent has gone may stay a zombie until it is reaped.
    wait_for(lambda: process_state(pid) in (None, "Z"), what=f"process {pid} to end")
