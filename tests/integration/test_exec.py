"""Programs started by Ortzen: the shell command line and the environment
every child gets."""

import os
import socket

import pytest

from conftest import read_when_written, wait_for


@pytest.mark.parametrize("prefix", ["", "unix"])
def test_children_get_display_and_hostdisplay(session, prefix):
    out = os.path.join(session.home, "env.txt")
    number = session.xserver.display.lstrip(":")
    session.start_wm(args=["-cmd", f"Exec echo \"$DISPLAY|$HOSTDISPLAY\" > {out}"],
                     env={"DISPLAY": f"{prefix}:{number}"})
    display, hostdisplay = read_when_written(out).strip().split("|")
    # The display is reduced to its first screen, and HOSTDISPLAY names the host.
    assert display == f"{prefix}:{number}.0"
    assert hostdisplay == f"{socket.gethostname()}:{number}.0"


def test_exec_runs_the_whole_line_through_the_shell(session):
    out = os.path.join(session.home, "args.txt")
    session.start_wm(args=["-cmd", f"Exec for a in 1 \"2 3\"; do echo \"<$a>\"; done > {out}"])
    wait_for(lambda: os.path.exists(out) and open(out).read() == "<1>\n<2 3>\n",
             what="the shell loop's output")


def test_exec_of_a_missing_program_leaves_ortzen_running(session):
    wm = session.start_wm(args=["-cmd", "Exec /nonexistent/program --flag"])
    session.start_client("xlogo", "-geometry", "+10+10")
    session.find_client("xlogo")
    assert wm.alive()


@pytest.mark.parametrize("setup, env, expect", [
    ("ExecUseSHELL /bin/bash", {}, "bash"),
    ("ExecUseSHELL", {"SHELL": "/bin/bash"}, "bash"),  # no argument: $SHELL
    ("ExecUseSHELL \"\"", {"SHELL": "/bin/sh"}, "sh"),  # an empty token counts as none
    ("ExecUseSHELL bash", {}, "bash"),  # bare names are looked up on PATH
    ("ExecUseSHELL sh", {"SHELL": "/bin/bash"}, "sh"),
    ("ExecUseSHELL", {"SHELL": "bash"}, "bash"),
])
def test_exec_use_shell_chooses_the_shell_of_exec(session, setup, env, expect):
    out = os.path.join(session.home, "shell.txt")
    mod = session.module()
    session.start_wm(env=env)
    mod.command(setup)
    # bash sets BASH_VERSION; dash does not.
    mod.command(f"Exec if [ -n \"$BASH_VERSION\" ]; then echo bash; else echo sh; fi > {out}")
    assert read_when_written(out).strip() == expect


IS_BASH = 'if [ -n "$BASH_VERSION" ]; then echo bash; else echo sh; fi'


def test_a_shell_that_cannot_run_is_reported_once_and_exec_goes_on(session):
    import shutil
    out = os.path.join(session.home, "shell.txt")
    mod = session.module()
    wm = session.start_wm()

    def diags(routine):
        return wm.stderr().count(f"Ortzen: in function {routine}: <<ERROR>> ")

    def shell_of_exec(name):
        mod.command(f"Exec {IS_BASH} > {out}-{name}")
        return read_when_written(f"{out}-{name}").strip()

    mod.command("ExecUseSHELL /bin/bash")
    mod.command("ExecUseSHELL no-such-shell-anywhere")
    wm.expect_diag("ERROR", "exec_setup",
                   r"shell 'no-such-shell-anywhere' not found on PATH or not executable; "
                   r"Exec keeps /bin/bash\n")
    assert shell_of_exec("kept") == "bash"

    # A shell that goes away after it was chosen: Exec says so, once.
    mine = os.path.join(session.home, "my-bash")
    shutil.copy("/bin/bash", mine)
    mod.command(f"ExecUseSHELL {mine}")
    assert shell_of_exec("mine") == "bash"
    os.unlink(mine)
    mod.command("Exec true")
    mod.command("Exec true")
    wm.expect_diag("ERROR", "exec_function", rf"cannot run the shell {mine}: ")
    assert diags("exec_function") == 1
    assert diags("exec_setup") == 1


def test_refresh_makes_every_window_redraw(session):
    from Xlib import X
    mod = session.module()
    session.start_wm()
    conn = session.conn
    w = conn.screen().root.create_window(10, 10, 50, 50, 0, X.CopyFromParent,
                                         event_mask=X.ExposureMask,
                                         override_redirect=True)
    w.map()
    conn.sync()
    # Drain the exposures of the first mapping.
    wait_for(lambda: conn.pending_events() and conn.next_event().type == X.Expose,
             what="first exposure")
    while conn.pending_events():
        conn.next_event()
    mod.command("Refresh")

    def exposed():
        while conn.pending_events():
            if conn.next_event().type == X.Expose:
                return True
        conn.sync()
        return False
    wait_for(exposed, what="an exposure after Refresh")
