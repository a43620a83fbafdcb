"""Pointer and keyboard input through XTEST, as a user gives it: each call
waits until the server has taken the input (not until Ortzen has acted)."""

from Xlib import X, XK
from Xlib.ext import xtest


def keycode(conn, name):
    code = conn.keysym_to_keycode(XK.string_to_keysym(name))
    assert code, name
    return code


def move(conn, x, y):
    xtest.fake_input(conn, X.MotionNotify, x=x, y=y)
    conn.sync()


def press(conn, button=1):
    xtest.fake_input(conn, X.ButtonPress, button)
    conn.sync()


def release(conn, button=1):
    xtest.fake_input(conn, X.ButtonRelease, button)
    conn.sync()


def click(conn, x, y, button=1, hold=()):
    """Moves to (x, y) and clicks there while holding the named modifier keys."""
    held = [keycode(conn, m) for m in hold]
    xtest.fake_input(conn, X.MotionNotify, x=x, y=y)
    for c in held:
        xtest.fake_input(conn, X.KeyPress, c)
    xtest.fake_input(conn, X.ButtonPress, button)
    xtest.fake_input(conn, X.ButtonRelease, button)
    for c in reversed(held):
        xtest.fake_input(conn, X.KeyRelease, c)
    conn.sync()


def tap(conn, key, hold=()):
    """Presses and releases a key (a keysym name, or a keycode) while holding
    the named modifier keys."""
    held = [keycode(conn, m) for m in hold]
    for c in held:
        xtest.fake_input(conn, X.KeyPress, c)
    code = key if isinstance(key, int) else keycode(conn, key)
    xtest.fake_input(conn, X.KeyPress, code)
    xtest.fake_input(conn, X.KeyRelease, code)
    for c in reversed(held):
        xtest.fake_input(conn, X.KeyRelease, c)
    conn.sync()
