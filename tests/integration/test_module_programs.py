"""What both bundled modules, OrtzenPager and OrtzenTasks, must do as
programs: wait without polling, and end cleanly, with a message, when
Ortzen quits or restarts."""

import signal

import pytest

from bundled_modules import (PAGER, STYLES, TASKS, find_by_class, pid_of, wait_gone,
                             wait_sleeping_in_select)
from capture_helpers import Client

MODULES = [(PAGER, "OrtzenPager"), (TASKS, "OrtzenTasks")]


def start(session, program):
    mod = session.module()
    wm = session.start_wm(config=STYLES + f"Module {program}\n")
    return mod, wm


@pytest.mark.parametrize("program,name", MODULES)
def test_waits_in_select_when_nothing_happens(session, program, name):
    mod, _ = start(session, program)
    win = find_by_class(session, name)
    pid = pid_of(session, win)
    wait_sleeping_in_select(pid)
    # And again after some work.
    client = Client(session, x=50, y=50, name="busy")
    session.wait_framed(client.win)
    mod.command("GotoPage 1 1")
    mod.command("Iconify", window=client.win.id)
    wait_sleeping_in_select(pid)


@pytest.mark.parametrize("how", ["Quit", "Restart"])
@pytest.mark.parametrize("program,name", MODULES)
def test_ends_with_ortzen(session, program, name, how):
    mod, wm = start(session, program)
    pid = pid_of(session, find_by_class(session, name))
    if how == "Quit":
        mod.send("Quit")
        assert wm.wait_exit() == 0
    else:
        wm.signal(signal.SIGUSR1)
    wait_gone(pid)
    assert f"{name}: Ortzen closed the channel; exiting" in wm.stderr()
    if how == "Restart":
        # The restarted Ortzen starts a new one.
        session.attach_module(session.probe_program("probe1"))
        again = find_by_class(session, name)
        assert pid_of(session, again) != pid
