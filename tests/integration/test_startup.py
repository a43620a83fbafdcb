"""Start-up, the command line, taking over the root, signals and restart."""

import os
import signal

import pytest
from Xlib import X, Xatom, error as xerror

from capture_helpers import program_placed
from conftest import ORTZEN, XServer, wait_for

USAGE = ("\nOrtzen Version {v} Usage:\n\n"
         "  {argv0} [-d dpy] [-debug] [-f config_cmd] [-s] [-blackout] [-version] [-h]\n\n")


def version():
    import subprocess
    out = subprocess.run([ORTZEN, "-h"], capture_output=True, text=True)
    return out.stderr.split("Version ")[1].split(" ")[0]


def root_redirect_free(conn, screen=0):
    """True when no client holds SubstructureRedirect on the root."""
    root = conn.screen(screen).root
    err = []
    root.change_attributes(event_mask=X.SubstructureRedirectMask,
                           onerror=lambda e, *a: err.append(e))
    conn.sync()
    if not err:
        root.change_attributes(event_mask=0)
        conn.sync()
    return not err


def test_help_prints_usage_and_exits_zero(session):
    import subprocess
    out = subprocess.run([ORTZEN, "-h"], capture_output=True, text=True,
                         env=dict(os.environ, DISPLAY=session.xserver.display))
    assert out.returncode == 0
    assert out.stderr == USAGE.format(v=version(), argv0=ORTZEN)
    assert root_redirect_free(session.conn)


@pytest.mark.parametrize("arg, stdout_start", [
    ("--help", "\nOrtzen Version {v} Usage:\n\n  {argv0} [-d dpy]"),
    ("--version", "Ortzen {v}\n"),
])
def test_long_options_print_to_stdout_and_exit_zero(session, arg, stdout_start):
    import subprocess
    out = subprocess.run([ORTZEN, arg], capture_output=True, text=True, timeout=10,
                         env=dict(os.environ, DISPLAY=session.xserver.display))
    assert (out.returncode, out.stderr) == (0, "")
    assert out.stdout.startswith(stdout_start.format(v=version(), argv0=ORTZEN))
    assert root_redirect_free(session.conn)


@pytest.mark.parametrize("args", [["-version"], ["-VERSION"], ["-versionx"]])
def test_version_is_logged_and_start_up_continues(session, args):
    wm = session.start_wm(args=args)
    wm.expect_diag(None, "main", r"Ortzen Version \S+ compiled on \w{3} [ \d]\d \d{4} at \d\d:\d\d:\d\d\n")
    assert wm.alive()


def test_unknown_option_is_reported_once_with_usage_and_start_up_continues(session):
    wm = session.start_wm(args=["-zz", "-qq"])
    wm.expect_diag("ERROR", "main", r"Unknown option: `-zz'\n")
    wm.expect_diag("ERROR", "main", r"Unknown option: `-qq'\n")
    assert wm.stderr().count("Usage:") == 1
    assert not root_redirect_free(session.conn)


def test_option_without_its_argument_prints_usage(session):
    wm = session.start_wm(args=["-cmd"])
    wait_for(lambda: "Usage:" in wm.stderr(), what="usage")
    assert wm.alive()


def test_second_instance_refuses_without_touching_windows(session):
    session.start_wm()
    conn = session.conn
    root = conn.screen().root
    w = root.create_window(30, 40, 120, 80, 2, X.CopyFromParent)
    w.set_wm_name("bystander")
    program_placed(w)
    w.map()
    conn.sync()
    wait_for(lambda: w.get_attributes().map_state == X.IsViewable, what="bystander mapped")
    before = w.get_geometry()
    wm_state = conn.intern_atom("WM_STATE")
    parent_before = w.query_tree().parent
    state_before = w.get_full_property(wm_state, X.AnyPropertyType).value

    second = session.start_wm(ready=False)
    assert second.wait_exit() == 1
    second.expect_diag("ERROR", "CatchRedirectError", "another WM is running")
    g = w.get_geometry()
    assert (g.x, g.y, g.width, g.height, g.border_width) == (
        before.x, before.y, before.width, before.height, before.border_width)
    # The first instance framed it; the second changed nothing.
    assert w.query_tree().parent == parent_before != root
    assert w.get_full_property(wm_state, X.AnyPropertyType).value == state_before


