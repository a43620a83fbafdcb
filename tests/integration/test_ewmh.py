"""The Extended Window Manager Hints as today's tools see them: wmctrl,
xdotool, tint2 and xterm from Debian, python-xlib clients with exact hints
and messages, and hand-overs to and from openbox and icewm. The screen is
1024x768."""

import os
import shutil
import subprocess

import pytest
from Xlib import X, Xatom, Xutil, display as xdisplay, error as xerror
from Xlib.protocol import event as xevent

from capture_helpers import Client, geometry
from conftest import P, TIMEOUT, wait_for
from fake_input import click, move, press, release

W, H = 1024, 768
STICKY = 0xFFFFFFFF
SKIPS_WINDOW_LIST = 0x8


def atom(conn, name):
    return conn.intern_atom(name)


def prop(conn, window, name, ptype=X.AnyPropertyType):
    """The values of a property, or None when it is absent."""
    try:
        p = window.get_full_property(atom(conn, name), ptype)
    except xerror.XError:
        return None
    return None if p is None else list(p.value)


def root_prop(session, name):
    return prop(session.conn, session.conn.screen().root, name)


def atom_names(conn, values):
    return {conn.get_atom_name(a) for a in values or []}


def send_message(session, window, name, data, fmt=32):
    """A client message to the root about `window`, as pagers send them."""
    conn = session.conn
    data = list(data) + [0] * (5 - len(data))
    ev = xevent.ClientMessage(window=window, client_type=atom(conn, name),
                              data=(fmt, [v & 0xffffffff for v in data] if fmt == 32
                                    else bytes(20)))
    conn.screen().root.send_event(ev, event_mask=X.SubstructureRedirectMask |
                                  X.SubstructureNotifyMask)
    conn.flush()


def tool(session, *argv, check=True):
    """Runs a Debian tool on the test display; its standard output."""
    env = dict(os.environ, DISPLAY=session.xserver.display)
    r = subprocess.run(argv, env=env, capture_output=True, text=True, timeout=TIMEOUT)
    if check:
        assert r.returncode == 0, (argv, r.stdout, r.stderr)
    return r.stdout


def client_root_geometry(session, win):
    g = win.get_geometry()
    t = win.translate_coords(session.conn.screen().root, 0, 0)
    return (-t.x, -t.y, g.width, g.height)


def framed_client(session, **kw):
    c = Client(session, **kw)
    frame = session.wait_framed(c.win)
    return c, frame


def wait_prop(session, window, name, expected, what=None):
    return wait_for(lambda: prop(session.conn, window, name) == expected,
                    what=what or f"{name} == {expected}")


def wait_root(session, name, predicate, what=None):
    return wait_for(lambda: predicate(root_prop(session, name)), what=what or name)


def state_names(session, win):
    return atom_names(session.conn, prop(session.conn, win, "_NET_WM_STATE"))


def managed_clients(session):
    """The client windows Ortzen frames, from the server's tree, in stacking
    order (bottom first)."""
    out = []
    for f in session.top_level_windows():
        try:
            for inner in f.query_tree().children:
                for c in inner.query_tree().children:
                    if c.get_wm_state() is not None:
                        out.append(c.id)
        except xerror.XError:
            continue
    return out


# ---------------------------------------------------------------- root properties

def test_root_announces_the_manager_and_what_it_supports(session):
    wm = session.start_wm()
    conn = session.conn
    root = conn.screen().root
    check = root_prop(session, "_NET_SUPPORTING_WM_CHECK")
    assert check and len(check) == 1
    child = conn.create_resource_object("window", check[0])
    assert prop(conn, child, "_NET_SUPPORTING_WM_CHECK") == check
    assert bytes(prop(conn, child, "_NET_WM_NAME")) == b"Ortzen"
    assert prop(conn, child, "_NET_WM_PID") == [wm.pid]
    supported = atom_names(conn, root_prop(session, "_NET_SUPPORTED"))
    for name in ("_NET_CLIENT_LIST", "_NET_CLIENT_LIST_STACKING", "_NET_ACTIVE_WINDOW",
                 "_NET_WM_STATE_FULLSCREEN", "_NET_WM_STRUT_PARTIAL", "_NET_WORKAREA",
                 "_NET_WM_MOVERESIZE", "_NET_FRAME_EXTENTS", "_NET_WM_WINDOW_TYPE_DOCK",
                 "_NET_WM_NAME", "_NET_WM_ICON_NAME", "_NET_WM_PING", "_NET_WM_ICON"):
        assert name in supported
    # Used but not a hint a client asks Ortzen for.
    assert "_NET_WM_PID" not in supported
    # The ICCCM selection belongs to the check window.
    assert conn.get_selection_owner(atom(conn, "WM_S0")).id == check[0]
    assert tool(session, "wmctrl", "-m").splitlines()[0] == "Name: Ortzen"
    assert root_prop(session, "_NET_NUMBER_OF_DESKTOPS") == [4]
    assert root_prop(session, "_NET_DESKTOP_GEOMETRY") == [3 * W, 3 * H]
    assert root_prop(session, "_NET_WORKAREA") == [0, 0, W, H] * 4


