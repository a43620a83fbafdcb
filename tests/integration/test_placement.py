"""Placement of new windows: kept positions, smart placement and the
cascade, with small python-xlib clients whose hints are exact."""

from Xlib import X, Xutil

from conftest import wait_for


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
