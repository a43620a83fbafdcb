"""Placement of new windows: kept positions, smart placement, the cascade,
placement by the user with the pointer (XTEST), and the desk a new window
brings into view, with small python-xlib clients whose hints are exact."""

import pytest
from Xlib import X, Xutil
from Xlib.ext import xtest

from capture_helpers import Client
from conftest import P, wait_event, wait_for
from test_capture_bad_input import settled_top_levels, still_managing
from test_desktop import config_of
from test_moveresize import Hand


def new_window(session, x, y, w=120, h=80, flags=0, name="placed"):
    """A mapped top-level window at (x, y) whose size hints carry `flags`
    (USPosition, PPosition) and nothing else."""
    conn = session.conn
    win = conn.screen().root.create_window(x, y, w, h, 0, conn.screen().root_depth)
    win.set_wm_name(name)
    win.set_wm_class(name, "Placed")
    win.set_wm_normal_hints(flags=flags | Xutil.PSize, width=w, height=h)
    win.map()
    conn.sync()
    return session.wait_framed(win)


def origin(frame):
    g = frame.get_geometry()
    return g.x, g.y


def test_user_and_program_positions_are_kept(session):
    session.start_wm(config='Style "*" SmartPlacement\nStyle "nopp" NoPPosition\n')
    us = new_window(session, 300, 200, flags=Xutil.USPosition, name="us")
    pp = new_window(session, 500, 400, flags=Xutil.PPosition, name="pp")
    assert origin(us) == (300, 200)
    assert origin(pp) == (500, 400)
    # NoPPosition: the program's position is ignored, the first free spot
    # (one pixel in from the top-left of the empty corner) is taken.
    nopp = new_window(session, 500, 100, flags=Xutil.PPosition, name="nopp")
    assert origin(nopp) == (1, 1)


def test_smart_placement_takes_the_first_free_spot(session):
    session.start_wm(config='Style "*" SmartPlacement\n')
    first = new_window(session, 0, 0, name="first")
    assert origin(first) == (1, 1)
    g = first.get_geometry()
    second = new_window(session, 0, 0, name="second")
    # Right of the first frame, not touching it (that counts as overlap),
    # and again one pixel further, as every smart spot.
    assert origin(second) == (1 + g.width + 2 * g.border_width + 2, 1)


def test_random_placement_cascades(session):
    session.start_wm(config='Style "*" RandomPlacement\n')
    spots = [origin(new_window(session, 0, 0, name=f"w{i}")) for i in range(3)]
    dx, dy = spots[1][0] - spots[0][0], spots[1][1] - spots[0][1]
    assert dx > 0 and dy == 2 * dx
    assert spots[2] == (spots[1][0] + dx, spots[1][1] + dy)


def test_cascade_pushes_a_wide_window_back_inside(session):
    session.start_wm(config='Style "*" RandomPlacement\n')
    frame = new_window(session, 0, 0, w=1000, h=100, name="wide")
    g = frame.get_geometry()
    assert g.x + g.width + 2 * g.border_width <= 1024


# ---------------------------------------------------------------- desks


def desk_client(session, desk, name):
    """A client whose WM_DESKTOP property (as a restart leaves it) names `desk`."""
    return Client(session, name=name, wm_class=(name, "Desked"),
                  props={"WM_DESKTOP": ("WM_DESKTOP", 32, [desk])})


def transient_of(session, leader):
    c = Client(session, name="dialog", map=False)
    c.win.set_wm_transient_for(leader.win)
    c.win.map()
    c.d.flush()
    return c


def member_of(session, leader):
    group_hint = 0x40
    return Client(session, name="member", props={
        "WM_HINTS": ("WM_HINTS", 32, [group_hint, 0, 0, 0, 0, 0, 0, 0, leader.win.id])})


def viewable(win):
    return win.get_attributes().map_state == X.IsViewable