def test_wmctrl_lists_every_window_with_its_desk(session):
    mod = session.module()
    session.start_wm(config='Style "*" SmartPlacement\n')
    a, _ = framed_client(session, name="on-zero")
    b, _ = framed_client(session, name="on-five")
    c, _ = framed_client(session, name="pinned")
    mod.command("WindowsDesk 5", window=b.win.id)
    mod.command("Stick", window=c.win.id)

    def listing():
        rows = {}
        for line in tool(session, "wmctrl", "-l").splitlines():
            wid, desk, _host, title = line.split(None, 3)
            rows[title] = (int(wid, 16), int(desk))
        return rows

    wait_for(lambda: listing() == {"on-zero": (a.win.id, 0), "on-five": (b.win.id, 5),
                                   "pinned": (c.win.id, -1)}, what="wmctrl -l")
    # One past the highest desk in use.
    wait_root(session, "_NET_NUMBER_OF_DESKTOPS", lambda v: v == [6])
    assert prop(session.conn, c.win, "_NET_WM_DESKTOP") == [STICKY]
    assert root_prop(session, "_NET_CLIENT_LIST") == [a.win.id, b.win.id, c.win.id]


def test_wmctrl_desk_switch_sends_the_packets_of_the_desk_command(session):
    mod = session.module()
    session.start_wm()
    c, _ = framed_client(session)

    def switch(do, leaves_client=True):
        since = len(mod.packets())
        do()
        mod.wait_packet(P.DeskChanged, since=since)
        # Leaving the client's desk takes the focus from it, coming back
        # gives it back: the server's FocusIn comes when it comes.
        focused = 0 if leaves_client else c.win.id
        mod.wait_packet(P.FocusChanged, lambda p: p.body[0] == focused, since=since)
        mod.command("Nop")
        return [(p.type, p.body) for p in mod.packets()[since:]
                if p.type not in (P.CommandDone,)]

    # The capture's packets, the client's focus among them, are in before
    # the first switch.
    mod.wait_packet(P.FocusChanged, lambda p: p.body[0] == c.win.id)
    mod.command("Nop")
    by_command = switch(lambda: mod.send("Desk 0 2"))
    wait_root(session, "_NET_CURRENT_DESKTOP", lambda v: v == [2])
    switch(lambda: mod.send("Desk 0 0"), leaves_client=False)
    wait_root(session, "_NET_CURRENT_DESKTOP", lambda v: v == [0])
    by_wmctrl = switch(lambda: tool(session, "wmctrl", "-s", "2"))
    assert by_wmctrl == by_command
    wait_root(session, "_NET_CURRENT_DESKTOP", lambda v: v == [2])


def test_viewport_message_moves_to_the_page(session):
    mod = session.module()
    session.start_wm()
    send_message(session, session.conn.screen().root, "_NET_DESKTOP_VIEWPORT", [W, 2 * H])
    mod.wait_packet(P.PageChanged, lambda p: p.signed[:2] == [W, 2 * H])
    wait_root(session, "_NET_DESKTOP_VIEWPORT", lambda v: v[:2] == [W, 2 * H])


# ---------------------------------------------------------------- focus and state

def test_active_window_follows_the_focus_and_xdotool_sees_it(session):
    session.start_wm()
    a, _ = framed_client(session, name="first", x=50)
    b, _ = framed_client(session, name="second", x=400)
    wait_root(session, "_NET_ACTIVE_WINDOW", lambda v: v == [b.win.id])
    assert int(tool(session, "xdotool", "getactivewindow")) == b.win.id
    # A pager's request: the focus and the property follow.
    send_message(session, a.win, "_NET_ACTIVE_WINDOW", [2, X.CurrentTime, 0])
    wait_root(session, "_NET_ACTIVE_WINDOW", lambda v: v == [a.win.id])
    assert session.conn.get_input_focus().focus.id == a.win.id


