"""Termination and restart signals that come while a modal loop runs: a
drag, a menu, a window pick, Wait, a complex function's click wait, the
edge resistance. Ortzen must leave the loop and shut down or restart with
no further input, every client back on the root and no grab left behind.
The pointer button stays down throughout, as with `xdotool mousedown`: no
release will ever end the loop."""

import platform
import signal
import threading

import pytest
from Xlib import X, display as xdisplay
from Xlib.ext import xtest

from conftest import (ORTZEN, SLEEP_SYSCALLS, TIMEOUT, hold_until_mapped, in_short_sleep,
                      not_a_command, pointer_held, wait_event, wait_for)
from fake_input import move, press

W = 1024

DRAG = """Style "*" MouseFocus
Mouse 1 T A Move
Mouse 1 F A Resize
"""

CLICKY = """AddToFunc Clicky "I" MarkerWord
+ "C" Nop
Mouse 2 R A Function Clicky
"""

MENUS = """AddToMenu Top "Inner" Popup Inner
+ "Beep" Beep
AddToMenu Inner "Beep" Beep
Mouse 3 R A Popup Top
"""

HELD = """AddToFunc Held "M" MarkerWord
Mouse 2 R A Function Held
"""

# Clients and where their windows sit on the root once Ortzen has let go.
CLIENTS = [("xlogo", "200x150+300+200", (300, 200)),
           ("xclock", "120x120+700+400", (700, 400))]


def geometry(win):
    g = win.get_geometry()
    return g.x, g.y, g.width, g.height


def on_nofocus(conn):
    focus = conn.get_input_focus().focus
    if isinstance(focus, int):
        return False
    return geometry(focus) == (-10, -10, 10, 10)


def press_until_mapped(conn, x, y, button=1, focus_follows=True):
    """Moves to (x, y), waits for the focus to follow if asked, then
    hold_until_mapped."""
    move(conn, x, y)
    if focus_follows:
        wait_for(lambda: not on_nofocus(conn), what="the focus on the window")
    return hold_until_mapped(conn, button)


# How each loop is begun; each returns, once the loop runs, where it left
# the pointer.

