"""Window commands run by a module against a chosen window: stacking,
focus, pointer warps, and waiting for a window to appear."""

import os

from Xlib import X

from capture_helpers import program_placed
from conftest import wait_for


def stacking(session):
    return [w.id for w in session.conn.screen().root.query_tree().children]


def two_framed_windows(session, mod):
    session.start_client("xlogo", "-geometry", "100x100+50+50")
    a = session.find_client("xlogo")
    fa = session.wait_framed(a)
    session.start_client("xterm", "-geometry", "20x6+80+80")
    b = session.find_client("xterm")
    fb = session.wait_framed(b)
    return a, fa, b, fb


IS_VISIBLE = 0x80000


def window_flags(mod, client_id):
    """The window flags Send_WindowList reports for a client."""
    p = mod.listed(client_id)
    assert p, "window not listed"
    return p.body[8]


def above(session, upper, lower):
    order = stacking(session)
    return order.index(upper.id) > order.index(lower.id)


def test_raise_and_lower_restack_the_frame(session):
    mod = session.module()
    session.start_wm()
    a, fa, b, fb = two_framed_windows(session, mod)
    mod.command("Raise", window=a.id)
    wait_for(lambda: above(session, fa, fb), what="xlogo raised")
    mod.command("Lower", window=a.id)
    wait_for(lambda: above(session, fb, fa), what="xlogo lowered")


def test_raiselower_toggles_between_top_and_bottom(session):
    mod = session.module()
    session.start_wm()
    a, fa, b, fb = two_framed_windows(session, mod)
    mod.command("Lower", window=b.id)
    # RaiseLower reads the visibility the server reports; wait until Ortzen
    # has seen the lowered window become obscured.
    wait_for(lambda: not window_flags(mod, b.id) & IS_VISIBLE, what="xterm obscured")
    mod.command("RaiseLower", window=b.id)
    wait_for(lambda: above(session, fb, fa), what="xterm raised")
    # It is now the window last raised: the next RaiseLower lowers it.
    mod.command("RaiseLower", window=b.id)
    wait_for(lambda: above(session, fa, fb), what="xterm lowered")


def test_lower_clears_stays_on_top_until_the_next_raise(session):
    mod = session.module()
    session.start_wm(config='Style "xlogo" StaysOnTop\n')
    a, fa, b, fb = two_framed_windows(session, mod)
    wait_for(lambda: above(session, fa, fb), what="StaysOnTop window above")
    mod.command("Lower", window=a.id)
    mod.command("Raise", window=b.id)
    wait_for(lambda: above(session, fb, fa), what="the lowered window stays below")
    mod.command("Raise", window=a.id)
    mod.command("Raise", window=b.id)
    # StaysOnTop is back: raising another window does not cover it.
    wait_for(lambda: above(session, fa, fb), what="StaysOnTop restored by Raise")


def test_focus_gives_the_client_the_keyboard(session):
    mod = session.module()
    session.start_wm()
    a, fa, b, fb = two_framed_windows(session, mod)
    mod.command("Focus", window=a.id)
    wait_for(lambda: session.conn.get_input_focus().focus.id == a.id, what="focus on xlogo")
    mod.command("Focus 0", window=b.id)
    wait_for(lambda: session.conn.get_input_focus().focus.id == b.id, what="focus on xterm")


