"""Focus and stacking with real frames, driven by the real pointer and
keyboard (XTEST): click to focus with replay, bound clicks, keys passed to
the client, focus follows the mouse, the ICCCM input model, transients and
StaysOnTop windows in the server's stacking order."""

import signal

import pytest
from Xlib import X, Xatom, XK
from Xlib.ext import xtest
from Xlib.protocol import event as xevent

from capture_helpers import program_placed
from conftest import P, wait_for
from fake_input import click, move, tap
from test_bindings import fired, mark, set_caps_lock
from test_menus import SYNC, settle
from test_modules import managed


class Client:
    """A python-xlib client on its own connection, with exact hints, that
    records the input it receives."""

    def __init__(self, session, name, x=100, y=100, w=200, h=150, input_hint=None,
                 take_focus=False, transient_for=None):
        self.conn = session.xserver.connect()
        self.session = session
        root = self.conn.screen().root
        self.win = root.create_window(
            x, y, w, h, 0, self.conn.screen().root_depth,
            background_pixel=self.conn.screen().white_pixel,
            event_mask=X.ButtonPressMask | X.KeyPressMask | X.FocusChangeMask |
            X.StructureNotifyMask)
        self.win.set_wm_name(name)
        self.win.set_wm_class(name, "OrtzTest")
        program_placed(self.win)
        if input_hint is not None:
            self.win.set_wm_hints(flags=Xlib_InputHint, input=int(input_hint))
        if take_focus:
            self.win.set_wm_protocols([self.conn.intern_atom("WM_TAKE_FOCUS")])
        if transient_for is not None:
            self.win.set_wm_transient_for(transient_for.win)
        self.win.map()
        self.conn.sync()
        self.events = []
        session.clients_x.append(self)
        wait_for(lambda: self.frame() is not None, what=f"{name} framed")
        wait_for(lambda: self.win.get_attributes().map_state == X.IsViewable,
                 what=f"{name} mapped")

    def pump(self):
        while self.conn.pending_events():
            self.events.append(self.conn.next_event())
        return self.events

    def got(self, kind, pred=lambda e: True):
        return [e for e in self.pump() if e.type == kind and pred(e)]

    def frame(self):
        """The child of the root that holds this window, when reparented."""
        w = self.session.conn.create_resource_object("window", self.win.id)
        top = self.session.frame_of(w)
        return None if top.id == w.id else top

    def point(self, dx, dy):
        """Root coordinates of a point of the client window."""
        pos = self.win.translate_coords(self.conn.screen().root, 0, 0)
        return -pos.x + dx, -pos.y + dy

    def center(self):
        g = self.win.get_geometry()
        pos = self.win.translate_coords(self.conn.screen().root, 0, 0)
        return -pos.x + g.width // 2, -pos.y + g.height // 2

    def close(self):
        try:
            self.conn.close()
        except Exception:
            pass


Xlib_InputHint = 1  # the InputHint bit of WM_HINTS


@pytest.fixture
def xsession(session):
    session.clients_x = []
    yield session
    for c in session.clients_x:
        c.close()


def focus_window(session):
    return session.conn.get_input_focus().focus


def has_focus(session, client):
    f = focus_window(session)
    return not isinstance(f, int) and f.id == client.win.id


def stacking(session):
    return [w.id for w in session.conn.screen().root.query_tree().children]


def above(session, upper, lower):
    order = stacking(session)
    return order.index(upper.frame().id) > order.index(lower.frame().id)


def test_click_focuses_raises_and_reaches_the_client(xsession):
    s = xsession
    s.start_wm(config="")
    a = Client(s, "alpha", 50, 50)
    b = Client(s, "beta", 120, 90)  # overlaps alpha, mapped later, on top
    wait_for(lambda: has_focus(s, b), what="beta focused on map")
    assert above(s, b, a)

    # A point of alpha that beta does not cover.
    click(s.conn, *a.point(10, 10))
    wait_for(lambda: has_focus(s, a), what="alpha focused by the click")
    wait_for(lambda: above(s, a, b), what="alpha raised")
    wait_for(lambda: a.got(X.ButtonPress), what="alpha to receive the replayed click")


def test_control_click_runs_the_binding_instead(xsession):
    s = xsession
    wm = s.start_wm(config=f"Mouse 1 W C {mark('ctrl')}\nKey F4 A A Quit\n")
    a = Client(s, "alpha", 50, 50)
    b = Client(s, "beta", 300, 300)
    wait_for(lambda: has_focus(s, b), what="beta focused on map")
    click(s.conn, *a.point(10, 10), hold=["Control_L"])
    wm.expect_diag("ERROR", "Read", "file 'ortz-mark-ctrl' not found")
    assert has_focus(s, b)
    assert not a.got(X.ButtonPress)


def test_unbound_key_over_a_frame_reaches_the_client(xsession):
    s = xsession
    # The title binding grabs F6 on every frame; over the client area it has
    # no binding, so the press goes on to the client.
    wm = s.start_wm(config=f"Key F6 T N {mark('title')}\n")
    a = Client(s, "alpha", 50, 50)
    wait_for(lambda: has_focus(s, a), what="alpha focused")
    move(s.conn, *a.center())
    tap(s.conn, "F6")
    code = s.conn.keysym_to_keycode(XK.string_to_keysym("F6"))
    wait_for(lambda: a.got(X.KeyPress, lambda e: e.detail == code), what="F6 at the client")
    assert not fired(wm, "title")


