"""Complex functions: the start-up, restart and exit functions, gestures
(click, double click, hold, drag) from the real pointer through XTEST,
argument substitution, and the order in which a word that is no keyword is
tried as a function and then as a module."""

import os
import re
import signal

import pytest
from Xlib import X
from Xlib.ext import xtest

from conftest import read_when_written, wait_for
from fake_input import move, press, release


def mark(name):
    """A command line that leaves a trace in the log the moment it runs."""
    return f"Read ortz-mark-{name}"


def marks(wm):
    """The marks in the order they were left."""
    return re.findall(r"file 'ortz-mark-([^']*)' not found", wm.stderr())


# ---------------------------------------------------------------- start and end

LIFE = f"""
AddToFunc InitFunction I {mark("init")}
AddToFunc RestartFunction I {mark("restart")}
AddToFunc ExitFunction I {mark("exit")}
"""


def test_init_restart_and_exit_functions(session):
    wm = session.start_wm(config=LIFE)
    assert marks(wm) == ["init"]
    wm.signal(signal.SIGUSR1)
    wait_for(lambda: marks(wm) == ["init", "exit", "restart"], what="the restart's functions")
    wm.wait_ready(session.conn)
    wm.signal(signal.SIGTERM)
    assert wm.wait_exit() == 0
    assert marks(wm) == ["init", "exit", "restart", "exit"]


def test_an_exit_function_that_quits_runs_once(session):
    wm = session.start_wm(config=f"AddToFunc ExitFunction I {mark('exit')}\n+ I Quit\n")
    wm.signal(signal.SIGTERM)
    assert wm.wait_exit() == 0
    assert marks(wm) == ["exit"]


def test_no_start_up_functions_without_a_read(session):
    # The command defines the function but reads no file: start-up does not
    # end in the usual way and InitFunction stays unrun.
    wm = session.start_wm(args=["-cmd", f"AddToFunc InitFunction I {mark('init')}"])
    wm.signal(signal.SIGTERM)
    assert wm.wait_exit() == 0
    assert marks(wm) == []


def test_a_menu_is_no_start_up_function(session):
    wm = session.start_wm(config=f'AddToMenu InitFunction "Init" Title\n+ "I" {mark("menu")}\n'
                                 f"{mark('read')}\n")
    assert marks(wm) == ["read"]


# ---------------------------------------------------------------- gestures

def buttons(conn, *kinds, button=3):
    """Presses and releases sent together: the server stamps them one right
    after the other, however slowly this test runs, so the gap between them
    stays far inside the click time."""
    for kind in kinds:
        xtest.fake_input(conn, kind, button)
    conn.sync()


def settled(session):
    """Waits until Ortzen is back in its main loop (it answers a key)."""
    path = os.path.join(session.home, "settled")
    if os.path.exists(path):
        os.unlink(path)
    code = session.conn.keysym_to_keycode(0xffc9)  # F12
    xtest.fake_input(session.conn, X.KeyPress, code)
    xtest.fake_input(session.conn, X.KeyRelease, code)
    session.sync()
    wait_for(lambda: os.path.exists(path), what="Ortzen back in its main loop")


GESTURE = f"""
ClickTime {{click}}
Key F12 A A Exec touch $HOME/settled
AddToFunc Gesture I {mark("i-$0")}
+ C {mark("click-$0")}
+ M {mark("motion-$0")}
+ D {mark("double-$0")}
+ O {mark("held-again-$0")}
+ X {mark("never")}
Mouse 3 R A Function Gesture root
AddToFunc Drag I {mark("i")}
+ c {mark("click")}
+ m {mark("motion")}
Mouse 2 R A Drag
"""


def gesture_wm(session, click=1000):
    wm = session.start_wm(config=GESTURE.format(click=click))
    move(session.conn, 700, 500)
    return wm


def test_click_double_click_and_second_press_held(session):
    wm = gesture_wm(session)
    conn = session.conn
    buttons(conn, X.ButtonPress, X.ButtonRelease)
    # A single click waits for a second press that does not come.
    wait_for(lambda: marks(wm) == ["i-root", "click-root"], what="a click")
    settled(session)

    buttons(conn, X.ButtonPress, X.ButtonRelease, X.ButtonPress, X.ButtonRelease)
    wait_for(lambda: marks(wm)[2:] == ["i-root", "double-root"], what="a double click")
    settled(session)

    buttons(conn, X.ButtonPress, X.ButtonRelease, X.ButtonPress)
    try:
        wait_for(lambda: marks(wm)[4:] == ["i-root", "held-again-root"],
                 what="a click and a held second press")
    finally:
        release(conn, 3)
    settled(session)
    assert "never" not in marks(wm)