def test_activating_an_iconified_window_on_another_desk_brings_it_back(session):
    mod = session.module()
    session.start_wm()
    c, frame = framed_client(session, name="away")
    mod.command("WindowsDesk 3", window=c.win.id)
    mod.command("Iconify 1", window=c.win.id)
    wait_for(lambda: "_NET_WM_STATE_HIDDEN" in state_names(session, c.win), what="hidden")
    send_message(session, c.win, "_NET_ACTIVE_WINDOW", [2, X.CurrentTime, 0])
    wait_root(session, "_NET_CURRENT_DESKTOP", lambda v: v == [3])
    wait_root(session, "_NET_ACTIVE_WINDOW", lambda v: v == [c.win.id])
    wait_for(lambda: frame.get_attributes().map_state == X.IsViewable, what="mapped again")
    assert "_NET_WM_STATE_HIDDEN" not in state_names(session, c.win)


def test_fullscreen_by_wmctrl_covers_the_screen_and_gives_back_the_exact_frame(session):
    session.start_wm()
    c, frame = framed_client(session, x=130, y=90, width=300, height=200)
    wait_root(session, "_NET_ACTIVE_WINDOW", lambda v: v == [c.win.id])
    before = geometry(frame)
    extents = prop(session.conn, c.win, "_NET_FRAME_EXTENTS")
    assert extents and extents[2] > extents[3] > 0  # a title above, a border below
    tool(session, "wmctrl", "-r", ":ACTIVE:", "-b", "add,fullscreen")
    wait_for(lambda: client_root_geometry(session, c.win) == (0, 0, W, H), what="full screen")
    # The state is written when Ortzen next waits, after the frame has moved.
    wait_for(lambda: "_NET_WM_STATE_FULLSCREEN" in state_names(session, c.win), what="state")
    wait_prop(session, c.win, "_NET_FRAME_EXTENTS", [0, 0, 0, 0])
    # On top of a window raised later while it keeps the focus.
    tool(session, "wmctrl", "-r", ":ACTIVE:", "-b", "remove,fullscreen")
    wait_for(lambda: geometry(frame) == before, what="frame given back")
    wait_for(lambda: "_NET_WM_STATE_FULLSCREEN" not in state_names(session, c.win),
             what="state without full screen")
    wait_prop(session, c.win, "_NET_FRAME_EXTENTS", extents)


def test_xterm_started_full_screen_fills_the_screen(session):
    # xterm asks for full screen once mapped, without a position hint.
    session.start_wm(config='Style "*" SmartPlacement\n')
    session.start_client("xterm", "-fullscreen", "-geometry", "40x10+20+20")
    win = session.find_client("xterm")
    session.wait_framed(win)
    wait_for(lambda: client_root_geometry(session, win) == (0, 0, W, H), what="xterm full screen")


STATE_CASES = [
    # (states, action, expected state names, flags bit that must follow)
    (["_NET_WM_STATE_MAXIMIZED_HORZ"], 1, {"_NET_WM_STATE_MAXIMIZED_HORZ"}, None),
    (["_NET_WM_STATE_MAXIMIZED_VERT", "_NET_WM_STATE_MAXIMIZED_HORZ"], 2,
     {"_NET_WM_STATE_MAXIMIZED_VERT", "_NET_WM_STATE_MAXIMIZED_HORZ"}, None),
    (["_NET_WM_STATE_STICKY"], 1, {"_NET_WM_STATE_STICKY"}, 0x4),
    (["_NET_WM_STATE_ABOVE"], 2, {"_NET_WM_STATE_ABOVE"}, 0x2),
    (["_NET_WM_STATE_SKIP_TASKBAR"], 1, {"_NET_WM_STATE_SKIP_TASKBAR"}, SKIPS_WINDOW_LIST),
    (["_NET_WM_STATE_HIDDEN"], 1, {"_NET_WM_STATE_HIDDEN"}, 0x10000),
    (["_NET_WM_STATE_DEMANDS_ATTENTION", "_NET_WM_STATE_SKIP_PAGER"], 1,
     {"_NET_WM_STATE_DEMANDS_ATTENTION", "_NET_WM_STATE_SKIP_PAGER"}, None),
]


@pytest.mark.parametrize("states,action,expected,flag", STATE_CASES)
def test_state_messages_add_toggle_and_remove(session, states, action, expected, flag):
    mod = session.module()
    session.start_wm()
    c, frame = framed_client(session, x=200, y=150)
    before = geometry(frame)
    atoms = [atom(session.conn, s) for s in states]

    def flags():
        p = mod.listed(c.win.id)
        return p.body[8] if p else None

    send_message(session, c.win, "_NET_WM_STATE", [action, *atoms, 1])
    wait_for(lambda: state_names(session, c.win) == expected, what=f"{expected} set")
    if flag:
        assert flags() & flag
    if "_NET_WM_STATE_MAXIMIZED_HORZ" in expected:
        g = geometry(frame)
        assert (g[0], g[2]) == (0, W)
        assert g[3] == (H if "_NET_WM_STATE_MAXIMIZED_VERT" in expected else before[3])
    # Toggling a second time, or removing, takes them all away again.
    send_message(session, c.win, "_NET_WM_STATE", [0 if action == 1 else 2, *atoms, 1])
    wait_for(lambda: not state_names(session, c.win), what=f"{expected} cleared")
    if flag:
        assert not flags() & flag
    if flag != 0x10000:
        wait_for(lambda: geometry(frame) == before, what="same frame again")


