"""Menus: records made at start-up, quitting, and (with real pointer and
keyboard input through XTEST) the layout, placement and the menu loop."""

import pytest

from conftest import wait_for


@pytest.mark.parametrize("command", ["Quit", "QuitScreen"])
def test_quit_commands_end_ortzen_with_status_zero(session, command):
    wm = session.start_wm(args=["-cmd", command], ready=False)
    assert wm.wait_exit() == 0
    # The built-in default menu lines ran before the start-up command.
    for keyword in ("AddToMenu", "+", command):
        assert f"command '{keyword}' is not available" not in wm.stderr()