@pytest.mark.parametrize("style, make, desk, switch", [
    ("", lambda s, leader: desk_client(s, 2, "probe"), 2, True),
    ('Style "probe" StartsOnDesk 3\n', lambda s, leader: Client(s), 3, True),
    ("", transient_of, 1, True),
    ("", member_of, 1, True),
    # SkipMapping: the window waits on its desk, the desk shown stays.
    ('Style "probe" StartsOnDesk 3, SkipMapping\n', lambda s, leader: Client(s), 3, False),
], ids=["WM_DESKTOP", "StartsOnDesk", "transient", "group-member", "SkipMapping"])
def test_a_new_window_on_another_desk_shows_its_desk(session, style, make, desk, switch):
    mod = session.module()
    session.start_wm(config=style)
    # A window on desk 1 to lead the transient and the group; then back to 0.
    leader = desk_client(session, 1, "leader")
    leader_frame = session.wait_framed(leader.win)
    mod.command("Desk 0 0")
    wait_for(lambda: not viewable(leader_frame), what="desk 1 hidden")
    here = Client(session, name="here", wm_class=("here", "Here"))
    here_frame = session.wait_framed(here.win)

    since = len(mod.packets())
    c = make(session, leader)
    wait_for(lambda: session.frame_of(c.win).id != c.win.id, what="window captured")
    frame = session.frame_of(c.win)
    # Once it is announced, a desk change would have been announced before.
    mod.wait_packet(P.WindowAdded, lambda p: p.body[0] == c.win.id, since=since)
    mod.command("Nop")
    changes = [p.signed[0] for p in mod.packets()[since:] if p.type == P.DeskChanged]
    assert config_of(mod, c.win)[7] == desk
    # A WM_DESKTOP property is read once: it goes.
    assert c.win.get_full_property(c.atom("WM_DESKTOP"), X.AnyPropertyType) is None
    if switch:
        assert changes == [desk]
        wait_for(lambda: viewable(frame), what="the new window shown")
        wait_for(lambda: not viewable(here_frame), what="desk 0 hidden")
        assert viewable(leader_frame) == (desk == 1)
    else:
        assert changes == []
        wait_for(lambda: c.win.get_attributes().map_state != X.IsUnmapped, what="client mapped")
        assert not viewable(frame) and viewable(here_frame)
        mod.command(f"Desk 0 {desk}")
        wait_for(lambda: viewable(frame), what="the window shown on its desk")


# ------------------------------------------------------- manual placement


@pytest.fixture
def user(session):
    """The user's pointer and keys, on a connection the placement's server
    grab does not hold back (see Hand)."""
    session.conn.xtest_grab_control(True)
    h = Hand(session.conn, session.xserver)
    yield h
    h.user.close()


def size_window(conn):
    """The id of Ortzen's position window: the save-under child of the root
    centred on the screen. Polled for: Ortzen makes it after the no-focus
    window that start-up waits for."""
    screen = conn.screen()

    def find():
        for w in screen.root.query_tree().children:
            g = w.get_geometry()
            if (w.get_attributes().save_under and
                    abs(2 * g.x + g.width - screen.width_in_pixels) <= 1 and
                    abs(2 * g.y + g.height - screen.height_in_pixels) <= 1):
                return w.id
        return None

    return wait_for(find, what="the position window")


def placing(session, x=400, y=300, width=200, height=120):
    """Maps a window that asks for (x, y) with no position hint, in a style
    that places it neither smartly nor by cascade, and waits until the user
    places it: until the position window is mapped, which happens once
    Ortzen holds the pointer and the server. The test's connection sends no
    request meanwhile. Returns the client and the position window's id."""
    conn = session.conn
    sized = size_window(conn)
    conn.screen().root.change_attributes(event_mask=X.SubstructureNotifyMask)
    conn.sync()
    c = Client(session, x=x, y=y, width=width, height=height, position=0)
    wait_event(conn, lambda e: e.type == X.MapNotify and e.window.id == sized,
               what="the placement to start")
    return c, sized