def test_held_button_runs_the_motion_lines(session):
    wm = gesture_wm(session, click=300)
    conn = session.conn
    press(conn, 2)
    try:
        # The I line runs at once; the M lines once the click time is over.
        wait_for(lambda: marks(wm)[:1] == ["i"], what="the I line")
        wait_for(lambda: marks(wm) == ["i", "motion"], what="a held button")
    finally:
        release(conn, 2)
    settled(session)
    assert marks(wm) == ["i", "motion"]


@pytest.mark.parametrize("dx, dy, gesture", [(3, 0, "motion"), (0, -3, "motion"),
                                             (2, -2, "click")])
def test_motion_beyond_two_pixels_is_a_drag(session, dx, dy, gesture):
    # A click time no press could outlast: only motion can end the wait
    # before the release comes.
    wm = gesture_wm(session, click=8000)
    conn = session.conn
    press(conn, 2)
    try:
        wait_for(lambda: marks(wm) == ["i"], what="the I line")
        move(conn, 700 + dx, 500 + dy)
        if gesture == "motion":
            wait_for(lambda: marks(wm) == ["i", "motion"], what="a drag")
    finally:
        release(conn, 2)
    wait_for(lambda: marks(wm) == ["i", gesture], what=gesture)
    settled(session)
    assert marks(wm) == ["i", gesture]


# ---------------------------------------------------------------- arguments

def test_arguments_are_substituted(session):
    out = os.path.join(session.home, "args")
    mod = session.module()
    # Each run writes a file of its own: the shells of the two Execs run
    # side by side, in no set order.
    session.start_wm(config=(
        "AddToFunc Args I Exec echo '[$0] [$1] [$2] [$9] [$w]' "
        f"> {out}-$0.tmp && mv {out}-$0.tmp {out}-$0\n"))
    session.start_client("xlogo", "-geometry", "80x80+40+40")
    logo = session.find_client("xlogo")
    session.wait_framed(logo)
    # Through Function, then by the function's name alone, on a window.
    mod.command('Function Args 1 "two words"')
    mod.command("args 2 b c d e f g h i j k", window=logo.id)
    assert read_when_written(f"{out}-1") == "[1] [two words] [$2] [$9] [$w]\n"
    assert read_when_written(f"{out}-2") == f"[2] [b] [c] [j] [{logo.id:#x}]\n"


# ---------------------------------------------------------------- names

def module_running(path):
    for pid in os.listdir("/proc"):
        if not pid.isdigit():
            continue
        try:
            with open(f"/proc/{pid}/cmdline", "rb") as f:
                if path.encode() in f.read():
                    return True
        except OSError:
            continue
    return False


def test_a_function_shadows_a_module_and_unknown_names_go_to_the_starter(session):
    shadowed = session.probe_program("Shadowed")
    other = session.probe_program("Other")
    moddir = os.path.dirname(shadowed)
    wm = session.start_wm(config=(
        f"ModulePath {moddir}\n"
        f"AddToFunc Shadowed I {mark('function')}\n"
        "Shadowed\n"
        "Function NoSuchThing\n"
        "NoSuchEither\n"
        "Other\n"))
    probe = session.attach_module(other)
    assert probe.argv[0] == other
    assert marks(wm) == ["function"]
    # The module starter spawned Other after Shadowed was run.
    assert not module_running(shadowed)
    wm.expect_diag("ERROR", "ComplexFunction", r"No such function NoSuchThing\n")
    log = wm.stderr()
    assert "NoSuchEither" not in "".join(l for l in log.splitlines() if "ComplexFunction" in l)
    assert re.search(r"No such module " + re.escape(moddir) + "NoSuchEither", log)


@pytest.mark.parametrize("line", ["Function Both", "Both"])
def test_a_menu_runs_as_a_function_by_its_labels_first_letters(session, line):
    # Menus and functions are one kind of record: the labels' first letters
    # are the triggers.
    wm = session.start_wm(config=(
        f'AddToMenu Both "Immediately" {mark("first")}\n'
        f'+ "in order" {mark("second")}\n'
        f"{line}\n{mark('after')}\n"))
    assert marks(wm) == ["first", "second", "after"]
    assert "No such function" not in wm.stderr()


def test_a_function_that_calls_itself_is_stopped(session):
    wm = session.start_wm(config=f"AddToFunc Loop I {mark('loop')}\n+ I Loop\nLoop\n"
                                 f"{mark('after')}\n")
    wm.expect_diag("ERROR", "ComplexFunction", r"function Loop not run: functions nested")
    assert marks(wm) == ["loop"] * 32 + ["after"]


# ---------------------------------------------------------------- windows

def stacking(session):
    return [w.id for w in session.conn.screen().root.query_tree().children]


