"""Move and Resize: with arguments from a module, and as pointer drags
(XTEST) on the title bar and the handles of real clients."""

import signal

import pytest
from Xlib import X, XK
from Xlib.protocol import event
from Xlib.ext import xtest

from capture_helpers import Client
from conftest import wait_event, wait_for
from fake_input import tap

@pytest.fixture(autouse=True)
def impervious(session):
    """An outline drag grabs the server; the test's queries must still get
    through."""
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


def on_nofocus(conn):
    """Whether the keyboard focus is on Ortzen's own 10x10 no-focus window,
    where it is while no window has it."""
    focus = conn.get_input_focus().focus
    if isinstance(focus, int):
        return False
    g = focus.get_geometry()
    return (g.x, g.y, g.width, g.height) == (-10, -10, 10, 10)


def stopped(pid):
    with open(f"/proc/{pid}/stat") as f:
        return f.read().rsplit(")", 1)[1].split()[0] == "T"


class Hand:
    """The user's pointer and keys, played with XTEST.

    An outline drag grabs the server, and the server then holds back until
    the grab ends every client it was still serving when the grab began,
    even one impervious to grabs: a drag's motions and release sent by such
    a client would never arrive, and the drag would never end. So the press
    and all before it go through the test's connection, and what follows
    the press through a connection of its own, idle since the test began."""

    def __init__(self, conn, xserver):
        self.conn = conn
        self.user = xserver.connect()
        self.user.xtest_grab_control(True)
        self.user.sync()

    def press(self, x, y):
        """Presses button 1 at (x, y) and waits until the drag follows: until
        it maps the position window, which it does once it holds the pointer
        (and, for an outline, the server). The test's connection sends no
        request meanwhile: the server may be holding it back."""
        conn = self.conn
        xtest.fake_input(conn, X.MotionNotify, x=x, y=y)
        conn.sync()
        # The pointer's window has the focus first (MouseFocus).
        wait_for(lambda: not on_nofocus(conn), what="the focus on the window")
        conn.screen().root.change_attributes(event_mask=X.SubstructureNotifyMask)
        conn.sync()
        xtest.fake_input(conn, X.ButtonPress, 1)
        conn.flush()
        wait_event(conn, lambda e: e.type == X.MapNotify, what="the drag to start")

    def move(self, x, y):
        xtest.fake_input(self.user, X.MotionNotify, x=x, y=y)

    def release(self):
        xtest.fake_input(self.user, X.ButtonRelease, 1)
        self.user.sync()

    def key(self, keysym_name, down):
        code = self.user.keysym_to_keycode(XK.string_to_keysym(keysym_name))
        xtest.fake_input(self.user, X.KeyPress if down else X.KeyRelease, code)

    def tap(self, keysym_name):
        self.key(keysym_name, True)
        self.key(keysym_name, False)
        self.user.sync()

    def drag(self, start, delta, steps=4, before_release=None, burst=None):
        """Presses button 1 at start, moves by delta in a few steps,
        releases. With burst (an Ortzen), that Ortzen is stopped from the
        press until the release: it then reads the whole drag at once, as a
        busy one does."""
        x, y = start
        self.press(x, y)
        if burst:
            burst.signal(signal.SIGSTOP)
            wait_for(lambda: stopped(burst.pid), what="ortzen stopped")
        # One round trip a step: the server folds motions still waiting in
        # its input queue into the last one, and each step must reach Ortzen.
        for i in range(1, steps + 1):
            self.move(x + delta[0] * i // steps, y + delta[1] * i // steps)
            self.user.sync()
        if before_release:
            before_release()
        self.release()
        if burst:
            burst.signal(signal.SIGCONT)


@pytest.fixture
def hand(session):
    h = Hand(session.conn, session.xserver)
    yield h
    h.user.close()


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
def test_title_drag_moves_the_frame_by_the_pointer_delta(session, hand, size):
    session.start_wm(config=DRAG_CONFIG + OPAQUE)
    client, frame = framed(session, "xlogo", "-geometry", f"{size}+100+100", name="xlogo")
    fx, fy, fw, fh = geometry(frame)
    hand.drag(title_point(session, client, frame), (120, 70))
    wait_for(lambda: geometry(frame) == (fx + 120, fy + 70, fw, fh), what="frame moved")


def test_escape_ends_a_move_where_it_began(session, hand):
    mod = session.module()
    session.start_wm(config=DRAG_CONFIG)
    client, frame = framed(session, "xlogo", "-geometry", "60x60+100+100", name="xlogo")
    before = geometry(frame)

    def escape():
        # The small window follows the pointer during the drag.
        wait_for(lambda: geometry(frame)[0] == before[0] + 90, what="opaque drag")
        hand.tap("Escape")

    hand.drag(title_point(session, client, frame), (90, 40), before_release=escape)
    # A module's command runs once the drag is over.
    mod.command("Nop")
    assert geometry(frame) == before


@pytest.mark.parametrize("beyond, flush", [(5, True), (15, False)])
def test_move_snaps_to_the_right_edge_within_the_resistance(session, hand, beyond, flush):
    session.start_wm(config=DRAG_CONFIG + "EdgeResistance 0 10\n")
    client, frame = framed(session, "xlogo", "-geometry", "60x60+100+100", name="xlogo")
    fx, fy, fw, fh = geometry(frame)
    bw = frame.get_geometry().border_width
    dx = 1024 - (fx + fw + bw) + beyond
    hand.drag(title_point(session, client, frame), (dx, 0))
    want = 1024 - fw - 2 * bw if flush else fx + dx
    wait_for(lambda: geometry(frame)[:2] == (want, fy), what=f"frame at x {want}")


def test_keyboard_moves_the_outline_and_return_ends_the_move(session, hand):
    session.start_wm(config=DRAG_CONFIG)
    client, frame = framed(session, "xlogo", "-geometry", "60x60+100+100", name="xlogo")
    fx, fy, fw, fh = geometry(frame)
    x, y = title_point(session, client, frame)
    hand.press(x, y)
    # Control steps one pixel, Shift a hundred.
    hand.key("Control_L", True)
    hand.tap("Right")
    hand.tap("Right")
    hand.key("Control_L", False)
    hand.key("Shift_L", True)
    hand.tap("Down")
    hand.key("Shift_L", False)
    hand.user.sync()
    root = session.conn.screen().root
    wait_for(lambda: root.query_pointer().root_y == y + 100, what="pointer moved")
    hand.tap("Return")
    wait_for(lambda: geometry(frame)[:2] == (fx + 2, fy + 100), what="moved by keys")
    hand.release()


def test_corner_drag_moves_the_right_and_bottom_edges(session, hand):
    session.start_wm(config=DRAG_CONFIG)
    client, frame = framed(session, "xlogo", "-geometry", "200x150+100+100", name="xlogo")
    fx, fy, fw, fh = geometry(frame)
    bw = frame.get_geometry().border_width
    # Bottom-right corner handle, a few pixels in from the corner.
    hand.drag((fx + fw - 3, fy + fh - 3), (60, 40))
    # The pointer's own pixel counts, beyond the frame's X border.
    want = (fx, fy, fw + 60 + 1 - bw, fh + 40 + 1 - bw)
    wait_for(lambda: geometry(frame) == want, what=f"frame {want}")


def test_left_side_drag_keeps_the_right_edge(session, hand):
    session.start_wm(config=DRAG_CONFIG)
    client, frame = framed(session, "xterm", "-geometry", "40x10+200+100", name="xterm")
    fx, fy, fw, fh = geometry(frame)
    hints = client.get_wm_normal_hints()
    before = client.get_geometry()
    hand.drag((fx + 2, fy + fh // 2), (-57, 0))

    def resized():
        g = geometry(frame)
        return g != (fx, fy, fw, fh) and g

    x, y, w, h = wait_for(resized, what="frame resized")
    assert x + w == fx + fw and (y, h) == (fy, fh)
    g = client.get_geometry()
    assert g.width > before.width
    assert (g.width - hints.base_width) % hints.width_inc == 0


def test_resize_from_the_title_picks_the_edge_the_pointer_leaves_by(session, hand):
    session.start_wm(config=DRAG_CONFIG.replace("Mouse 1 T A Move", "Mouse 1 T A Resize"))
    client, frame = framed(session, "xlogo", "-geometry", "200x150+300+200", name="xlogo")
    fx, fy, fw, fh = geometry(frame)
    # Out through the top, within a quarter of the width from the left:
    # the top-left corner moves.
    start = (fx + 40, title_point(session, client, frame)[1])
    hand.drag(start, (0, -80), steps=8)
    x, y, w, h = wait_for(lambda: geometry(frame) != (fx, fy, fw, fh) and geometry(frame),
                          what="frame resized")
    assert (x + w, y + h) == (fx + fw, fy + fh)
    assert y < fy and h > fh


def test_escape_ends_a_resize_with_the_old_size(session, hand):
    mod = session.module()
    session.start_wm(config=DRAG_CONFIG)
    client, frame = framed(session, "xlogo", "-geometry", "200x150+100+100", name="xlogo")
    before = geometry(frame)
    hand.drag((before[0] + before[2] - 3, before[1] + before[3] - 3), (60, 40),
         before_release=lambda: hand.tap("Escape"))
    # A module's command runs once the drag is over.
    mod.command("Nop")
    assert geometry(frame) == before


@pytest.mark.parametrize("config", [
    DRAG_CONFIG.replace("Mouse 1 T A Move", "Mouse 1 T A Resize"),
    DRAG_CONFIG + OPAQUE,
    DRAG_CONFIG + "OpaqueMoveSize 0\n",
], ids=["resize", "opaque-move", "outline-move"])
def test_a_press_a_client_sends_starts_no_drag(session, bells, config):
    # Any client can send a press to a title bar, even with no button held:
    # bindings answer to the user's own input only. The key pressed after
    # it (through XTEST) rings once Ortzen has dealt with the sent press.
    session.start_wm(config=config + "Key F5 A A Beep\n")
    client, frame = framed(session, "xlogo", "-geometry", "200x150+300+200", name="xlogo")
    before = geometry(frame)
    conn = session.conn
    root = conn.screen().root
    x, y = title_point(session, client, frame)
    xtest.fake_input(conn, X.MotionNotify, x=x, y=y)
    conn.sync()
    title = frame.query_pointer().child
    origin = root_origin(session, title)
    root.change_attributes(event_mask=X.SubstructureNotifyMask)
    conn.sync()
    title.send_event(event.ButtonPress(
        time=X.CurrentTime, root=root, window=title, same_screen=1, child=X.NONE,
        root_x=x, root_y=y, event_x=x - origin[0], event_y=y - origin[1], state=0, detail=1),
        event_mask=X.ButtonPressMask)
    tap(conn, "F5")
    bells.wait_count(1)
    conn.sync()
    # A drag would have shown the position window.
    while conn.pending_events():
        assert conn.next_event().type != X.MapNotify
    assert root.grab_pointer(False, 0, X.GrabModeAsync, X.GrabModeAsync, X.NONE, X.NONE,
                             X.CurrentTime) == X.GrabSuccess
    conn.ungrab_pointer(X.CurrentTime)
    assert geometry(frame) == before


def corner_start(session, client, frame):
    fx, fy, fw, fh = geometry(frame)
    return fx + fw - 3, fy + fh - 3


def title_start(session, client, frame):
    return geometry(frame)[0] + 40, title_point(session, client, frame)[1]


def corner_grown(before, after):
    x, y, w, h, bw = before
    return after == (x, y, w + 60 + 1 - bw, h + 40 + 1 - bw)


def top_left_moved_up(before, after):
    x, y, w, h, _ = before
    return after[1] < y and (after[0] + after[2], after[1] + after[3]) == (x + w, y + h)


@pytest.mark.parametrize("binding, start, delta, escape, changed", [
    # The edges still go to the last motion before the release.
    ("Mouse 1 T A Move", corner_start, (60, 40), False, corner_grown),
    # An Escape typed before the release aborts, motion after it or not.
    ("Mouse 1 T A Move", corner_start, (60, 40), True, None),
    ("Mouse 1 T A Move", title_point, (60, 40), True, None),
    # From the title the first motion out of the window chooses the edges
    # (top, and left within a quarter of the width); the later ones move them.
    ("Mouse 1 T A Resize", title_start, (0, -80), False, top_left_moved_up),
], ids=["corner", "corner-escape", "move-escape", "title"])
def test_a_drag_read_at_once_ends_as_its_events_say(session, hand, binding, start, delta,
                                                    escape, changed):
    mod = session.module()
    wm = session.start_wm(config=DRAG_CONFIG.replace("Mouse 1 T A Move", binding))
    client, frame = framed(session, "xlogo", "-geometry", "200x150+300+200", name="xlogo")
    before = geometry(frame) + (frame.get_geometry().border_width,)
    x, y = start(session, client, frame)

    def escape_and_go_on():
        hand.tap("Escape")
        hand.move(x + delta[0] + 10, y + delta[1] + 10)

    hand.drag((x, y), delta, steps=8, burst=wm,
              before_release=escape_and_go_on if escape else None)
    if changed:
        wait_for(lambda: changed(before, geometry(frame)), what="frame resized")
    else:
        # A module's command runs once the drag is over.
        mod.command("Nop")
        assert geometry(frame) == before[:4]


# Hostile WM_NORMAL_HINTS: values no window can have. Flags: PPosition 4,
# PMinSize 16, PMaxSize 32, PResizeInc 64, PAspect 128, PBaseSize 256.
BIG = 2**31 - 1
HOSTILE_HINTS = {
    # name: (flags, min, max, inc, aspect (min x, min y, max x, max y), base)
    "aspect terms of 2^31-1": (128, (0, 0), (0, 0), (0, 0), (BIG, 1, BIG, 1), (0, 0)),
    "aspect of 1 to 2^31-1": (128, (0, 0), (0, 0), (0, 0), (1, BIG, 1, BIG), (0, 0)),
    "base of -(2^31-1)": (256, (0, 0), (0, 0), (0, 0), (0, 0, 0, 0), (-BIG, -BIG)),
    "minimum of -(2^31-1)": (16, (-BIG, -BIG), (0, 0), (0, 0), (0, 0, 0, 0), (0, 0)),
    "minimum = maximum = 2^31-1": (48, (BIG, BIG), (BIG, BIG), (0, 0), (0, 0, 0, 0), (0, 0)),
    "base = increment = 2^31-1": (320, (0, 0), (0, 0), (BIG, BIG), (0, 0, 0, 0), (BIG, BIG)),
}


@pytest.mark.parametrize("case", sorted(HOSTILE_HINTS))
def test_absurd_size_hints_count_as_absent(session, hand, case):
    # The client keeps the size it asked for, and both a Resize command
    # and a drag still size it as they would without the hints.
    mod = session.module()
    session.start_wm(config=DRAG_CONFIG)
    flags, mins, maxs, inc, aspect, base = HOSTILE_HINTS[case]
    hints = [flags | 4, 100, 100, 200, 150, *mins, *maxs, *inc, *aspect, *base, 0]
    c = Client(session, x=100, y=100, width=200, height=150, map=False)
    c.set_prop("WM_NORMAL_HINTS", "WM_SIZE_HINTS", 32, hints)
    c.win.map()
    c.d.flush()
    frame = session.wait_framed(c.win)
    wait_for(lambda: geometry(c.win)[2:] == (200, 150), what="client at 200x150")
    mod.command("Resize 300p 200p", window=c.win.id)
    wait_for(lambda: geometry(c.win)[2:] == (300, 200), what="client at 300x200")
    fx, fy, fw, fh = geometry(frame)
    hand.drag((fx + fw - 3, fy + fh - 3), (40, 30))
    bw = frame.get_geometry().border_width
    want = (300 + 40 + 1 - bw, 200 + 30 + 1 - bw)
    wait_for(lambda: geometry(c.win)[2:] == want, what=f"client at {want} after the drag")