def test_warp_to_window_puts_the_pointer_inside_the_frame(session):
    mod = session.module()
    session.start_wm()
    a, fa, b, fb = two_framed_windows(session, mod)
    root = session.conn.screen().root
    g = fa.get_geometry()
    mod.command("WarpToWindow 10p 10p", window=a.id)
    p = root.query_pointer()
    assert (p.root_x, p.root_y) == (g.x + 12, g.y + 12)
    mod.command("WarpToWindow 50 50", window=a.id)
    p = root.query_pointer()
    # Percentages of the frame, measured inside a 2-pixel margin.
    assert (p.root_x, p.root_y) == (g.x + 2 + (g.width - 4) // 2, g.y + 2 + (g.height - 4) // 2)


def test_wait_in_a_configuration_file_holds_the_next_line(session):
    out = os.path.join(session.home, "after-wait.txt")
    marker = os.path.join(session.home, "xlogo-mapped.txt")
    config = (f"Exec xlogo -geometry 60x60+5+5\n"
              f"Wait xlogo\n"
              f"Exec echo waited > {out}\n")
    session.start_wm(config=config, ready=False)
    logo = session.find_client("xlogo")
    session.wait_framed(logo)
    wait_for(lambda: os.path.exists(out) and open(out).read() == "waited\n",
             what="the line after Wait")
    # (No readiness check: the framed xlogo may hold the focus by now.)


class PlainClient:
    """A python-xlib client on its own connection: a window whose size hints
    carry only its program position, optionally listing WM_DELETE_WINDOW."""

    def __init__(self, session, x=100, y=120, w=200, h=150, delete=False):
        from Xlib import display as xdisplay
        self.d = xdisplay.Display(session.xserver.display)
        root = self.d.screen().root
        self.win = root.create_window(x, y, w, h, 0, X.CopyFromParent,
                                      event_mask=X.StructureNotifyMask)
        self.win.set_wm_name("plain")
        self.win.set_wm_class("plain", "Plain")
        program_placed(self.win)
        if delete:
            self.win.set_wm_protocols([self.d.intern_atom("WM_DELETE_WINDOW")])
        self.win.map()
        self.d.sync()
        self.id = self.win.id

    def got_delete(self):
        delete = self.d.intern_atom("WM_DELETE_WINDOW")
        while self.d.pending_events():
            ev = self.d.next_event()
            if ev.type == X.ClientMessage and ev.data[1][0] == delete:
                return True
        self.d.sync()
        return False


def window_gone(win):
    try:
        win.get_attributes()
        return False
    except Exception:
        return True


def geometry(frame):
    g = frame.get_geometry()
    return g.x, g.y, g.width, g.height


def test_maximize_forms_and_restore(session):
    mod = session.module()
    session.start_wm()
    c = PlainClient(session)
    frame = session.wait_framed(session.conn.create_resource_object("window", c.id))
    x, y, w, h = before = geometry(frame)
    mod.command("Maximize 0 100", window=c.id)
    assert geometry(frame) == (x, 0, w, 768)
    mod.command("Maximize", window=c.id)  # restores the rectangle kept before
    assert geometry(frame) == before
    mod.command("Maximize 50 50", window=c.id)
    assert geometry(frame) == (0, 0, 512, 384)
    mod.command("Maximize", window=c.id)
    mod.command("Maximize", window=c.id)  # no values: the whole screen
    assert geometry(frame) == (0, 0, 1024, 768)


def test_stick_twice_toggles_and_announces_twice(session):
    STICKY = 0x4
    mod = session.module()
    session.start_wm()
    c = PlainClient(session)
    session.wait_framed(session.conn.create_resource_object("window", c.id))
    flags = []
    for _ in range(2):
        got = mod.command("Stick", window=c.id)
        # Late configuration packets of the new window may come along too;
        # the last one before CommandDone is the Stick announcement.
        configs = [p for p in got if p.type == 0x20 and p.body[0] == c.id]
        assert configs
        flags.append(configs[-1].body[8] & STICKY)
    assert flags == [STICKY, 0]


def test_close_asks_a_client_with_the_delete_protocol_and_destroy_kills_it(session):
    mod = session.module()
    session.start_wm()
    c = PlainClient(session, delete=True)
    win = session.conn.create_resource_object("window", c.id)
    session.wait_framed(win)
    mod.command("Close", window=c.id)
    wait_for(c.got_delete, what="WM_DELETE_WINDOW message")
    assert win.get_attributes() is not None  # not killed
    mod.command("Destroy", window=c.id)

    wait_for(lambda: window_gone(win), what="client killed")


def test_delete_without_the_protocol_does_nothing(session):
    mod = session.module()
    session.start_wm()
    c = PlainClient(session)
    win = session.conn.create_resource_object("window", c.id)
    frame = session.wait_framed(win)
    mod.command("Delete", window=c.id)
    assert not c.got_delete()
    assert session.frame_of(win).id == frame.id  # still managed and alive
    # Close on the same client kills it, since it cannot be asked.
    mod.command("Close", window=c.id)

    wait_for(lambda: window_gone(win), what="client killed by Close")