def click_at(user, x, y, button=1):
    conn = user.user
    xtest.fake_input(conn, X.MotionNotify, x=x, y=y)
    xtest.fake_input(conn, X.ButtonPress, button)
    xtest.fake_input(conn, X.ButtonRelease, button)
    conn.sync()


def pointer_free(conn):
    root = conn.screen().root
    ok = root.grab_pointer(False, 0, X.GrabModeAsync, X.GrabModeAsync, X.NONE, X.NONE,
                           X.CurrentTime) == X.GrabSuccess
    conn.ungrab_pointer(X.CurrentTime)
    return ok


def steer_by_keys(session, user):
    # Shift steps by 100 pixels; Return ends the drag where the pointer is.
    user.move(300, 200)
    user.key("Shift_L", True)
    user.tap("Right")
    user.key("Shift_L", False)
    user.user.sync()
    root = session.conn.screen().root
    wait_for(lambda: root.query_pointer().root_x == 400, what="pointer moved")
    user.tap("Return")


@pytest.mark.parametrize("finish, spot", [
    (lambda session, user: click_at(user, 300, 200), (300, 200)),
    (lambda session, user: (user.move(300, 200), user.tap("Escape")), (0, 0)),
    (steer_by_keys, (400, 200)),
], ids=["click", "escape", "keys"])
def test_the_user_places_a_window_without_a_position(session, user, finish, spot):
    session.start_wm(config="")
    c, _ = placing(session)
    finish(session, user)
    frame = session.wait_framed(c.win)
    assert origin(frame) == spot
    assert pointer_free(session.conn)


def test_an_ungrabbable_pointer_places_the_window_at_the_origin(session, bells):
    session.start_wm(config="")
    holder = session.xserver.connect()
    root = holder.screen().root
    assert root.grab_pointer(False, 0, X.GrabModeAsync, X.GrabModeAsync, X.NONE, X.NONE,
                             X.CurrentTime) == X.GrabSuccess
    holder.sync()
    c = Client(session, x=400, y=300, position=0)
    frame = session.wait_framed(c.win)
    assert origin(frame) == (0, 0)
    bells.wait_count(1)
    holder.close()


def test_shift_and_button_1_end_the_placement_and_start_a_resize(session, user):
    session.start_wm(config="")
    w, h = 200, 120
    c, sized = placing(session, width=w, height=h)
    conn = session.conn
    user.move(200, 150)
    user.key("Shift_L", True)
    xtest.fake_input(user.user, X.ButtonPress, 1)
    user.user.sync()
    # The position window goes, and comes back for the resize.
    wait_event(conn, lambda e: e.type == X.UnmapNotify and e.window.id == sized,
               what="the placement to end")
    wait_event(conn, lambda e: e.type == X.MapNotify and e.window.id == sized,
               what="the resize to start")
    user.key("Shift_L", False)
    # The first motion out of the frame picks the bottom-right corner, the
    # next one moves it.
    user.move(200 + w + 100, 150 + h + 100)
    user.move(200 + w + 130, 150 + h + 120)
    user.release()
    frame = session.wait_framed(c.win)
    assert origin(frame) == (200, 150)
    g = c.win.get_geometry()
    assert (g.width, g.height) == (w + 31, h + 21)
    assert pointer_free(conn)


def test_a_client_gone_during_placement_leaves_nothing(session, user):
    mod = session.module()
    wm = session.start_wm(config="")
    before = settled_top_levels(session)
    c, _ = placing(session)
    # Held back until the placement lets the server go.
    c.win.destroy()
    c.d.flush()
    click_at(user, 300, 200)
    c.d.sync()
    wait_for(lambda: {w.id for w in session.top_level_windows()} == before,
             what="no frame left behind")
    mod.command("Nop")
    assert all(p.body[0] != c.win.id for p in mod.command("Send_WindowList")
               if p.type == P.WindowConfigured)
    still_managing(session, wm)
    assert pointer_free(session.conn)