def test_desktop_message_moves_the_window_and_sticks_it(session):
    session.start_wm()
    c, frame = framed_client(session)
    send_message(session, c.win, "_NET_WM_DESKTOP", [2, 1])
    wait_prop(session, c.win, "_NET_WM_DESKTOP", [2])
    wait_for(lambda: frame.get_attributes().map_state == X.IsUnmapped, what="unmapped")
    send_message(session, c.win, "_NET_WM_DESKTOP", [STICKY, 1])
    wait_prop(session, c.win, "_NET_WM_DESKTOP", [STICKY])
    assert "_NET_WM_STATE_STICKY" in state_names(session, c.win)


# ---------------------------------------------------------------- messages on geometry

def test_moveresize_window_and_restack_messages(session):
    session.start_wm()
    a, fa = framed_client(session, name="below", x=100, y=100)
    b, fb = framed_client(session, name="above", x=150, y=150)
    ext = prop(session.conn, a.win, "_NET_FRAME_EXTENTS")
    # Static gravity: the client itself goes to (300, 200).
    flags = X.StaticGravity | (0xf << 8) | (2 << 12)
    send_message(session, a.win, "_NET_MOVERESIZE_WINDOW", [flags, 300, 200, 250, 150])
    wait_for(lambda: client_root_geometry(session, a.win) == (300, 200, 250, 150),
             what="moved and resized")
    assert geometry(fa) == (300 - ext[0], 200 - ext[2], 250 + ext[0] + ext[1],
                            150 + ext[2] + ext[3])
    # Restack a above b.
    send_message(session, a.win, "_NET_RESTACK_WINDOW", [2, b.win.id, X.Above])
    wait_root(session, "_NET_CLIENT_LIST_STACKING", lambda v: v == [b.win.id, a.win.id])


def test_close_message_asks_the_client_to_delete(session):
    session.start_wm()
    delete = atom(session.conn, "WM_DELETE_WINDOW")
    c, _ = framed_client(session, props={"WM_PROTOCOLS": ("ATOM", 32, [delete])})
    send_message(session, c.win, "_NET_CLOSE_WINDOW", [X.CurrentTime, 2])

    def asked():
        while c.d.pending_events():
            e = c.d.next_event()
            if e.type == X.ClientMessage and e.data[1][0] == delete:
                return True
        return False

    wait_for(asked, what="WM_DELETE_WINDOW")


def test_frame_extents_are_answered_before_the_window_is_mapped(session):
    session.start_wm()
    c = Client(session, map=False)
    send_message(session, c.win, "_NET_REQUEST_FRAME_EXTENTS", [])
    asked = wait_for(lambda: prop(session.conn, c.win, "_NET_FRAME_EXTENTS"), what="extents")
    c.win.map()
    c.d.flush()
    session.wait_framed(c.win)
    wait_prop(session, c.win, "_NET_FRAME_EXTENTS", asked)
    dock = Client(session, map=False, props={
        "_NET_WM_WINDOW_TYPE": ("ATOM", 32, [atom(session.conn, "_NET_WM_WINDOW_TYPE_DOCK")])})
    send_message(session, dock.win, "_NET_REQUEST_FRAME_EXTENTS", [])
    wait_prop(session, dock.win, "_NET_FRAME_EXTENTS", [0, 0, 0, 0])


def client_started_move(session):
    """A client that, as a header bar does on a press held through XTEST,
    lets its implicit grab go and asks Ortzen for a move; returns once the
    frame follows the pointer: (client, frame, client area origin, frame
    geometry before the move)."""
    session.start_wm()
    c, frame = framed_client(session, x=200, y=200, width=120, height=90)
    c.win.change_attributes(event_mask=X.ButtonPressMask | X.ButtonReleaseMask)
    c.d.flush()
    wait_root(session, "_NET_ACTIVE_WINDOW", lambda v: v == [c.win.id])
    x0, y0, _, _ = client_root_geometry(session, c.win)
    start = geometry(frame)
    conn = session.conn
    move(conn, x0 + 50, y0 + 40)
    press(conn)
    wait_for(lambda: c.d.pending_events() and c.d.next_event().type == X.ButtonPress,
             what="client saw the press")
    c.d.ungrab_pointer(X.CurrentTime)
    c.d.sync()
    send_message(session, c.win, "_NET_WM_MOVERESIZE", [x0 + 50, y0 + 40, 8, 1, 1])
    # Until the drag has begun the motion goes nowhere; the pointer goes back
    # and forth between two spots until the frame follows it.
    steps = iter(range(10 ** 6))

    def follows():
        odd = next(steps) % 2
        move(conn, x0 + 150 + odd, y0 + 90 + odd)
        return geometry(frame)[:2] == (start[0] + 100 + odd, start[1] + 50 + odd) and odd

    wait_for(follows, what="frame moving with the pointer")
    return c, frame, (x0, y0), start


