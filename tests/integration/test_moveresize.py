"""Move and Resize: with arguments from a module, and as pointer drags
(XTEST) on the title bar and the handles of real clients."""

import pytest
from Xlib import X, XK
from Xlib.ext import xtest

from conftest import wait_for

@pytest.fixture(autouse=True)
def impervious(session):
    """An outline drag grabs the server; the test's pointer, keys and
    geometry queries must still get through."""
    session.conn.xtest_grab_control(True)


# Every window moves opaquely: the large ones as well, which would else
# drag an outline with the server grabbed.
OPAQUE = "OpaqueMoveSize 100\n"

# Clicks reach the bindings at once (no click-to-focus swallowing them).
DRAG_CONFIG = """Style "*" MouseFocus
Mouse 1 T A Move
Mouse 1 F A Resize
Mouse 1 S A Resize
"""


def geometry(win):
    g = win.get_geometry()
    return g.x, g.y, g.width, g.height


def root_origin(session, win):
    t = win.translate_coords(session.conn.screen().root, 0, 0)
    return -t.x, -t.y


def framed(session, *argv, name):
    session.start_client(*argv)
    client = session.find_client(name)
    return client, session.wait_framed(client)


def grabbed(conn):
    """Whether Ortzen's pointer grab holds the keyboard focus on its own
    10x10 no-focus window: a move or resize is then following the pointer."""
    focus = conn.get_input_focus().focus
    if isinstance(focus, int):
        return False
    g = focus.get_geometry()
    return (g.x, g.y, g.width, g.height) == (-10, -10, 10, 10)


def press(conn, x, y):
    """Presses button 1 at (x, y) and waits until the drag follows."""
    xtest.fake_input(conn, X.MotionNotify, x=x, y=y)
    conn.sync()
    # The pointer's window has the focus first (MouseFocus).
    wait_for(lambda: not grabbed(conn), what="the focus on the window")
    xtest.fake_input(conn, X.ButtonPress, 1)
    conn.sync()
    wait_for(lambda: grabbed(conn), what="the drag to start")


