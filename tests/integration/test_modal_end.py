"""Modal loops that lose their reason: a drag or a menu whose window goes
away, a window pick or a click wait given up with Escape. Each ends at once,
with the pointer button still down (as with `xdotool mousedown`): no release
is needed to end it, and none comes before the checks."""

import pytest
from Xlib import X, error as xerror
from Xlib.protocol import event as xevent

from capture_helpers import Client
from conftest import P, hold_until_mapped, not_a_command, pointer_held, wait_event, wait_for
from fake_input import move, press, release, tap


@pytest.fixture(autouse=True)
def impervious(session):
    """An outline drag grabs the server; the test's queries must still get
    through."""
    session.conn.xtest_grab_control(True)


def geometry(win):
    g = win.get_geometry()
    return g.x, g.y, g.width, g.height


def window(session, wid):
    return session.conn.create_resource_object("window", wid)


def exists(session, wid):
    try:
        window(session, wid).get_geometry()
        return True
    except xerror.XError:
        return False


def listed(mod, win):
    return any(p.type == P.WindowConfigured and p.body[0] == win.id
               for p in mod.command("Send_WindowList"))


def press_until_mapped(conn, x, y, button):
    """Moves to (x, y), then hold_until_mapped."""
    move(conn, x, y)
    return hold_until_mapped(conn, button)


def leave(client, how):
    """The client destroys or withdraws its window, on a connection the
    server grab of an outline drag does not hold back."""
    if how == "destroy":
        client.win.destroy()
    else:
        client.win.unmap()
        # An iconified window is unmapped already: it says so to the root.
        root = client.d.screen().root
        client.d.send_event(root, xevent.UnmapNotify(event=root, window=client.win,
                                                     from_configure=False),
                            event_mask=X.SubstructureRedirectMask | X.SubstructureNotifyMask)
    client.d.sync()


def has_focus(conn, win):
    focus = conn.get_input_focus().focus
    return not isinstance(focus, int) and focus.id == win.id


def leaving_client(session):
    c = Client(session, x=200, y=150, width=300, height=200, name="leaver")
    frame = session.wait_framed(c.win)
    # Idle from here on, so that a server grab cannot hold its requests back.
    c.d.xtest_grab_control(True)
    c.d.sync()
    return c, frame


def released(session, mod, c, frame, how):
    """The window is released as any that goes: announced, its frame
    destroyed, no longer listed; a withdrawn client is back on the root."""
    mod.wait_packet(P.WindowDestroyed, lambda p: p.body[0] == c.win.id)
    wait_for(lambda: not exists(session, frame.id), what="the frame destroyed")
    assert not listed(mod, c.win)
    if how == "withdraw":
        assert c.win.query_tree().parent.id == session.conn.screen().root.id


DRAG = """Style "*" MouseFocus
Mouse 1 T A Move
Mouse 1 F A Resize
Mouse 1 I A Move
"""


def title_spot(frame):
    fx, fy, fw, _ = geometry(frame)
    return fx + fw // 2, fy + 8


def corner_spot(frame):
    fx, fy, fw, fh = geometry(frame)
    return fx + fw - 3, fy + fh - 3


@pytest.mark.parametrize("opaque, spot, iconic, how", [
    (0, title_spot, False, "destroy"),
    (0, title_spot, False, "withdraw"),
    (100, title_spot, False, "destroy"),
    (100, title_spot, False, "withdraw"),
    (0, corner_spot, False, "destroy"),
    (0, corner_spot, False, "withdraw"),
    (0, None, True, "destroy"),
    (100, None, True, "withdraw"),
], ids=["outline-move-destroy", "outline-move-withdraw", "opaque-move-destroy",
        "opaque-move-withdraw", "resize-destroy", "resize-withdraw", "icon-outline-destroy",
        "icon-opaque-withdraw"])
def test_a_drag_ends_when_its_window_goes(session, opaque, spot, iconic, how):
    mod = session.module()
    wm = session.start_wm(config=DRAG + f"OpaqueMoveSize {opaque}\n")
    conn = session.conn
    c, frame = leaving_client(session)
    if iconic:
        mod.command("Iconify", window=c.win.id)
        label = next(p for p in mod.command("Send_WindowList")
                     if p.type == P.WindowConfigured and p.body[0] == c.win.id).body[19]
        wait_for(lambda: window(session, label).get_attributes().map_state == X.IsViewable,
                 what="the icon shown")
        lx, ly, _, _ = geometry(window(session, label))
        x, y = lx + 3, ly + 3
    else:
        x, y = spot(frame)
        move(conn, x, y)
        # The pointer's window has the focus first (MouseFocus).
        wait_for(lambda: has_focus(conn, c.win), what="the focus on the window")
    # Whatever capture announced has come in before this.
    mod.command("Nop")
    since = len(mod.packets())
    size_window = press_until_mapped(conn, x, y, 1)

    leave(c, how)
    # The drag lets go of the pointer and the server with the button down.
    wait_for(lambda: not pointer_held(conn), what="the pointer given up")
    assert size_window.get_attributes().map_state == X.IsUnmapped
    released(session, mod, c, frame, how)
    assert wm.alive()
    # Nothing of the drag is left for the release to end: the dead window
    # is neither placed nor announced as moved.
    release(conn, 1)
    mod.command("Nop")
    assert not [p for p in mod.packets()[since:] if p.body and p.body[0] == c.win.id and
                p.type in (P.WindowConfigured, P.IconMoved)]