def test_client_side_move_follows_the_held_button(session):
    c, frame, (x0, y0), _ = client_started_move(session)
    conn = session.conn
    release(conn)
    mod_free = conn.screen().root.grab_pointer(False, 0, X.GrabModeAsync, X.GrabModeAsync,
                                               X.NONE, X.NONE, X.CurrentTime)
    wait_for(lambda: conn.screen().root.grab_pointer(
        False, 0, X.GrabModeAsync, X.GrabModeAsync, X.NONE, X.NONE, X.CurrentTime)
        == X.GrabSuccess, what="the drag to end")
    conn.ungrab_pointer(X.CurrentTime)
    conn.sync()
    del mod_free
    moved = geometry(frame)
    move(conn, x0 + 400, y0 + 300)
    session.sync()
    assert geometry(frame) == moved


def test_client_cancels_the_move_it_asked_for(session):
    # A header bar that sees the drag is not wanted cancels it: the move
    # ends at once, with the button still held and the frame where it is.
    c, frame, (x0, y0), _ = client_started_move(session)
    conn = session.conn
    root = conn.screen().root
    send_message(session, c.win, "_NET_WM_MOVERESIZE", [0, 0, 11, 1, 1])
    wait_for(lambda: root.grab_pointer(False, 0, X.GrabModeAsync, X.GrabModeAsync, X.NONE,
                                       X.NONE, X.CurrentTime) == X.GrabSuccess,
             what="the drag to end with the button held")
    conn.ungrab_pointer(X.CurrentTime)
    conn.sync()
    stayed = geometry(frame)
    move(conn, x0 + 300, y0 + 200)
    release(conn)
    session.sync()
    assert geometry(frame) == stayed


# ---------------------------------------------------------------- types and struts

def dock(session, strut_bottom=30):
    a = atom(session.conn, "_NET_WM_WINDOW_TYPE_DOCK")
    return Client(session, name="dock", x=0, y=H - strut_bottom, width=W, height=strut_bottom,
                  props={"_NET_WM_WINDOW_TYPE": ("ATOM", 32, [a]),
                         "_NET_WM_STRUT_PARTIAL": ("CARDINAL", 32,
                                                   [0, 0, 0, strut_bottom] + [0] * 6
                                                   + [0, W - 1])})


def test_dock_has_no_frame_stays_out_of_the_list_and_maximize_keeps_clear(session):
    mod = session.module()
    session.start_wm()
    d = dock(session)
    frame = session.wait_framed(d.win)
    assert geometry(frame) == (0, H - 30, W, 30)
    assert prop(session.conn, d.win, "_NET_FRAME_EXTENTS") == [0, 0, 0, 0]
    wait_root(session, "_NET_WORKAREA", lambda v: v == [0, 0, W, H - 30] * 4)
    assert prop(session.conn, d.win, "_NET_WM_DESKTOP") == [STICKY]
    assert "_NET_WM_STATE_SKIP_TASKBAR" in state_names(session, d.win)
    c, cframe = framed_client(session, name="big")
    mod.command("Maximize", window=c.win.id)
    g = geometry(cframe)
    assert (g[0], g[1], g[2], g[1] + g[3]) == (0, 0, W, H - 30)
    # A click on the dock leaves the focus where it was.
    wait_root(session, "_NET_ACTIVE_WINDOW", lambda v: v == [c.win.id])
    click(session.conn, 500, H - 10)
    mod.command("Nop")
    assert root_prop(session, "_NET_ACTIVE_WINDOW") == [c.win.id]
    # Gone, the dock gives its strip back.
    d.win.destroy()
    d.d.flush()
    wait_root(session, "_NET_WORKAREA", lambda v: v == [0, 0, W, H] * 4)


@pytest.mark.parametrize("placement", ["SmartPlacement", "SmartPlacement, RandomPlacement",
                                       "RandomPlacement"])
