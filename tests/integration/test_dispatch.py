"""The dispatcher: keyword lookup, rows that share a prefix, and the
expansion of the line before it runs."""

import os
import re

import pytest

from conftest import P, not_a_command, read_when_written, wait_for


def test_keywords_fold_case_and_must_match_whole(session):
    # Keywords that need no window, so nothing waits for a pick.
    wm = session.start_wm(config="refresh\nREFRESH\nRefreshX\nbEEp\n")
    wm.expect_diag("ERROR", "executeModule", not_a_command("RefreshX"))
    text = wm.stderr()
    for word in ("refresh", "REFRESH", "bEEp"):
        assert not re.search(not_a_command(word), text)


def test_execuseshell_runs_its_own_row(session):
    # ExecUseSHELL begins with Exec; it must still reach its own handler,
    # so the next Exec runs through the recorded shell.
    out = os.path.join(session.home, "shell-args")
    shell = os.path.join(session.home, "myshell")
    with open(shell, "w") as f:
        f.write(f'#!/bin/sh\nprintf "%s|" "$@" > {out}.tmp\necho >> {out}.tmp\nmv {out}.tmp {out}\n')
    os.chmod(shell, 0o755)
    session.start_wm(config=f"ExecUseSHELL {shell}\nExec hello there\n")
    assert read_when_written(out) == "-c|hello there\n|\n"


def test_dollar_forms_without_a_window(session):
    out = os.path.join(session.home, "expanded")
    session.start_wm(config=f"Exec echo '$w $$1 $$ $1 $' > {out}.tmp && mv {out}.tmp {out}\n")
    assert read_when_written(out) == "$w $1 $ $1 $\n"


def test_dollar_w_names_the_window_the_command_acts_on(session):
    mod = session.module()
    session.start_wm(config="")
    session.start_client("xlogo", "-geometry", "80x80+40+40")
    logo = session.find_client("xlogo")
    session.wait_framed(logo)
    out = os.path.join(session.home, "w")
    mod.command(f"Exec echo $w '$$w' > {out}.tmp && mv {out}.tmp {out}", window=logo.id)
    assert read_when_written(out) == f"{logo.id:#x} $w\n"


# ------------------------------------------------------------ picking a window

from Xlib import X, XK  # noqa: E402
from Xlib.ext import xtest  # noqa: E402

from fake_input import click, move, press, release, tap  # noqa: E402


def stacking(session):
    return [w.id for w in session.conn.screen().root.query_tree().children]


def pointer_grabbed_by_someone(session):
    """True while another client holds the pointer."""
    root = session.conn.screen().root
    status = root.grab_pointer(False, X.ButtonPressMask, X.GrabModeAsync, X.GrabModeAsync,
                               X.NONE, X.NONE, X.CurrentTime)
    if status == X.GrabSuccess:
        session.conn.ungrab_pointer(X.CurrentTime)
        session.sync()
    return status == X.AlreadyGrabbed


def focus_id(session):
    f = session.conn.get_input_focus().focus
    return f if isinstance(f, int) else f.id


def two_overlapping(session):
    session.start_client("xlogo", "-geometry", "200x200+100+100")
    a = session.find_client("xlogo")
    fa = session.wait_framed(a)
    session.start_client("xterm", "-geometry", "30x10+150+150")
    b = session.find_client("xterm")
    fb = session.wait_framed(b)
    wait_for(lambda: stacking(session).index(fb.id) > stacking(session).index(fa.id),
             what="xterm above xlogo")
    return fa, fb


def start_pick(session, mod, command="Raise"):
    """A window command from a module, for no window: Ortzen grabs the
    pointer and waits for the user to pick one."""
    move(session.conn, 900, 700)
    since = len(mod.packets())
    mod.send(command)
    wait_for(lambda: pointer_grabbed_by_someone(session), what="the pick's pointer grab")
    return since


def test_window_command_without_a_window_lets_the_user_pick(session):
    mod = session.module()
    session.start_wm(config="")
    fa, fb = two_overlapping(session)
    term = session.find_client("xterm")
    wait_for(lambda: focus_id(session) == term.id, what="the new xterm focused")
    since = start_pick(session, mod)
    # While the pointer is grabbed no client has the keyboard.
    assert focus_id(session) != term.id
    # The visible corner of the lower window is chosen.
    click(session.conn, 110, 290)
    mod.wait_packet(P.CommandDone, since=since)
    wait_for(lambda: stacking(session).index(fa.id) > stacking(session).index(fb.id),
             what="the picked window raised")
    assert not pointer_grabbed_by_someone(session)
    # The focus is back where it was before the pick.
    wait_for(lambda: focus_id(session) == term.id, what="the focus given back")