def outline_move(ctx):
    frame = ctx["frames"][0]
    fx, fy, fw, _ = geometry(frame)
    press_until_mapped(ctx["conn"], fx + fw // 2, fy + 8)
    return fx + fw // 2, fy + 8


def resize(ctx):
    fx, fy, fw, fh = geometry(ctx["frames"][0])
    press_until_mapped(ctx["conn"], fx + fw - 3, fy + fh - 3)
    return fx + fw - 3, fy + fh - 3


def menu(ctx):
    # The built-in root binding pops up the default menu.
    press_until_mapped(ctx["conn"], 100, 700, focus_follows=False)
    return 100, 700


def submenu(ctx):
    conn = ctx["conn"]
    top = press_until_mapped(conn, 100, 600, button=3, focus_follows=False)
    # Its first item opens the inner menu as soon as the pointer is on it.
    mx, my, _, _ = geometry(top)
    move(conn, mx + 10, my + 4)
    wait_event(conn, lambda e: e.type == X.MapNotify and e.window.id != top.id,
               what="the inner menu")
    return mx + 10, my + 4


def pick(ctx):
    move(ctx["conn"], 100, 700)
    # A module's Raise has no window: the user is to pick one.
    ctx["mod"].send("Raise")
    wait_for(lambda: pointer_held(ctx["conn"]), what="the pick to grab the pointer")
    return 100, 700


def wait_command(ctx):
    move(ctx["conn"], 100, 700)
    ctx["mod"].send("Wait NoSuchWindow")
    # Wait serves the modules meanwhile: this line runs inside it.
    ctx["mod"].command("Nop")
    return 100, 700


def held_press(ctx):
    move(ctx["conn"], 100, 700)
    press(ctx["conn"], 2)
    ctx["wm"].expect_diag("ERROR", "executeModule", not_a_command("MarkerWord"))
    return 100, 700


def edge(ctx):
    move(ctx["conn"], 400, 300)
    move(ctx["conn"], W - 1, 300)
    # Module output waits for the main loop, so the polling itself tells.
    wait_for(lambda: in_short_sleep(ctx["wm"].pid), what="the resistance wait")
    # Paging would warp the pointer away from the edge.
    return W - 1, 300


def free_for_others(display_name):
    """A fresh client gets its replies (the server is not grabbed) and can
    grab the pointer and the keyboard."""
    result = {}

    def probe():
        d = xdisplay.Display(display_name)
        root = d.screen().root
        result["pointer"] = root.grab_pointer(False, 0, X.GrabModeAsync, X.GrabModeAsync,
                                              X.NONE, X.NONE, X.CurrentTime)
        result["keyboard"] = root.grab_keyboard(False, X.GrabModeAsync, X.GrabModeAsync,
                                                X.CurrentTime)
        d.ungrab_pointer(X.CurrentTime)
        d.ungrab_keyboard(X.CurrentTime)
        d.close()

    t = threading.Thread(target=probe, daemon=True)
    t.start()
    t.join(TIMEOUT)
    assert not t.is_alive(), "the server did not answer: still grabbed"
    assert result == {"pointer": X.GrabSuccess, "keyboard": X.GrabSuccess}


def cmdline(pid):
    with open(f"/proc/{pid}/cmdline", "rb") as f:
        return f.read().split(b"\0")[:-1]


@pytest.mark.parametrize("sig, config, begin", [
    (signal.SIGTERM, DRAG + "OpaqueMoveSize 0\n", outline_move),
    (signal.SIGTERM, DRAG + "OpaqueMoveSize 100\n", outline_move),
    (signal.SIGINT, DRAG, resize),
    (signal.SIGTERM, "", menu),
    (signal.SIGTERM, MENUS, submenu),
    (signal.SIGHUP, "", pick),
    (signal.SIGTERM, "", wait_command),
    (signal.SIGTERM, "ClickTime 100000\n" + CLICKY, held_press),
    (signal.SIGQUIT, HELD, held_press),
    pytest.param(signal.SIGTERM, "EdgeResistance 9999 0\n", edge,
                 marks=pytest.mark.skipif(platform.machine() not in SLEEP_SYSCALLS,
                                          reason="syscall numbers unknown")),
    (signal.SIGUSR1, DRAG + "OpaqueMoveSize 0\n", outline_move),
], ids=["outline-move", "opaque-move", "resize", "menu", "submenu", "pick", "wait", "click-wait",
        "buttons-up-wait", "edge-resistance", "restart-in-move"])
def test_a_signal_ends_a_modal_loop_without_further_input(session, sig, config, begin):
    mod = session.module()
    wm = session.start_wm(config=config)
    conn = session.conn
    clients, frames = [], []
    for program, geom, _ in CLIENTS:
        session.start_client(program, "-geometry", geom)
        client = session.find_client(program)
        clients.append(client)
        frames.append(session.wait_framed(client))
    spot = begin({"conn": conn, "mod": mod, "wm": wm, "frames": frames})

    wm.signal(sig)
    if sig == signal.SIGUSR1:
        # The same process comes back as a new image and takes the windows
        # again; nothing of the old loop is left to hold them.
        wait_for(lambda: cmdline(wm.pid) == [ORTZEN.encode(), b"-s"],
                 what="re-executed command line")
        # A new instance waits for the buttons to go up before its
        # configuration goes on.
        xtest.fake_input(conn, X.ButtonRelease, 1)
        conn.sync()
        for client in clients:
            session.wait_framed(client)
    else:
        assert wm.wait_exit() == 0
        root = conn.screen().root
        for client, (_, _, place) in zip(clients, CLIENTS):
            assert client.query_tree().parent.id == root.id
            assert client.get_attributes().map_state == X.IsViewable
            assert geometry(client)[:2] == place
        # Nothing paged or steered the pointer after the signal.
        pointer = root.query_pointer()
        assert (pointer.root_x, pointer.root_y) == spot
    free_for_others(session.xserver.display)