MENUS = """Style "*" MouseFocus
AddToMenu WinOps "Marker" MarkerChosen
+ "Other" MarkerOther
AddToMenu Nested "Inner" Popup Inner
AddToMenu Inner "Marker" MarkerChosen
Mouse 3 T A Popup WinOps
Mouse 2 T A Popup Nested
"""


def first_item(menu):
    mx, my, _, _ = geometry(menu)
    return mx + 10, my + 4


@pytest.mark.parametrize("button, levels, how", [
    (3, 1, "destroy"),
    (2, 2, "withdraw"),
    (None, 1, "destroy"),
], ids=["title-menu", "sub-menu", "module-popup"])
def test_a_menu_on_a_window_closes_when_the_window_goes(session, button, levels, how):
    mod = session.module()
    wm = session.start_wm(config=MENUS)
    conn = session.conn
    c, frame = leaving_client(session)
    root = conn.screen().root
    x, y = title_spot(frame)
    if button:
        move(conn, x, y)
        wait_for(lambda: has_focus(conn, c.win), what="the focus on the window")
        menus = [press_until_mapped(conn, x, y, button)]
    else:
        root.change_attributes(event_mask=X.SubstructureNotifyMask)
        conn.sync()
        since = len(mod.packets())
        mod.send("PopUp WinOps", window=c.win.id)
        menus = [wait_event(conn, lambda e: e.type == X.MapNotify, what="the menu").window]
    move(conn, *first_item(menus[0]))
    if levels == 2:
        menus.append(wait_event(conn, lambda e: e.type == X.MapNotify and
                                e.window.id != menus[0].id, what="the inner menu").window)
        move(conn, *first_item(menus[1]))
    # The item under the pointer is the one a release would choose.

    leave(c, how)
    for m in menus:
        wait_for(lambda: m.get_attributes().map_state == X.IsUnmapped, what="the menu closed")
    wait_for(lambda: not pointer_held(conn), what="the pointer given up")
    if not button:
        # Later commands' CommandDone must not be taken for that of PopUp.
        mod.wait_packet(P.CommandDone, since=since)
    released(session, mod, c, frame, how)
    if button:
        release(conn, button)
    mod.command("Nop")
    assert "MarkerChosen" not in wm.stderr()
    assert wm.alive()


def test_a_wait_for_the_release_over_a_window_ends_when_the_window_goes(session, bells):
    """A window command bound to a press waits for the release over the same
    window."""
    mod = session.module()
    wm = session.start_wm(config='Style "*" MouseFocus\nMouse 1 T A Iconify\n')
    conn = session.conn
    c, frame = leaving_client(session)
    x, y = title_spot(frame)
    move(conn, x, y)
    wait_for(lambda: has_focus(conn, c.win), what="the focus on the window")
    press(conn, 1)
    wait_for(lambda: pointer_held(conn), what="the wait for the release")

    leave(c, "destroy")
    wait_for(lambda: not pointer_held(conn), what="the pointer given up")
    released(session, mod, c, frame, "destroy")
    release(conn, 1)
    mod.command("Nop")
    assert not mod.packets(P.WindowIconified)
    assert bells.count() == 0
    assert wm.alive()


PICKY = """AddToFunc Picky "I" MarkerStarted
+ "C" Destroy
+ "M" Destroy
"""


@pytest.mark.parametrize("command", ["Destroy", "Function Picky"])
def test_escape_gives_up_a_window_pick(session, bells, command):
    mod = session.module()
    wm = session.start_wm(config=PICKY)
    conn = session.conn
    c = Client(session, x=200, y=150, width=300, height=200, name="kept")
    session.wait_framed(c.win)
    move(conn, 300, 250)
    # A module's command has no window: the user is to pick one.
    since = len(mod.packets())
    mod.send(command)
    wait_for(lambda: pointer_held(conn), what="the pick to grab the pointer")
    tap(conn, "Escape")
    wait_for(lambda: not pointer_held(conn), what="the pick given up")
    mod.wait_packet(P.CommandDone, since=since)
    assert listed(mod, c.win)
    assert bells.count() == 0
    assert wm.alive()


CLICKY = """ClickTime 100000
AddToFunc Clicky "I" MarkerStarted
+ "C" MarkerClick
+ "M" MarkerMotion
+ "D" MarkerDouble
+ "O" MarkerHeld
Mouse 2 R A Function Clicky
"""


@pytest.mark.parametrize("clicks_first", [False, True],
                         ids=["button-held", "after-a-click"])
def test_escape_gives_up_a_click_wait(session, clicks_first):
    mod = session.module()
    wm = session.start_wm(config=CLICKY)
    conn = session.conn
    move(conn, 100, 700)
    press(conn, 2)
    wm.expect_diag("ERROR", "executeModule", not_a_command("MarkerStarted"))
    wait_for(lambda: pointer_held(conn), what="the click wait to grab the pointer")
    if clicks_first:
        # The wait goes on for a second click.
        release(conn, 2)
    tap(conn, "Escape")
    wait_for(lambda: not pointer_held(conn), what="the click wait given up")
    if not clicks_first:
        release(conn, 2)
    mod.command("Nop")
    log = wm.stderr()
    for word in ("MarkerClick", "MarkerMotion", "MarkerDouble", "MarkerHeld"):
        assert word not in log
    assert wm.alive()
