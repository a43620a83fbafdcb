"""Several monitors on one screen: a 2048x768 Xvfb split by `xrandr
--setmonitor` into two 1024x768 monitors, and changed while Ortzen runs
(--setmonitor, --delmonitor, --fb). Maximize, placement, menus and the
position window keep to one monitor; a change keeps every window on a
monitor and the pan frames at the screen's edges."""

import subprocess

import pytest
from Xlib import X

from capture_helpers import Client, geometry
from conftest import TIMEOUT, P, XServer, wait_event, wait_for
from fake_input import move, press, release, tap
from test_menus import wait_menus, wait_no_menus
from test_moveresize import Hand

LEFT = (0, 0, 1024, 768)
RIGHT = (1024, 0, 1024, 768)


@pytest.fixture
def xserver():
    server = XServer(size="2048x768x24")
    yield server
    server.stop()


def xrandr(session, *args):
    subprocess.run(["xrandr", "-display", session.xserver.display, *args], check=True,
                   timeout=TIMEOUT, stdout=subprocess.DEVNULL)


def set_monitor(session, name, rect, output="none"):
    x, y, w, h = rect
    xrandr(session, "--setmonitor", name, f"{w}/{max(w // 4, 1)}x{h}/{max(h // 4, 1)}+{x}+{y}",
           output)


def split(session):
    # The left one takes Xvfb's output, whose own monitor would else cover both.
    set_monitor(session, "L", LEFT, output="screen")
    set_monitor(session, "R", RIGHT)


def framed(session, client):
    return session.wait_framed(client.win)


def outer(frame):
    """The frame's rectangle with its X border."""
    g = frame.get_geometry()
    return g.x, g.y, g.width + 2 * g.border_width, g.height + 2 * g.border_width


def inside(rect, mon):
    x, y, w, h = rect
    mx, my, mw, mh = mon
    return mx <= x and my <= y and x + w <= mx + mw and y + h <= my + mh


def wait_inside(frame, mon, dx=0):
    """Polls until the frame lies on the monitor (shifted by dx pages)."""
    m = (mon[0] + dx, mon[1], mon[2], mon[3])
    return wait_for(lambda: inside(outer(frame), m) and outer(frame),
                    what=f"frame inside {m}")


# ---------------------------------------------------------------- Maximize

@pytest.mark.parametrize("x, width, mon", [
    (100, 200, LEFT),
    (1300, 200, RIGHT),
    (900, 400, RIGHT),   # straddling: its centre (1100) decides
    (700, 400, LEFT),    # centre 900
])
def test_maximize_fills_the_monitor_holding_the_window_centre(session, x, width, mon):
    split(session)
    mod = session.module()
    session.start_wm()
    c = Client(session, x=x, y=100, width=width, height=150)
    frame = framed(session, c)
    mod.command("Maximize", window=c.win.id)
    g = geometry(frame)
    assert (g[0], g[1]) == (mon[0], mon[1])
    assert inside(outer(frame), mon) and g[2] > 1000 and g[3] > 740
    mod.command("Maximize 50 50", window=c.win.id)   # back
    mod.command("Maximize 50 50", window=c.win.id)   # half of the monitor
    assert geometry(frame)[:3] == (mon[0], mon[1], 512)


def test_maximize_on_one_monitor_fills_the_screen(session):
    mod = session.module()
    session.start_wm()
    c = Client(session, x=1300, y=100)
    frame = framed(session, c)
    mod.command("Maximize 100 100", window=c.win.id)
    assert geometry(frame)[:3] == (0, 0, 2048)


# ---------------------------------------------------------------- placement

@pytest.mark.parametrize("style, pointer, mon", [
    ("SmartPlacement", (200, 300), LEFT),
    ("SmartPlacement", (1500, 300), RIGHT),
    ("RandomPlacement", (1500, 300), RIGHT),
    ("RandomPlacement", (200, 300), LEFT),
])
def test_a_new_window_lands_on_the_pointer_monitor(session, style, pointer, mon):
    split(session)
    session.start_wm(config=f'Style "*" {style}\n')
    move(session.conn, *pointer)
    session.sync()
    frame = framed(session, Client(session, x=0, y=0, width=300, height=200, position=0))
    x, y, w, h = outer(frame)
    assert inside((x, y, w, h), mon)
    if style == "SmartPlacement":
        assert (x, y) == (mon[0] + 1, mon[1] + 1)
    # The next one goes to a free spot or the next cascade step, still there.
    second = framed(session, Client(session, x=0, y=0, width=300, height=200, position=0,
                                    name="second"))
    assert inside(outer(second), mon) and outer(second) != (x, y, w, h)


# ---------------------------------------------------------------- menus