def test_placement_keeps_out_of_a_top_panel(session, placement):
    session.start_wm(config=f'Style "*" {placement}\n')
    a = atom(session.conn, "_NET_WM_WINDOW_TYPE_DOCK")
    panel = Client(session, name="panel", x=0, y=0, width=W, height=40, props={
        "_NET_WM_WINDOW_TYPE": ("ATOM", 32, [a]),
        "_NET_WM_STRUT": ("CARDINAL", 32, [0, 0, 40, 0])})
    session.wait_framed(panel.win)
    wait_root(session, "_NET_WORKAREA", lambda v: v == [0, 40, W, H - 40] * 4)
    for i in range(3):
        c = Client(session, name=f"placed{i}", position=0, width=300, height=200)
        frame = session.wait_framed(c.win)
        x, y, w, h = geometry(frame)
        assert y >= 40 and y + h <= H, (placement, i, (x, y, w, h))


def test_window_list_leaves_the_dock_out(session):
    mod = session.module()
    session.start_wm()
    d = dock(session)
    session.wait_framed(d.win)
    c, _ = framed_client(session, name="listed")
    for p in mod.command("Send_WindowList"):
        if p.type == P.WindowConfigured and p.body[0] == d.win.id:
            assert p.body[8] & SKIPS_WINDOW_LIST
        if p.type == P.WindowConfigured and p.body[0] == c.win.id:
            assert not p.body[8] & SKIPS_WINDOW_LIST


def test_desktop_window_stays_lowest_without_a_frame(session):
    mod = session.module()
    session.start_wm()
    c, _ = framed_client(session, name="normal")
    desk = Client(session, name="desktop", x=0, y=0, width=W, height=H, props={
        "_NET_WM_WINDOW_TYPE": ("ATOM", 32, [atom(session.conn, "_NET_WM_WINDOW_TYPE_DESKTOP")])})
    frame = session.wait_framed(desk.win)
    assert geometry(frame) == (0, 0, W, H)
    wait_root(session, "_NET_CLIENT_LIST_STACKING", lambda v: v == [desk.win.id, c.win.id])
    mod.command("Raise", window=desk.win.id)
    wait_root(session, "_NET_CLIENT_LIST_STACKING", lambda v: v == [desk.win.id, c.win.id])
    assert managed_clients(session) == [desk.win.id, c.win.id]


# ---------------------------------------------------------------- tint2

TINT2RC = """panel_items = T
panel_size = 100% 30
panel_position = bottom center horizontal
strut_policy = follow_size
taskbar_mode = multi_desktop
taskbar_hide_if_empty = 0
taskbar_name = 0
task_maximum_size = 60 26
task_text = 1
task_icon = 0
mouse_left = toggle_iconify
"""


def start_tint2(session):
    rc = os.path.join(session.home, "tint2rc")
    with open(rc, "w") as f:
        f.write(TINT2RC)
    session.start_client("tint2", "-c", rc)
    panel = session.find_client("tint2")
    session.wait_framed(panel)
    wait_root(session, "_NET_WORKAREA", lambda v: v and v[:4] == [0, 0, W, H - 30],
              what="tint2's strut")
    return panel