@pytest.mark.parametrize("sig", [signal.SIGTERM, signal.SIGINT, signal.SIGHUP, signal.SIGQUIT])
def test_termination_signal_exits_zero_and_frees_the_root(session, sig):
    wm = session.start_wm()
    assert not root_redirect_free(session.conn)
    wm.signal(sig)
    assert wm.wait_exit() == 0
    assert root_redirect_free(session.conn)


def test_idle_window_manager_sleeps_in_its_wait(session):
    wm = session.start_wm()
    session.sync()

    def sleeping_in_select():
        # Blocked in select/pselect6 with a null time-out pointer: asleep
        # until the server or a module needs it, no polling.
        with open(f"/proc/{wm.pid}/syscall") as f:
            fields = f.read().split()
        return fields[0] in ("23", "270") and fields[5] == "0x0"

    wait_for(sleeping_in_select, what="ortzen asleep in its wait")


def cmdline(pid):
    with open(f"/proc/{pid}/cmdline", "rb") as f:
        return f.read().split(b"\0")[:-1]


def test_restart_signal_re_executes_with_the_argument_rules(session):
    wm = session.start_wm(args=["-s", "-cmd", "Nop", "-s"])
    before = cmdline(wm.pid)
    assert before == [ORTZEN.encode(), b"-s", b"-cmd", b"Nop", b"-s"]
    wm.signal(signal.SIGUSR1)
    # The same process comes back as a new image: old arguments without any
    # "-s", then "-s" because the program's name contains "ortz".
    wait_for(lambda: cmdline(wm.pid) == [ORTZEN.encode(), b"-cmd", b"Nop", b"-s"],
             what="re-executed command line")
    wm.wait_ready(session.conn)
    root = session.conn.screen().root
    # The new instance consumed the desk hand-over on the root.
    assert root.get_full_property(session.conn.intern_atom("WM_DESKTOP"),
                                  X.AnyPropertyType) is None
    assert not root_redirect_free(session.conn)


def test_mit_priority_colors_emptied_and_no_focus_window(session):
    conn = session.conn
    root = conn.screen().root
    atom = conn.intern_atom("_MIT_PRIORITY_COLORS")
    root.change_property(atom, Xatom.CARDINAL, 32, [1, 2, 3])
    conn.sync()
    session.start_wm()
    prop = root.get_full_property(atom, X.AnyPropertyType)
    assert prop is not None and prop.property_type == Xatom.CARDINAL and len(prop.value) == 0
    focus = conn.get_input_focus().focus
    attrs = focus.get_attributes()
    assert attrs.override_redirect and attrs.win_class == X.InputOnly


def test_three_screens_reduce_to_screen_zero(home):
    server = XServer(screens=3, size="640x480x24")
    try:
        conn = server.connect()
        from conftest import Ortzen
        wm = Ortzen(server, home)
        wm.wait_ready(conn)
        assert wm.stderr().count("Ortz on OS/2 can only manage one screen") == 2
        assert not root_redirect_free(conn, 0)
        assert root_redirect_free(conn, 1) and root_redirect_free(conn, 2)
        assert wm.stop() == 0
    finally:
        server.stop()


def test_single_screen_flag_skips_the_reduction(home):
    server = XServer(screens=2, size="640x480x24")
    try:
        conn = server.connect()
        from conftest import Ortzen
        wm = Ortzen(server, home, args=["-s"])
        wm.wait_ready(conn)
        assert "can only manage one screen" not in wm.stderr()
        assert wm.stop() == 0
    finally:
        server.stop()


def test_unreachable_display_exits_one(home):
    import subprocess
    out = subprocess.run([ORTZEN, "-d", ":4093"], capture_output=True, text=True,
                         env=dict(os.environ, HOME=home))
    assert out.returncode == 1
    assert "Ortzen: in function main: <<ERROR>> can't open display :4093" in out.stderr


def test_lost_x_connection_ends_with_status_zero(home):
    server = XServer()
    conn = server.connect()
    from conftest import Ortzen
    wm = Ortzen(server, home)
    wm.wait_ready(conn)
    server.stop()
    assert wm.wait_exit() == 0