def test_window_lines_from_the_root_let_the_user_pick(session):
    from test_dispatch import two_overlapping, pointer_grabbed_by_someone
    wm = session.start_wm(config=(
        "Key F12 A A Exec touch $HOME/settled\n"
        f"AddToFunc RaiseIt I {mark('i')}\n+ M Raise\n+ M {mark('m')}\n"
        "Mouse 3 R A RaiseIt\n"))
    fa, fb = two_overlapping(session)
    conn = session.conn
    move(conn, 900, 700)
    press(conn, 3)
    release(conn, 3)
    # Only the I line has run; the runner waits for a press on a window.
    wait_for(lambda: pointer_grabbed_by_someone(session), what="the pick")
    assert marks(wm) == ["i"]
    move(conn, 110, 290)
    # The press picks the window; held, it is then no click.
    press(conn, 3)
    try:
        wait_for(lambda: marks(wm) == ["i", "m"], what="the motion lines")
    finally:
        release(conn, 3)
    wait_for(lambda: stacking(session).index(fa.id) > stacking(session).index(fb.id),
             what="the picked window raised")
    settled(session)
    assert not pointer_grabbed_by_someone(session)


def test_a_focus_line_keeps_its_focus_after_the_grab(session):
    from Xlib import XK
    from test_dispatch import two_overlapping, focus_id, focus_on_no_focus_window
    wm = session.start_wm(config=(
        "ClickTime 5000\nKey F12 A A Exec touch $HOME/settled\n"
        f"AddToFunc FocusIt C Focus\n+ C {mark('c')}\n"
        "Mouse 1 T C FocusIt\n"))
    two_overlapping(session)
    logo, term = session.find_client("xlogo"), session.find_client("xterm")
    wait_for(lambda: focus_id(session) == term.id, what="the newest window focused")
    conn = session.conn
    pos = conn.screen().root.translate_coords(logo, 0, 0)
    move(conn, pos.x + 30, pos.y - 4)  # xlogo's title bar
    # With Control: a bound click, not the click that focuses a window.
    ctrl = conn.keysym_to_keycode(XK.XK_Control_L)
    xtest.fake_input(conn, X.KeyPress, ctrl)
    press(conn, 1)
    # The release comes once the function watches the pointer (and holds
    # the focus on its own window), so its time is later than that.
    wait_for(lambda: focus_on_no_focus_window(session), what="the function to watch")
    release(conn, 1)
    xtest.fake_input(conn, X.KeyRelease, ctrl)
    conn.sync()
    wait_for(lambda: marks(wm) == ["c"], what="the click lines")
    settled(session)
    wait_for(lambda: focus_id(session) == logo.id, what="the focus kept on xlogo")


def test_picking_the_root_runs_only_the_i_lines(session, bells):
    wm = session.start_wm(config=(
        "Key F12 A A Exec touch $HOME/settled\n"
        f"AddToFunc RaiseIt I {mark('i')}\n+ C Raise\n+ C {mark('c')}\n"
        "Mouse 3 R A RaiseIt\n"))
    conn = session.conn
    move(conn, 900, 700)
    press(conn, 3)
    release(conn, 3)
    wait_for(lambda: marks(wm) == ["i"], what="the I line")
    press(conn, 3)
    release(conn, 3)
    bells.wait_count(1)
    settled(session)
    assert marks(wm) == ["i"]


def test_only_i_lines_never_grab_the_pointer(session):
    from test_dispatch import pointer_grabbed_by_someone
    mod = session.module()
    session.start_wm(config=(
        f"AddToFunc Quick I {mark('a')}\n+ I {mark('b')}\n"))
    # A grab of the pointer by the test would be refused while Ortzen held
    # it; holding it here makes any grab by Ortzen fail and ring the bell.
    conn = session.conn
    root = conn.screen().root
    assert root.grab_pointer(False, X.ButtonPressMask, X.GrabModeAsync, X.GrabModeAsync,
                             X.NONE, X.NONE, X.CurrentTime) == X.GrabSuccess
    try:
        mod.command("Quick")
    finally:
        conn.ungrab_pointer(X.CurrentTime)
        conn.sync()
    assert not pointer_grabbed_by_someone(session)
    assert marks(session.wms[-1]) == ["a", "b"]


def test_a_title_bar_function_acts_on_its_window(session):
    from test_conditional import start_named
    wm = session.start_wm(config=(
        "Key F12 A A Exec touch $HOME/settled\n"
        f"AddToFunc Where I {mark('i-$w')}\n+ C {mark('c-$w')}\n+ M {mark('m-$w')}\n"
        "Mouse 1 T A Where\n"))
    ids = start_named(session, ["other"], geometry={"other": "400x100+20+20"})
    conn = session.conn
    client = conn.create_resource_object("window", ids["other"])
    pos = conn.screen().root.translate_coords(client, 0, 0)
    move(conn, pos.x + 150, pos.y - 4)  # the title bar, clear of the buttons
    press(conn, 1)
    release(conn, 1)
    w = f"{ids['other']:#x}"
    wait_for(lambda: marks(wm) == [f"i-{w}", f"c-{w}"], what="the click on the title bar")
    settled(session)