def test_any_button_window_binding_grabs_buttons_1_to_3(xsession):
    s = xsession
    wm = s.start_wm(config=SYNC + f"Mouse 0 W N {mark('any')}\n")
    a = Client(s, "alpha", 50, 50)
    wait_for(lambda: has_focus(s, a), what="alpha focused")
    # One click at a time: after a bound click Ortzen waits for the buttons
    # to be up and drops pointer events queued meanwhile, after the command
    # has run.
    for n, button in enumerate((1, 2, 3), 1):
        click(s.conn, *a.point(10, 10), button=button)
        wait_for(lambda: wm.stderr().count("ortz-mark-any") == n, what=f"bound click {n}")
        settle(s)
    assert not a.got(X.ButtonPress)


def frame_children(session, client):
    return len(client.frame().query_tree().children)


@pytest.mark.parametrize("letters, left, right", [("1 2", 1, 1), ("9 0", 5, 5), ("3 A", 2, 0)])
def test_title_button_letters_set_the_number_of_buttons(xsession, letters, left, right):
    s = xsession
    first, second = letters.split()
    s.start_wm(config=f"Mouse 1 {first} N Nop\nMouse 1 {second} N Nop\n")
    c = Client(s, "one", 50, 50, w=500)
    # Title buttons are the small windows on the title bar's row, left or
    # right of its middle.
    boxes = [w.get_geometry() for w in c.frame().query_tree().children]
    title = max((g for g in boxes if g.height < 40), key=lambda g: g.width)
    middle = title.x + title.width // 2
    row = [g.x for g in boxes if g.width < 40 and g.y >= title.y and
           g.y + g.height <= title.y + title.height + 2]
    assert (sum(x < middle for x in row), sum(x > middle for x in row)) == (left, right)


@pytest.mark.parametrize("style, keeps", [("MouseFocus", False), ("SloppyFocus", True)])
def test_entering_the_root(xsession, style, keeps):
    s = xsession
    wm = s.start_wm(config=f'Style "*" {style}\nKey F7 A A {mark("after")}\n')
    a = Client(s, "alpha", 100, 100)
    move(s.conn, 150, 150)
    wait_for(lambda: has_focus(s, a), what="focus to follow the pointer")
    xtest.fake_input(s.conn, X.MotionNotify, x=800, y=600)
    # The key is handled after the crossing onto the root.
    tap(s.conn, "F7")
    wait_for(lambda: fired(wm, "after"), what="the key after the crossing")
    if keeps:
        assert has_focus(s, a)
    else:
        g = focus_window(s).get_geometry()
        assert (g.x, g.y, g.width, g.height) == (-10, -10, 10, 10)


@pytest.mark.parametrize("lenient", [False, True], ids=["strict", "lenience"])
def test_input_false_with_take_focus(xsession, lenient):
    s = xsession
    config = 'Style "shy" Lenience\n' if lenient else ""
    s.start_wm(config=config)
    b = Client(s, "beta", 400, 300)
    wait_for(lambda: has_focus(s, b), what="beta focused")
    c = Client(s, "shy", 50, 50, input_hint=False, take_focus=True)
    take_focus = s.conn.intern_atom("WM_TAKE_FOCUS")

    def took(e):
        return e.client_type == s.conn.intern_atom("WM_PROTOCOLS") and \
            e.data[1][0] == take_focus

    click(s.conn, *c.point(10, 10))
    wait_for(lambda: c.got(X.ClientMessage, took), what="WM_TAKE_FOCUS")
    if lenient:
        wait_for(lambda: has_focus(s, c), what="lenient window focused")
    else:
        assert has_focus(s, b)


def test_raise_brings_transients_and_stays_on_top_windows_stay_above(xsession):
    s = xsession
    s.start_wm(config='Style "ontop" StaysOnTop\n')
    top = Client(s, "ontop", 600, 400)
    leader = Client(s, "leader", 50, 50)
    dialog = Client(s, "dialog", 100, 100, transient_for=leader)
    # Covers the right parts of leader and dialog and part of ontop.
    other = Client(s, "other", 160, 20, w=500, h=420)
    wait_for(lambda: above(s, other, leader) and above(s, other, dialog), what="other on top")
    assert above(s, top, other), "a new window goes below the StaysOnTop one"

    click(s.conn, *leader.point(10, 10))
    wait_for(lambda: above(s, leader, other), what="leader raised")
    assert above(s, dialog, leader), "the transient comes along, above its leader"
    assert above(s, dialog, other)
    assert above(s, top, dialog), "StaysOnTop stays above all"