MENU_CONFIG = """AddToMenu m "Menu" Title
+ "Some item with a long label" Nop
+ "More" Popup child
AddToMenu child "Child" Title
+ "Another long item in the child" Nop
Mouse 1 R A Popup m
Mouse 3 R A WindowList
"""


@pytest.mark.parametrize("button", [1, 3], ids=["popup", "windowlist"])
@pytest.mark.parametrize("at, mon", [((1015, 300), LEFT), ((2040, 300), RIGHT)])
def test_a_menu_opened_near_the_monitor_edge_stays_on_its_monitor(session, button, at, mon):
    split(session)
    session.start_wm(config=MENU_CONFIG)
    Client(session, x=1200, y=100, name="listed")
    framed(session, Client(session, x=100, y=100, name="listed too"))
    move(session.conn, *at)
    press(session.conn, button)
    (menu,) = wait_menus(session.conn, 1)
    release(session.conn, button)
    # A release on the spot leaves the menu up.
    tap(session.conn, "Escape")
    wait_no_menus(session.conn)
    x, y, w, h = menu
    assert mon[0] <= x and x + w <= mon[0] + mon[2] - 2
    assert mon[1] <= y and y + h <= mon[1] + mon[3] - 2


def test_a_sub_menu_near_the_inner_edge_opens_on_the_parent_monitor(session):
    split(session)
    session.start_wm(config=MENU_CONFIG)
    move(session.conn, 1015, 300)
    press(session.conn)
    (parent,) = wait_menus(session.conn, 1)
    px, py, pw, ph = parent
    # The third row ("More") of the parent: title, item, More.
    move(session.conn, px + pw // 2, py + ph - 5)
    x, y, w, h = wait_menus(session.conn, 2)[-1]
    # Its item, to close them all.
    move(session.conn, x + w // 2, y + h - 5)
    release(session.conn)
    wait_no_menus(session.conn)
    assert x + w <= 1024 - 2
    assert x == px - w + 2   # to the left of its parent


# ---------------------------------------------------------------- position window

def mapped_size_window(conn):
    for w in conn.screen().root.query_tree().children:
        a = w.get_attributes()
        if a.map_state == X.IsViewable and a.save_under:
            return w.get_geometry()
    return None


@pytest.mark.parametrize("x, mon", [(200, LEFT), (1400, RIGHT)])
def test_the_position_window_centres_on_the_window_monitor(session, x, mon):
    split(session)
    session.conn.xtest_grab_control(True)
    session.start_wm(config='Style "*" MouseFocus\nMouse 1 T A Move\nOpaqueMoveSize 100\n')
    c = Client(session, x=x, y=200, width=300, height=200)
    frame = framed(session, c)
    hand = Hand(session.conn, session.xserver)
    fx, fy, fw, fh = outer(frame)
    hand.press(fx + fw // 2, fy + 10)
    g = wait_for(lambda: mapped_size_window(session.conn), what="the position window")
    assert abs(2 * g.x + g.width - (2 * mon[0] + mon[2])) <= 1
    assert abs(2 * g.y + g.height - (2 * mon[1] + mon[3])) <= 1
    hand.release()
    hand.user.close()


# ---------------------------------------------------------------- hot-plugging

def test_removing_the_right_monitor_brings_its_windows_onto_the_left(session):
    split(session)
    mod = session.module()
    session.start_wm(config="DesktopSize 3 1\n")
    here = framed(session, Client(session, x=1300, y=100, name="here"))
    # A window on the next page, in that page's right half.
    away = framed(session, Client(session, x=2048 + 1500, y=200, name="away"))
    maxi = Client(session, x=1500, y=300, name="maxi")
    maxed = framed(session, maxi)
    mod.command("Maximize", window=maxi.win.id)
    assert geometry(maxed)[0] == 1024
    left_alone = framed(session, Client(session, x=100, y=100, name="left alone"))
    before = outer(left_alone)

    since = len(mod.packets())
    xrandr(session, "--delmonitor", "R")
    wait_inside(here, LEFT)
    wait_inside(away, LEFT, dx=2048)          # still on its own page
    wait_inside(maxed, LEFT)
    assert geometry(maxed)[:2] == (0, 0) and geometry(maxed)[2] > 1000
    assert outer(left_alone) == before
    # Modules hear of the moves.
    moved = {here.id, maxed.id}
    mod.wait_packet(P.WindowConfigured, lambda p: p.body[1] in moved, since=since)

    # Back again: the maximized window fills the left monitor still, and
    # Maximize fills the right one once more for a window there.
    set_monitor(session, "R", RIGHT)
    c = Client(session, x=1600, y=100, name="new right")
    f = framed(session, c)
    mod.command("Maximize", window=c.win.id)
    assert geometry(f)[0] == 1024


def pan_frames(conn):
    """The mapped input-only children of the root: the pan frames."""
    out = []
    for w in conn.screen().root.query_tree().children:
        a = w.get_attributes()
        if a.map_state == X.IsViewable and a.win_class == X.InputOnly:
            g = w.get_geometry()
            if g.width == 2 or g.height == 2:
                out.append((g.x, g.y, g.width, g.height))
    return sorted(out)


def test_shrinking_the_screen_keeps_windows_visible_and_moves_the_pan_frames(session):
    mod = session.module()
    session.start_wm()
    right = framed(session, Client(session, x=1500, y=100, name="right"))
    assert (2046, 2, 2, 764) in pan_frames(session.conn)

    since = len(mod.packets())
    xrandr(session, "--output", "screen", "--off", "--fb", "1024x768")
    wait_inside(right, (0, 0, 1024, 768))
    # Three pages wide still, each 1024 wide now.
    page = mod.wait_packet(P.PageChanged, since=since)
    assert page.body[:2] == [0, 0] and page.body[3:5] == [2048, 1536]
    wait_for(lambda: (1022, 2, 2, 764) in pan_frames(session.conn),
             what="the right pan frame at the new edge")

    # The server kept the pointer on the smaller screen, maybe in the pan
    # frame already: start from the middle.
    move(session.conn, 512, 400)
    mod.command("Nop")
    vx = mod.packets(P.PageChanged)[-1].body[0]
    since = len(mod.packets())
    move(session.conn, 1023, 400)
    session.sync()
    paged = mod.wait_packet(P.PageChanged, since=since)
    assert paged.body[0] == vx + 100   # one EdgeScroll step


# ---------------------------------------------------------------- bad input

SCREEN = (0, 0, 2048, 768)


# Xvfb keeps its output's own monitor (the whole screen) beside monitors
# that name no output; it comes last.
@pytest.mark.parametrize("monitors, probes", [
    ([(0, 0, 1400, 768), (600, 0, 1448, 768)],                    # overlapping
     [(100, (0, 1400)), (1000, (0, 1400)), (1700, (600, 1448))]),
    ([(0, 0, 0, 0), LEFT, RIGHT],                                  # one of zero size
     [(100, (0, 1024)), (1500, (1024, 1024))]),
    ([(1500, 0, 1024, 768), (5000, 5000, 100, 100)],               # past the edges
     [(1700, (1500, 548)), (100, (0, 2048))]),
    ([(128 * i, 0, 128, 768) for i in range(16)],                  # sixteen
     [(700, (640, 128)), (2000, (1920, 128))]),
], ids=["overlap", "zero", "outside", "sixteen"])
def test_odd_monitors_give_sane_geometry(session, monitors, probes):
    for i, rect in enumerate(monitors):
        set_monitor(session, f"M{i}", rect)
    mod = session.module()
    wm = session.start_wm(config='Style "*" SmartPlacement\n')
    for centre, (mx, mw) in probes:
        c = Client(session, x=centre - 50, y=300, width=100, height=100, name=f"at{centre}")
        f = framed(session, c)
        mod.command("Maximize", window=c.win.id)
        g = geometry(f)
        assert (g[0], g[1], g[2]) == (mx, 0, mw) and inside(outer(f), SCREEN)
        mod.command("Maximize", window=c.win.id)   # leaves room to place the next
    # Smart placement on the pointer's monitor, whatever it is.
    move(session.conn, 1100, 300)
    session.sync()
    placed = framed(session, Client(session, x=0, y=0, width=60, height=60, position=0,
                                    name="smart"))
    assert inside(outer(placed), SCREEN)
    # Changed again while running: all gone, then one past the screen.
    for i in range(len(monitors)):
        xrandr(session, "--delmonitor", f"M{i}")
    set_monitor(session, "far", (3000, 0, 500, 500))
    mod.command("Nop")
    assert wm.alive() and inside(outer(placed), SCREEN)


def test_monitors_change_during_a_move(session):
    split(session)
    session.conn.xtest_grab_control(True)
    mod = session.module()
    session.start_wm(config='Style "*" MouseFocus\nMouse 1 T A Move\nOpaqueMoveSize 100\n')
    c = Client(session, x=1300, y=200, width=300, height=200)
    frame = framed(session, c)
    hand = Hand(session.conn, session.xserver)
    fx, fy, fw, fh = outer(frame)
    hand.press(fx + fw // 2, fy + 10)
    # The opaque move holds no server grab: xrandr gets through meanwhile.
    xrandr(session, "--delmonitor", "R")
    hand.move(fx + fw // 2 + 200, fy + 10)
    hand.user.sync()
    wait_for(lambda: outer(frame)[0] > fx, what="the window following the pointer")
    hand.release()
    hand.user.close()
    # Dropped where no monitor is, it comes onto the left one.
    wait_inside(frame, LEFT)
    mod.command("Nop")