def test_tint2_shows_one_task_per_window_and_switches_desks(session):
    session.start_wm(config='Style "*" SmartPlacement\n')
    wins = [framed_client(session, name=f"task{i}")[0] for i in range(3)]
    start_tint2(session)
    conn = session.conn
    # Four desks share the panel; desk 0's tasks are 60 pixels wide. A click
    # on each task activates its window; past the last one there is none.
    for i in (0, 1, 2, 0):
        if root_prop(session, "_NET_ACTIVE_WINDOW") == [wins[i].win.id]:
            continue
        click(conn, 30 + 60 * i, H - 15)
        wait_root(session, "_NET_ACTIVE_WINDOW", lambda v: v == [wins[i].win.id],
                  what=f"task {i} activated")
    # Desk 2's part of the panel.
    click(conn, 2 * W // 4 + 60, H - 15)
    wait_root(session, "_NET_CURRENT_DESKTOP", lambda v: v == [2], what="desk 2 by tint2")
    click(conn, 200, H - 15)
    wait_root(session, "_NET_CURRENT_DESKTOP", lambda v: v == [0], what="desk 0 by tint2")


# ---------------------------------------------------------------- lists under load

def test_both_lists_match_the_tree_across_bursts(session):
    session.start_wm()
    d = xdisplay.Display(session.xserver.display)
    root = d.screen().root
    alive = []

    def burst(n):
        for i in range(n):
            w = root.create_window(10 + i % 500, 10 + i % 300, 60, 40, 0, X.CopyFromParent,
                                   X.InputOutput, X.CopyFromParent)
            w.set_wm_normal_hints(flags=Xutil.PPosition)
            w.map()
            alive.append(w)
        d.flush()

    def check():
        tree = managed_clients(session)
        if sorted(tree) != sorted(w.id for w in alive):
            return False
        listed = root_prop(session, "_NET_CLIENT_LIST") or []
        stacking = root_prop(session, "_NET_CLIENT_LIST_STACKING") or []
        return sorted(listed) == sorted(tree) and stacking == tree

    burst(500)
    wait_for(check, timeout=TIMEOUT * 3, what="lists after 500 maps")
    assert root_prop(session, "_NET_CLIENT_LIST") == [w.id for w in alive]
    for w in alive[::2]:
        w.destroy()
    alive = alive[1::2]
    burst(250)
    d.flush()
    wait_for(check, timeout=TIMEOUT * 3, what="lists after destroying half and mapping more")
    for w in alive:
        w.destroy()
    alive = []
    d.flush()
    wait_for(check, timeout=TIMEOUT * 3, what="empty lists")
    d.close()


# ---------------------------------------------------------------- hand-overs

def other_wm_running(session, name):
    check = root_prop(session, "_NET_SUPPORTING_WM_CHECK")
    if not check:
        return False
    child = session.conn.create_resource_object("window", check[0])
    try:
        got = prop(session.conn, child, "_NET_WM_NAME")
    except xerror.XError:
        return False
    return got is not None and bytes(got).lower().startswith(name.encode())


PEERS = {
    "openbox": (["openbox", "--config-file", "/dev/null"], ["openbox", "--replace"]),
    "icewm": (["icewm"], ["icewm", "--replace"]),
}


@pytest.mark.parametrize("peer", sorted(PEERS))
def test_replace_takes_over_from_a_peer_and_the_peer_back(session, peer):
    start, take_back = PEERS[peer]
    if not shutil.which(start[0]):
        pytest.skip(f"{start[0]} is not installed")
    env = dict(os.environ, DISPLAY=session.xserver.display, HOME=session.home)
    first = subprocess.Popen(start, env=env, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    session.clients.append(first)
    wait_for(lambda: other_wm_running(session, peer), what=f"{peer} running")
    c = Client(session, name="survivor", x=120, y=100)
    wait_for(lambda: session.frame_of(c.win).id != c.win.id, what=f"framed by {peer}")

    wm = session.start_wm(args=["-replace"])
    assert first.wait(TIMEOUT) is not None
    assert tool(session, "wmctrl", "-m").splitlines()[0] == "Name: Ortzen"
    frame = session.wait_framed(c.win)
    wait_root(session, "_NET_CLIENT_LIST", lambda v: v == [c.win.id])
    assert frame.get_attributes().map_state == X.IsViewable

    second = subprocess.Popen(take_back, env=env, stdout=subprocess.DEVNULL,
                              stderr=subprocess.DEVNULL)
    session.clients.append(second)
    assert wm.wait_exit() == 0
    wait_for(lambda: other_wm_running(session, peer), what=f"{peer} back")
    wait_for(lambda: c.win.get_attributes().map_state == X.IsViewable and
             session.frame_of(c.win).id != frame.id, what=f"reframed by {peer}")


def test_losing_the_selection_shuts_down_and_releases_every_window(session):
    wm = session.start_wm()
    c, frame = framed_client(session, x=140, y=110)
    thief = xdisplay.Display(session.xserver.display)
    w = thief.screen().root.create_window(0, 0, 1, 1, 0, X.CopyFromParent)
    w.set_selection_owner(thief.intern_atom("WM_S0"), X.CurrentTime)
    thief.sync()
    assert wm.wait_exit() == 0
    assert c.win.query_tree().parent.id == session.conn.screen().root.id
    thief.close()


def test_manager_message_is_sent_at_start_up(session):
    watcher = xdisplay.Display(session.xserver.display)
    watcher.screen().root.change_attributes(event_mask=X.StructureNotifyMask)
    watcher.sync()
    session.start_wm()
    manager = watcher.intern_atom("MANAGER")

    def announced():
        while watcher.pending_events():
            e = watcher.next_event()
            if e.type == X.ClientMessage and e.client_type == manager:
                return e
        return None

    e = wait_for(announced, what="MANAGER message")
    assert e.data[1][1] == watcher.intern_atom("WM_S0")
    assert e.data[1][0] != X.CurrentTime
    watcher.close()


# ---------------------------------------------------------------- hostile input

HOSTILE_PROPS = [
    ("_NET_WM_STRUT", "CARDINAL", 32, [100000, 0xFFFFFFFF, 50000, 0x80000000]),
    ("_NET_WM_STRUT_PARTIAL", "CARDINAL", 32, [0xFFFFFF00] * 12),
    ("_NET_WM_STRUT", "STRING", 8, list(b"not a strut")),
    ("_NET_WM_STRUT", "CARDINAL", 32, [5, 5]),
    ("_NET_WM_STRUT", "CARDINAL", 16, [400, 400, 400, 400]),
    ("_NET_WM_STATE", "ATOM", 32, [0xdeadbeef, 0, 1, 2] * 200),
    ("_NET_WM_STATE", "CARDINAL", 32, [1, 2, 3]),
    ("_NET_WM_WINDOW_TYPE", "ATOM", 32, [0xfffffff0] * 40),
    ("_NET_WM_DESKTOP", "CARDINAL", 32, [0x7fffffff]),
    ("_NET_WM_DESKTOP", "CARDINAL", 32, [0xfffffffe]),
    ("_NET_WM_DESKTOP", "STRING", 8, list(b"3")),
]


@pytest.mark.parametrize("name,ptype,fmt,data", HOSTILE_PROPS)
def test_hostile_properties_leave_geometry_sane(session, name, ptype, fmt, data):
    mod = session.module()
    wm = session.start_wm()
    c = Client(session, props={name: (ptype, fmt, data)})
    frame = session.wait_framed(c.win)
    # Later changes too.
    c.set_prop(name, ptype, fmt, data)
    mod.command("Nop")
    assert wm.alive()
    x, y, w, h = geometry(frame)
    assert -W <= x <= 2 * W and -H <= y <= 2 * H and 0 < w <= 2 * W and 0 < h <= 2 * H
    area = root_prop(session, "_NET_WORKAREA")
    assert area[2] >= W // 2 and area[3] >= H // 2
    assert 4 <= root_prop(session, "_NET_NUMBER_OF_DESKTOPS")[0] <= 1024


HOSTILE_MESSAGES = [
    ("_NET_WM_STATE", [7, "_NET_WM_STATE_FULLSCREEN", 0]),
    ("_NET_WM_STATE", [1, 0xdeadbeef, 0x12345]),
    ("_NET_WM_DESKTOP", [0x7fffffff]),
    ("_NET_CURRENT_DESKTOP", [0xfffffff0]),
    ("_NET_DESKTOP_VIEWPORT", [0x7fffffff, 0x80000000]),
    ("_NET_MOVERESIZE_WINDOW", [0xf0f | (0xf << 8), 0x7fffffff, 0x80000000, 0xffffffff, 0]),
    ("_NET_WM_MOVERESIZE", [0, 0, 99, 7, 0]),
    ("_NET_RESTACK_WINDOW", [2, 0x1234567, 77]),
    ("_NET_ACTIVE_WINDOW", [2, 0, 0], "unknown"),
    ("_NET_CLOSE_WINDOW", [0, 2], "unknown"),
    ("_NET_REQUEST_FRAME_EXTENTS", [], "unknown"),
    ("_NET_WM_STATE", [1, "_NET_WM_STATE_FULLSCREEN", 0], "destroyed"),
]


@pytest.mark.parametrize("case", HOSTILE_MESSAGES, ids=lambda c: c[0] + "-" + "-".join(
    str(v) for v in c[1:]))
def test_hostile_messages_leave_ortzen_running(session, case):
    name, data, *target = case
    mod = session.module()
    wm = session.start_wm()
    c, frame = framed_client(session)
    gone = Client(session, map=False)
    gone_id = gone.win.id
    gone.win.destroy()
    gone.d.flush()
    words = [atom(session.conn, v) if isinstance(v, str) else v for v in data]
    window = {"unknown": 0x7ffff00, "destroyed": gone_id}.get(target[0] if target else "",
                                                           c.win.id)
    send_message(session, session.conn.create_resource_object("window", window), name, words)
    send_message(session, c.win, name, words, fmt=8)
    mod.command("Nop")
    assert wm.alive()
    x, y, w, h = geometry(frame)
    assert -32768 <= x <= 32767 and -32768 <= y <= 32767 and 0 < w < 32768 and 0 < h < 32768
    assert 4 <= root_prop(session, "_NET_NUMBER_OF_DESKTOPS")[0] <= 1024


@pytest.mark.parametrize("arg", ["-replacement", "-REPLACE", "-repl"])
def test_replace_is_matched_exactly(session, arg):
    wm = session.start_wm(args=[arg])
    wm.expect_diag("ERROR", "main", r"Unknown option: `" + arg + "'")


def test_replace_with_no_manager_running_starts_as_usual(session):
    c = Client(session, name="waiting")
    c.d.sync()  # mapped before Ortzen starts, so it is captured
    session.start_wm(args=["-replace"])
    session.wait_framed(c.win)
    wait_root(session, "_NET_CLIENT_LIST", lambda v: v == [c.win.id])