def test_beep_rings_the_bell_at_the_screen_number(session, bells):
    mod = session.module()
    session.start_wm(config="Beep\n")
    assert bells.wait_count(1) == [0]
    mod.command("beep")
    assert bells.wait_count(2) == [0, 0]


def test_picking_the_background_refuses_the_command(session, bells):
    mod = session.module()
    session.start_wm(config="")
    fa, fb = two_overlapping(session)
    before = stacking(session)
    since = start_pick(session, mod)
    click(session.conn, 900, 700)
    mod.wait_packet(P.CommandDone, since=since)
    assert not pointer_grabbed_by_someone(session)
    assert stacking(session) == before
    assert bells.wait_count(1) == [0]


def test_return_key_ends_a_pick_under_the_pointer(session):
    mod = session.module()
    session.start_wm(config="")
    fa, fb = two_overlapping(session)
    since = start_pick(session, mod)
    move(session.conn, 110, 290)
    tap(session.conn, "Return")
    mod.wait_packet(P.CommandDone, since=since)
    wait_for(lambda: stacking(session).index(fa.id) > stacking(session).index(fb.id),
             what="the window under the pointer raised")


def test_user_commands_wait_for_the_buttons_and_module_commands_do_not(session):
    mod = session.module()
    out = os.path.join(session.home, "ran")
    session.start_wm(config=f"Key F6 A A Exec touch {out}\n")
    conn = session.conn
    move(conn, 900, 700)
    press(conn, 3)
    try:
        # From a module: answered while the button is still down.
        mod.command("Nop")
        # From a binding: the command runs, then Ortzen holds until the
        # button is up, so the module's next command waits too.
        tap(conn, "F6")
        wait_for(lambda: os.path.exists(out), what="the bound command")
        mod.send("Nop")
        with pytest.raises(AssertionError):
            mod.wait_packet(P.CommandDone, since=len(mod.packets()), timeout=0.5)
    finally:
        release(conn, 3)
    mod.wait_packet(P.CommandDone, since=len(mod.packets()) - 1)


def focus_on_no_focus_window(session):
    f = session.conn.get_input_focus().focus
    if isinstance(f, int):
        return False
    g = f.get_geometry()
    return (g.x, g.y, g.width, g.height) == (-10, -10, 10, 10)


def press_move_release(session, start, end, button=1):
    """A Control-click (so that it is no focusing click) whose release comes
    once Ortzen waits for it, somewhere else."""
    conn = session.conn
    ctrl = conn.keysym_to_keycode(XK.XK_Control_L)
    xtest.fake_input(conn, X.MotionNotify, x=start[0], y=start[1])
    xtest.fake_input(conn, X.KeyPress, ctrl)
    xtest.fake_input(conn, X.ButtonPress, button)
    conn.sync()
    # While a pick waits, the keyboard focus is on Ortzen's own window.
    wait_for(lambda: focus_on_no_focus_window(session), what="the pick to begin")
    xtest.fake_input(conn, X.MotionNotify, x=end[0], y=end[1])
    xtest.fake_input(conn, X.ButtonRelease, button)
    xtest.fake_input(conn, X.KeyRelease, ctrl)
    conn.sync()


def test_window_binding_waits_for_the_release_on_the_same_window(session, bells):
    # A window command bound to a press wants the release on that window.
    mod = session.module()
    session.start_wm(config="Mouse 1 W C Raise\n")
    fa, fb = two_overlapping(session)
    on_a, on_b = (110, 290), (300, 250)
    press_move_release(session, on_a, on_b)
    bells.wait_count(1)
    mod.command("Nop")
    assert stacking(session).index(fb.id) > stacking(session).index(fa.id)
    assert not pointer_grabbed_by_someone(session)

    press_move_release(session, on_a, (120, 280))
    wait_for(lambda: stacking(session).index(fa.id) > stacking(session).index(fb.id),
             what="the window raised")
    assert bells.count() == 1
