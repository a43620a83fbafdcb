"""Mouse and Key bindings driven by the real keyboard and pointer (XTEST):
which binding a press runs, Caps Lock, removal lines, the Key parser."""

import pytest
from Xlib import X, XK
from Xlib.ext import xtest
from Xlib.protocol import event

from conftest import wait_for
from fake_input import click, tap


def start(session, line):
    """Ortzen with one configuration line as its start-up command."""
    return session.start_wm(args=["-cmd", line])


def mark(name):
    """A command line that leaves a trace in the log the moment it runs:
    reading a file that does not exist."""
    return f"Read ortz-mark-{name}"


def fired(wm, name):
    return f"file 'ortz-mark-{name}' not found" in wm.stderr()


def set_caps_lock(conn, on):
    if bool(conn.screen().root.query_pointer().mask & X.LockMask) != on:
        tap(conn, "Caps_Lock")
    wait_for(lambda: bool(conn.screen().root.query_pointer().mask & X.LockMask) == on, what="Caps Lock")


@pytest.mark.parametrize("caps", [False, True], ids=["caps-off", "caps-on"])
def test_shift_key_binding_fires_with_and_without_caps_lock(session, caps):
    wm = start(session, "Key q R S Quit")
    set_caps_lock(session.conn, caps)
    tap(session.conn, "q", hold=["Shift_L"])
    assert wm.wait_exit() == 0
    set_caps_lock(session.conn, False)


def test_mouse_any_modifier_fires_whatever_is_held(session):
    wm = start(session, "Mouse 3 R A Quit")
    click(session.conn, 10, 10, button=3, hold=["Control_L", "Alt_L"])
    assert wm.wait_exit() == 0


def test_key_syntax_error(session):
    wm = start(session, "Key F1 R")
    wm.expect_diag("ERROR", "ParseKeyEntry", r"Syntax error in line F1 R$")


def test_key_with_unknown_name_is_ignored_silently(session):
    wm = start(session, "Key NoSuchKeyName R N Quit")
    assert wm.alive()
    assert "NoSuchKeyName" not in wm.stderr()


def test_key_with_bad_context_letter_binds_the_known_ones(session):
    wm = start(session, "Key F2 RQ N Quit")
    wm.expect_diag("ERROR", "find_context", r"bad context in line F2 RQ N Quit$")
    tap(session.conn, "F2")
    assert wm.wait_exit() == 0


def test_key_bound_on_every_key_with_that_symbol(session):
    # Two spare key codes carry F13 unshifted; the second one is only
    # reachable through the binding made for every such key.
    conn = session.conn
    first = conn.display.info.max_keycode - 1
    second = conn.display.info.max_keycode
    f13 = XK.string_to_keysym("F13")
    old = conn.get_keyboard_mapping(first, 2)
    conn.change_keyboard_mapping(first, [(f13,), (f13,)])
    conn.sync()
    try:
        wm = start(session, "Key F13 R N Quit")
        xtest.fake_input(conn, X.KeyPress, second)
        xtest.fake_input(conn, X.KeyRelease, second)
        conn.sync()
        assert wm.wait_exit() == 0
    finally:
        conn.change_keyboard_mapping(first, [tuple(r) for r in old])
        conn.sync()


def test_newest_key_binding_wins(session):
    wm = session.start_wm(config="Key F1 A N Nop\nKey F1 A N Quit\n")
    tap(session.conn, "F1")
    assert wm.wait_exit() == 0


def test_root_button_binding_removed(session):
    # The default root binding is removed; the shift-click behind the plain
    # click quits only if the plain click ran nothing (no menu took it).
    wm = session.start_wm(config="Mouse 1 R N -\nMouse 1 R S Quit\n")
    click(session.conn, 500, 400)
    click(session.conn, 500, 400, hold=["Shift_L"])
    assert wm.wait_exit() == 0
    assert "PopUp" not in wm.stderr()


def test_unmodified_binding_does_not_fire_with_shift(session):
    # Events are handled in order: when the quitting key has run, the
    # shifted key before it has been looked up already.
    wm = session.start_wm(config=f"Key F3 R N {mark('F3')}\nKey F5 R S {mark('F5')}\n"
                                 "Key F4 R N Quit\n")
    tap(session.conn, "F3", hold=["Shift_L"])
    tap(session.conn, "F5", hold=["Shift_L"])
    tap(session.conn, "F4")
    assert wm.wait_exit() == 0
    assert not fired(wm, "F3")
    assert fired(wm, "F5")


@pytest.mark.parametrize("kind", ["key", "button"])
def test_input_a_client_sends_runs_no_binding(session, kind):
    # Any client may send events to the root: only the user's own keys and
    # buttons may run commands, or any client could run any Exec line.
    conn = session.conn
    wm = session.start_wm(config=f"Key F5 A A {mark('sent')}\nMouse 1 R A {mark('sent')}\n"
                                 f"Key F6 A A {mark('real')}\n")
    root = conn.screen().root
    common = dict(time=X.CurrentTime, root=root, window=root, same_screen=1, child=X.NONE,
                  root_x=5, root_y=5, event_x=5, event_y=5, state=0)
    if kind == "key":
        sent = event.KeyPress(detail=conn.keysym_to_keycode(XK.string_to_keysym("F5")), **common)
        mask = X.KeyPressMask
    else:
        sent = event.ButtonPress(detail=1, **common)
        mask = X.ButtonPressMask
    root.send_event(sent, event_mask=mask)
    conn.sync()
    tap(conn, "F6")
    wait_for(lambda: fired(wm, "real"), what="the real key's binding")
    assert not fired(wm, "sent")
