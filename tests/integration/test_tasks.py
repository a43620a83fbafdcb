"""OrtzenTasks driven as a user drives it: its buttons come and go with the
windows, and clicks on them bring windows back from their icons, to their
desk and page, and iconify the window that has the focus."""

import fake_input
from bundled_modules import STYLES, TASKS, find_by_class, mapped_children, to_root
from capture_helpers import Client
from conftest import P, wait_for

CONFIG = STYLES + 'Style "skipped" WindowListSkip\n' + f"Module {TASKS}\n"


def start(session, extra=""):
    mod = session.module()
    session.start_wm(config=CONFIG + extra)
    return mod, find_by_class(session, "OrtzenTasks")


def buttons(bar):
    """The button windows from the left."""
    return [w for w, _ in sorted(mapped_children(bar), key=lambda c: c[1][0])]


def click_button(session, bar, index):
    def nth():
        got = buttons(bar)
        return got[index] if len(got) > index else None
    b = wait_for(nth, what=f"button {index}")
    g = b.get_geometry()
    fake_input.click(session.conn, *to_root(session, b, g.width // 2, g.height // 2))


def test_along_the_bottom_edge_with_the_edge_reserved(session):
    _, bar = start(session)
    frame = session.frame_of(bar).get_geometry()
    g = bar.get_geometry()
    assert (frame.x, frame.width) == (0, 1024) and frame.y + g.height == 768
    strut = bar.get_full_property(session.conn.intern_atom("_NET_WM_STRUT_PARTIAL"), 0).value
    assert list(strut) == [0, 0, 0, g.height, 0, 0, 0, 0, 0, 0, 0, 1023]


def test_a_top_bar_reserves_the_top(session):
    _, bar = start(session, "*OrtzenTasksGeometry 400x30+100+0\n")
    frame = session.frame_of(bar).get_geometry()
    assert (frame.x, frame.y, frame.width, frame.height) == (100, 0, 400, 30)
    strut = bar.get_full_property(session.conn.intern_atom("_NET_WM_STRUT_PARTIAL"), 0).value
    assert list(strut) == [0, 0, 30, 0, 0, 0, 0, 0, 100, 499, 0, 0]


def test_buttons_follow_new_and_destroyed_windows(session):
    mod, bar = start(session)
    wait_for(lambda: buttons(bar) == [], what="an empty list")
    a = Client(session, x=100, y=100, name="first")
    session.wait_framed(a.win)
    wait_for(lambda: len(buttons(bar)) == 1, what="a button for the first window")
    b = Client(session, x=300, y=100, name="second")
    session.wait_framed(b.win)
    # Windows that skip the window list get no button.
    c = Client(session, x=500, y=100, name="skipped", wm_class=("skipped", "Skipped"))
    session.wait_framed(c.win)
    wait_for(lambda: len(buttons(bar)) == 2, what="a button for the second window")
    first, second = buttons(bar)
    assert first.get_geometry().x < second.get_geometry().x
    a.kill()
    wait_for(lambda: [w.id for w in buttons(bar)] == [second.id], what="the first button to go")


def test_clicks_deiconify_focus_and_iconify(session):
    mod, bar = start(session)
    client = Client(session, x=100, y=100, name="iconic")
    session.wait_framed(client.win)
    wid = client.win.id
    mod.command("Iconify", window=wid)
    wait_for(lambda: len(buttons(bar)) == 1, what="the button")
    # (what the click does, the packet that shows it)
    for step, packet in [("de-iconifies", P.WindowDeiconified), ("iconifies", P.WindowIconified),
                         ("de-iconifies again", P.WindowDeiconified)]:
        since = len(mod.packets())
        click_button(session, bar, 0)
        mod.wait_packet(packet, lambda p: p.body[0] == wid, since=since)
        if packet == P.WindowDeiconified:
            mod.wait_packet(P.FocusChanged, lambda p: p.body[0] == wid, since=since)
            session.wait_framed(client.win)
        # Ortzen has written the same packets to the bar: it answers this
        # probe's command only after the broadcast is out.
        mod.command("Nop")


def test_a_click_goes_to_the_windows_desk_and_page(session):
    mod, bar = start(session)
    here = Client(session, x=100, y=100, name="here")
    there = Client(session, x=100, y=100, name="there")
    for c in (here, there):
        session.wait_framed(c.win)
    mod.command("Move 1124p 868p", window=there.win.id)  # page (1, 1)
    mod.command("WindowsDesk 1", window=there.win.id)
    focus_from = len(mod.packets())
    mod.command("Focus 0", window=here.win.id)
    # The focus change is told when the server's FocusIn comes; the click
    # must come after it (on the focused window's button it would iconify).
    mod.wait_packet(P.FocusChanged, lambda p: p.body[0] == here.win.id, since=focus_from)
    mod.command("Nop")  # and the bar has it too (see above)
    wait_for(lambda: len(buttons(bar)) == 2, what="two buttons")
    since = len(mod.packets())
    click_button(session, bar, 1)
    mod.wait_packet(P.DeskChanged, lambda p: p.signed[0] == 1, since=since)
    mod.wait_packet(P.PageChanged, lambda p: p.signed[:3] == [1024, 768, 1], since=since)
    mod.wait_packet(P.FocusChanged, lambda p: p.body[0] == there.win.id, since=since)
    session.wait_framed(there.win)