def test_caps_lock_click_focuses_a_window_that_had_the_focus_before(xsession):
    # The focus-click grabs a window gets back when it loses the focus work
    # with Caps Lock on, like the ones it got when it was captured.
    s = xsession
    s.start_wm(config="")
    a = Client(s, "alpha", 50, 50)
    b = Client(s, "beta", 400, 300)
    wait_for(lambda: has_focus(s, b), what="beta focused on map")
    click(s.conn, *a.point(10, 10))
    wait_for(lambda: has_focus(s, a), what="alpha focused")
    click(s.conn, *b.point(10, 10))
    wait_for(lambda: has_focus(s, b), what="beta focused again")
    set_caps_lock(s.conn, True)
    try:
        click(s.conn, *a.point(10, 10))
        wait_for(lambda: has_focus(s, a), what="alpha focused with Caps Lock on")
    finally:
        set_caps_lock(s.conn, False)


def test_corner_and_side_contexts(xsession):
    s = xsession
    wm = s.start_wm(config=SYNC + f"Mouse 1 F N {mark('corner')}\nMouse 1 S N {mark('side')}\n"
                                  f"Mouse 1 T N {mark('title')}\n")
    a = Client(s, "alpha", 100, 100, w=300, h=200)
    wait_for(lambda: has_focus(s, a), what="alpha focused")
    g = a.frame().get_geometry()
    click(s.conn, g.x + 2, g.y + 2)  # top-left corner handle
    wm.expect_diag("ERROR", "Read", "file 'ortz-mark-corner' not found")
    settle(s)  # the next click must not meet the end of this one
    click(s.conn, g.x + g.width // 2, g.y + 2)  # top side
    wm.expect_diag("ERROR", "Read", "file 'ortz-mark-side' not found")
    assert not fired(wm, "title")


def test_focus_click_on_the_title_also_runs_the_title_binding(xsession):
    # The focusing click is replayed; on the title it then meets the title
    # binding of the now focused window.
    s = xsession
    wm = s.start_wm(config=f"Mouse 1 T N {mark('title')}\n")
    a = Client(s, "alpha", 50, 50, w=300)
    b = Client(s, "beta", 500, 400)
    wait_for(lambda: has_focus(s, b), what="beta focused on map")
    x, y = a.point(150, -8)  # in the title bar above the client
    click(s.conn, x, y)
    wait_for(lambda: has_focus(s, a), what="alpha focused")
    wm.expect_diag("ERROR", "Read", "file 'ortz-mark-title' not found")


def test_raise_it_focuses_raises_and_announces(xsession):
    s = xsession
    mod = s.module()
    s.start_wm(config="")
    a = Client(s, "alpha", 50, 50)
    b = Client(s, "beta", 60, 60, w=400, h=300)  # covers alpha
    wait_for(lambda: above(s, b, a) and has_focus(s, b), what="beta on top and focused")
    config = managed(mod, "alpha")
    record = config.body[2]

    # A frame moved wholly off the screen comes back to the corner.
    a.win.configure(x=-3000, y=-3000)
    a.conn.sync()
    wait_for(lambda: a.frame().get_geometry().x < -1000, what="alpha off the screen")
    since = len(mod.packets())
    mod.command(f"Raise_it {record}")
    wait_for(lambda: has_focus(s, a), what="alpha focused")
    assert above(s, a, b)
    g = a.frame().get_geometry()
    assert (g.x, g.y) == (0, 0)
    raised = mod.wait_packet(P.WindowRaised, lambda p: p.body[0] == a.win.id, since=since)
    assert raised.body[1] == a.frame().id and raised.body[2] == record


def test_pointer_passing_over_a_window_does_not_focus_it(xsession):
    s = xsession
    mod = s.module()
    wm = s.start_wm(config='Style "*" SloppyFocus\n')
    a = Client(s, "alpha", 50, 50)
    b = Client(s, "beta", 400, 300)
    move(s.conn, b.point(10, 10)[0], b.point(10, 10)[1])
    wait_for(lambda: has_focus(s, b), what="beta focused by the pointer")

    # Stopped, Ortzen finds alpha's enter and leave queued together.
    wm.signal(signal.SIGSTOP)
    try:
        for x, y in (a.point(10, 10), (900, 700)):
            xtest.fake_input(s.conn, X.MotionNotify, x=x, y=y)
            s.conn.sync()  # else the server may fold the two motions into one
    finally:
        wm.signal(signal.SIGCONT)
    mod.command("Nop")  # module input waits until the X events are handled
    assert has_focus(s, b)

    # Entering alpha and staying there does focus it.
    move(s.conn, a.point(10, 10)[0], a.point(10, 10)[1])
    wait_for(lambda: has_focus(s, a), what="alpha focused by the pointer")


def test_focus_moves_on_when_the_focused_click_to_focus_window_goes(xsession):
    s = xsession
    s.start_wm(config="")
    a = Client(s, "alpha", 50, 50)
    b = Client(s, "beta", 400, 300)
    wait_for(lambda: has_focus(s, b), what="beta focused on map")
    # The pointer rests away from both; the hand-over's crossing events
    # still give the focus to the next window of the list.
    move(s.conn, 900, 20)
    b.win.destroy()
    b.conn.sync()
    wait_for(lambda: has_focus(s, a), what="alpha to get the focus")