def drag(conn, start, delta, steps=4, before_release=None):
    """Presses button 1 at start, moves by delta in a few steps, releases."""
    x, y = start
    press(conn, x, y)
    for i in range(1, steps + 1):
        xtest.fake_input(conn, X.MotionNotify, x=x + delta[0] * i // steps,
                         y=y + delta[1] * i // steps)
    conn.sync()
    if before_release:
        before_release()
    xtest.fake_input(conn, X.ButtonRelease, 1)
    conn.sync()


def tap(conn, keysym_name):
    code = conn.keysym_to_keycode(XK.string_to_keysym(keysym_name))
    xtest.fake_input(conn, X.KeyPress, code)
    xtest.fake_input(conn, X.KeyRelease, code)
    conn.sync()


def title_point(session, client, frame):
    """A point on the title bar: centred, just above the client area."""
    fx, fy, fw, _ = geometry(frame)
    _, cy = root_origin(session, client)
    return fx + fw // 2, cy - 4


@pytest.mark.parametrize("args, spot", [
    ("50 50", (512, 384)),
    ("10p 20p", (10, 20)),
    ("100p 0p", (100, 0)),
])
def test_move_with_arguments_puts_the_frame_there(session, args, spot):
    mod = session.module()
    session.start_wm()
    client, frame = framed(session, "xlogo", "-geometry", "100x100+50+50", name="xlogo")
    _, _, w, h = geometry(frame)
    mod.command(f"Move {args}", window=client.id)
    wait_for(lambda: geometry(frame) == (*spot, w, h), what=f"frame at {spot}")


@pytest.mark.parametrize("args, client_size", [
    ("50 50", (512, 384)),
    ("150p 80p", (150, 80)),
])
def test_resize_with_arguments_sizes_the_client_and_keeps_the_position(session, args,
                                                                       client_size):
    mod = session.module()
    session.start_wm()
    client, frame = framed(session, "xlogo", "-geometry", "100x100+50+50", name="xlogo")
    fx, fy, fw, fh = geometry(frame)
    cw, ch = client.get_geometry().width, client.get_geometry().height
    mod.command(f"Resize {args}", window=client.id)
    want = (fx, fy, fw - cw + client_size[0], fh - ch + client_size[1])
    wait_for(lambda: geometry(frame) == want, what=f"frame {want}")
    assert (client.get_geometry().width, client.get_geometry().height) == client_size


def test_resize_with_arguments_keeps_the_increments(session):
    mod = session.module()
    session.start_wm()
    client, frame = framed(session, "xterm", "-geometry", "40x10+60+60", name="xterm")
    hints = client.get_wm_normal_hints()
    assert hints.width_inc > 1 and hints.height_inc > 1
    before = client.get_geometry()
    mod.command("Resize 303p 207p", window=client.id)

    def resized():
        g = client.get_geometry()
        return (g.width, g.height) != (before.width, before.height) and g

    g = wait_for(resized, what="xterm resized")
    assert (g.width - hints.base_width) % hints.width_inc == 0
    assert (g.height - hints.base_height) % hints.height_inc == 0
    assert 303 - hints.width_inc < g.width <= 303
    assert 207 - hints.height_inc < g.height <= 207


@pytest.mark.parametrize("size", ["60x60", "400x300"], ids=["small", "large"])
def test_title_drag_moves_the_frame_by_the_pointer_delta(session, size):
    session.start_wm(config=DRAG_CONFIG + OPAQUE)
    client, frame = framed(session, "xlogo", "-geometry", f"{size}+100+100", name="xlogo")
    fx, fy, fw, fh = geometry(frame)
    drag(session.conn, title_point(session, client, frame), (120, 70))
    wait_for(lambda: geometry(frame) == (fx + 120, fy + 70, fw, fh), what="frame moved")


def test_escape_ends_a_move_where_it_began(session):
    mod = session.module()
    session.start_wm(config=DRAG_CONFIG)
    client, frame = framed(session, "xlogo", "-geometry", "60x60+100+100", name="xlogo")
    before = geometry(frame)

    def escape():
        # The small window follows the pointer during the drag.
        wait_for(lambda: geometry(frame)[0] == before[0] + 90, what="opaque drag")
        tap(session.conn, "Escape")

    drag(session.conn, title_point(session, client, frame), (90, 40), before_release=escape)
    # A module's command runs once the drag is over.
    mod.command("Nop")
    assert geometry(frame) == before


@pytest.mark.parametrize("beyond, flush", [(5, True), (15, False)])
def test_move_snaps_to_the_right_edge_within_the_resistance(session, beyond, flush):
    session.start_wm(config=DRAG_CONFIG + "EdgeResistance 0 10\n")
    client, frame = framed(session, "xlogo", "-geometry", "60x60+100+100", name="xlogo")
    fx, fy, fw, fh = geometry(frame)
    bw = frame.get_geometry().border_width
    dx = 1024 - (fx + fw + bw) + beyond
    drag(session.conn, title_point(session, client, frame), (dx, 0))
    want = 1024 - fw - 2 * bw if flush else fx + dx
    wait_for(lambda: geometry(frame)[:2] == (want, fy), what=f"frame at x {want}")


def test_keyboard_moves_the_outline_and_return_ends_the_move(session):
    session.start_wm(config=DRAG_CONFIG)
    client, frame = framed(session, "xlogo", "-geometry", "60x60+100+100", name="xlogo")
    fx, fy, fw, fh = geometry(frame)
    x, y = title_point(session, client, frame)
    conn = session.conn
    press(conn, x, y)
    # Control steps one pixel, Shift a hundred.
    ctrl = conn.keysym_to_keycode(XK.string_to_keysym("Control_L"))
    shift = conn.keysym_to_keycode(XK.string_to_keysym("Shift_L"))
    xtest.fake_input(conn, X.KeyPress, ctrl)
    tap(conn, "Right")
    tap(conn, "Right")
    xtest.fake_input(conn, X.KeyRelease, ctrl)
    xtest.fake_input(conn, X.KeyPress, shift)
    tap(conn, "Down")
    xtest.fake_input(conn, X.KeyRelease, shift)
    wait_for(lambda: conn.screen().root.query_pointer().root_y == y + 100, what="pointer moved")
    tap(conn, "Return")
    wait_for(lambda: geometry(frame)[:2] == (fx + 2, fy + 100), what="moved by keys")
    xtest.fake_input(conn, X.ButtonRelease, 1)
    conn.sync()


# On two loaded CPUs an XTEST resize drag sometimes leaves the frame as it
# was (and once the loop waited for ever for the release); kept, skipped,
# until that race is found.
RESIZE_DRAG_RACE = pytest.mark.skip(reason="resize drag races XTEST input on loaded CPUs")


@RESIZE_DRAG_RACE
def test_corner_drag_moves_the_right_and_bottom_edges(session):
    session.start_wm(config=DRAG_CONFIG)
    client, frame = framed(session, "xlogo", "-geometry", "200x150+100+100", name="xlogo")
    fx, fy, fw, fh = geometry(frame)
    bw = frame.get_geometry().border_width
    # Bottom-right corner handle, a few pixels in from the corner.
    drag(session.conn, (fx + fw - 3, fy + fh - 3), (60, 40))
    # The pointer's own pixel counts, beyond the frame's X border.
    want = (fx, fy, fw + 60 + 1 - bw, fh + 40 + 1 - bw)
    wait_for(lambda: geometry(frame) == want, what=f"frame {want}")


@RESIZE_DRAG_RACE
def test_left_side_drag_keeps_the_right_edge(session):
    session.start_wm(config=DRAG_CONFIG)
    client, frame = framed(session, "xterm", "-geometry", "40x10+200+100", name="xterm")
    fx, fy, fw, fh = geometry(frame)
    hints = client.get_wm_normal_hints()
    before = client.get_geometry()
    drag(session.conn, (fx + 2, fy + fh // 2), (-57, 0))

    def resized():
        g = geometry(frame)
        return g != (fx, fy, fw, fh) and g

    x, y, w, h = wait_for(resized, what="frame resized")
    assert x + w == fx + fw and (y, h) == (fy, fh)
    g = client.get_geometry()
    assert g.width > before.width
    assert (g.width - hints.base_width) % hints.width_inc == 0


@RESIZE_DRAG_RACE
def test_resize_from_the_title_picks_the_edge_the_pointer_leaves_by(session):
    session.start_wm(config=DRAG_CONFIG.replace("Mouse 1 T A Move", "Mouse 1 T A Resize"))
    client, frame = framed(session, "xlogo", "-geometry", "200x150+300+200", name="xlogo")
    fx, fy, fw, fh = geometry(frame)
    # Out through the top, within a quarter of the width from the left:
    # the top-left corner moves.
    start = (fx + 40, title_point(session, client, frame)[1])
    drag(session.conn, start, (0, -80), steps=8)
    x, y, w, h = wait_for(lambda: geometry(frame) != (fx, fy, fw, fh) and geometry(frame),
                          what="frame resized")
    assert (x + w, y + h) == (fx + fw, fy + fh)
    assert y < fy and h > fh


def test_escape_ends_a_resize_with_the_old_size(session):
    mod = session.module()
    session.start_wm(config=DRAG_CONFIG)
    client, frame = framed(session, "xlogo", "-geometry", "200x150+100+100", name="xlogo")
    before = geometry(frame)
    drag(session.conn, (before[0] + before[2] - 3, before[1] + before[3] - 3), (60, 40),
         before_release=lambda: tap(session.conn, "Escape"))
    # A module's command runs once the drag is over.
    mod.command("Nop")
    assert geometry(frame) == before
