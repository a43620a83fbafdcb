"""The virtual desktop with real clients: desk switches hide and show
frames, page changes move them by whole screens, sticky windows stay, edge
paging through the pan frames, and desks surviving a restart. The screen is
1024x768, so the default desktop of 3x3 pages has a viewport maximum of
(2048, 1536)."""

import platform

import pytest
from Xlib import X

from conftest import P, SLEEP_SYSCALLS, in_short_sleep, wait_for
from fake_input import move, tap

W, H = 1024, 768
VMAX = (2 * W, 2 * H)


def frame_geometry(session, frame):
    g = frame.get_geometry()
    return g.x, g.y


def viewable(frame):
    return frame.get_attributes().map_state == X.IsViewable


def page(packet):
    """Viewport x, y, desk, max x, max y of a PageChanged packet."""
    return tuple(packet.signed[:5])


def pages(packets):
    return [page(p) for p in packets if p.type == P.PageChanged]


def desks(packets):
    return [p.signed[0] for p in packets if p.type == P.DeskChanged]


def config_of(mod, client):
    """The WindowConfigured body Send_WindowList reports for a client."""
    p = mod.listed(client.id)
    assert p, "window not listed"
    return p.signed


def xlogo(session, geometry="100x100+50+50"):
    session.start_client("xlogo", "-geometry", geometry)
    client = session.find_client("xlogo")
    return client, session.wait_framed(client)


def xterm(session, geometry="20x5+300+200"):
    session.start_client("xterm", "-geometry", geometry)
    client = session.find_client("xterm")
    return client, session.wait_framed(client)


def pointer(session):
    p = session.conn.screen().root.query_pointer()
    return p.root_x, p.root_y


def pan_frames(session):
    """Ortzen's pan frames by side: the 2-pixel input-only strips on the root."""
    sides = {(0, 0, W, 2): "top", (0, 2, 2, H - 4): "left", (W - 2, 2, 2, H - 4): "right",
             (0, H - 2, W, 2): "bottom"}
    found = {}
    for w in session.top_level_windows():
        if w.get_attributes().win_class != X.InputOnly:
            continue
        g = w.get_geometry()
        side = sides.get((g.x, g.y, g.width, g.height))
        if side:
            found[side] = w
    return found


def mapped_pan_frames(session):
    return {side for side, w in pan_frames(session).items() if viewable(w)}


# ---------------------------------------------------------------- desks


def test_desk_switch_hides_and_shows_frames_and_announces_it(session):
    mod = session.module()
    session.start_wm()
    logo, frame = xlogo(session)

    got = mod.command("Desk 0 1")
    assert desks(got) == [1]
    wait_for(lambda: not viewable(frame), what="frame hidden on desk 1")
    # The client itself stays mapped inside its hidden frame: no withdrawal.
    assert logo.get_attributes().map_state == X.IsUnviewable
    assert config_of(mod, logo)[7] == 0

    # Asking for the desk already shown does nothing, not even a packet.
    assert desks(mod.command("Desk 0 1")) == []

    got = mod.command("Desk -1 0")
    assert desks(got) == [0]
    wait_for(lambda: viewable(frame), what="frame shown again on desk 0")
    # Relative switches are not bounded.
    assert desks(mod.command("Desk -1 0")) == [-1]
    assert desks(mod.command("Desk 1 0")) == [0]


def test_focus_from_another_desk_goes_to_the_window(session):
    mod = session.module()
    session.start_wm()
    logo, frame = xlogo(session)
    # Ortzen gives the focus with the time of the latest event it saw. The
    # first window was focused before any event, at the server's current
    # time; an event from now on makes later focus changes count.
    root = session.conn.screen().root
    root.change_property(session.conn.intern_atom("ORTZ_TEST_TICK"), 31, 8, b"1")
    session.sync()
    mod.command("Desk 0 3")
    wait_for(lambda: not viewable(frame), what="frame hidden")

    got = mod.command("Focus", window=logo.id)
    assert desks(got) == [0]
    wait_for(lambda: viewable(frame), what="frame shown by Focus")
    wait_for(lambda: session.conn.get_input_focus().focus.id == logo.id, what="focus on xlogo")


def test_window_list_choice_goes_to_the_desk_and_page(session):
    from capture_helpers import Client
    from test_menus import wait_menus, wait_no_menus
    mod = session.module()
    session.start_wm(config="Key F3 A A WindowList\n")
    here = Client(session, name="dl-here", x=100, y=100, wm_class=("dl-here", "Probe"))
    there = Client(session, name="dl-there", x=W + 76, y=50, wm_class=("dl-there", "Probe"))
    frames = [session.wait_framed(c.win) for c in (here, there)]
    assert frame_geometry(session, frames[1])[0] >= W  # on the page to the right
    mod.command("WindowsDesk 2", window=there.win.id)
    wait_for(lambda: not viewable(frames[1]), what="window sent to desk 2")

    since = len(mod.packets())
    tap(session.conn, "F3")
    wait_menus(session.conn, 1)
    tap(session.conn, "2")  # the second entry: the window on desk 2
    wait_no_menus(session.conn)
    mod.wait_packet(P.DeskChanged, lambda p: p.signed[0] == 2, since=since)
    mod.wait_packet(P.PageChanged, lambda p: page(p) == (W, 0, 2, *VMAX), since=since)
    wait_for(lambda: viewable(frames[1]), what="chosen window shown")
    assert 0 <= frame_geometry(session, frames[1])[0] < W
    assert not viewable(frames[0])
    wait_for(lambda: session.conn.get_input_focus().focus.id == there.win.id,
             what="chosen window focused")


def test_warp_to_window_on_another_page(session):
    mod = session.module()
    session.start_wm()
    term, frame = xterm(session, geometry=f"20x5+{W + 200}+{H + 100}")
    x0, y0 = frame_geometry(session, frame)
    got = mod.command("WarpToWindow 50 50", window=term.id)
    assert pages(got) == [(W, H, 0, *VMAX)]
    g = frame.get_geometry()
    assert (g.x, g.y) == (x0 - W, y0 - H)
    assert pointer(session) == (g.x + 2 + (g.width - 4) // 2, g.y + 2 + (g.height - 4) // 2)


def test_windows_desk_moves_one_window(session):
    mod = session.module()
    session.start_wm()
    logo, frame = xlogo(session)
    # The capture's own announcements may still be on their way.
    mod.command("Nop")

    got = mod.command("WindowsDesk 2", window=logo.id)
    assert [p.signed[7] for p in got if p.type == P.WindowConfigured] == [2]
    wait_for(lambda: not viewable(frame), what="frame sent away")

    # From one hidden desk to another: still hidden, still announced.
    got = mod.command("WindowsDesk 3", window=logo.id)
    assert [p.signed[7] for p in got if p.type == P.WindowConfigured] == [3]
    assert not viewable(frame)

    # Back to the desk shown: mapped again.
    mod.command("WindowsDesk 0", window=logo.id)
    wait_for(lambda: viewable(frame), what="frame back on the current desk")

    # Its own desk again changes nothing.
    assert [p for p in mod.command("WindowsDesk 0", window=logo.id)
            if p.type == P.WindowConfigured] == []

    wm = session.wms[-1]
    mod.command("WindowsDesk", window=logo.id)
    wm.expect_diag("ERROR", "changeWindowsDesk", "WindowsDesk requires one argument")
    assert viewable(frame)


def test_sticky_window_stays_on_the_screen_and_on_every_desk(session):
    mod = session.module()
    session.start_wm(config='Style "xlogo" Sticky\n')
    logo, sticky = xlogo(session)
    term, plain = xterm(session)
    sticky_at = frame_geometry(session, sticky)
    plain_at = frame_geometry(session, plain)

    mod.command("GotoPage 1 1")
    wait_for(lambda: frame_geometry(session, plain) == (plain_at[0] - W, plain_at[1] - H),
             what="plain window moved by one page")
    assert frame_geometry(session, sticky) == sticky_at

    mod.command("Desk 0 4")
    wait_for(lambda: not viewable(plain), what="plain window hidden")
    assert viewable(sticky)
    # The sticky window now lives on the desk shown.
    assert config_of(mod, logo)[7] == 4
    # Sending a sticky window to another desk only announces it.
    got = mod.command("WindowsDesk 1", window=logo.id)
    assert [p.signed[7] for p in got if p.type == P.WindowConfigured] == [4]
    assert viewable(sticky)


def test_icons_move_with_the_view_and_hide_with_their_desk(session):
    from test_icons import ICONIC, hinted_client, icon_windows, wait_state
    mod = session.module()
    session.start_wm(config='Style "pinned" StickyIcon\n')
    moving = hinted_client(session, "moving", x=100, y=100)
    pinned = hinted_client(session, "pinned", x=400, y=100)
    for c in (moving, pinned):
        session.wait_framed(c.win)
        mod.command("Iconify", window=c.win.id)
        wait_state(session, c.win, ICONIC)
    labels = {c: session.conn.create_resource_object("window", icon_windows(mod, c.win)[0])
              for c in (moving, pinned)}
    x0, y0 = frame_geometry(session, labels[moving])

    got = mod.command("GotoPage 1 0")
    moved = [p.signed for p in got if p.type == P.IconMoved and p.body[0] == moving.win.id]
    assert [m[3] for m in moved] == [x0 - W]
    assert frame_geometry(session, labels[moving]) == (x0 - W, y0)
    # The sticky icon stays on the screen.
    px, py = frame_geometry(session, labels[pinned])
    assert 0 <= px < W and 0 <= py < H

    mod.command("Desk 0 1")
    wait_for(lambda: not viewable(labels[moving]), what="icon hidden with its desk")
    assert viewable(labels[pinned])
    mod.command("Desk 0 0")
    wait_for(lambda: viewable(labels[moving]), what="icon shown again")


def test_page_change_keeps_icon_labels_under_their_pictures(session):
    from Xlib import Xutil
    from capture_helpers import Client, geometry
    from test_icons import CHAR_W, ICONIC, bitmap, icon_windows, wait_state
    mod = session.module()
    session.start_wm()
    pixmap = bitmap(session, 16, 16)
    icons = {}
    for name, x in (("a-rather-long-icon-name", 300), ("quiet", 600)):
        c = Client(session, x=x, y=100, name=name, wm_class=(name, name), map=False,
                   hints={"flags": Xutil.PPosition, "x": x, "y": 100})
        c.win.set_wm_hints(flags=Xutil.IconPixmapHint, icon_pixmap=pixmap)
        c.win.map()
        c.d.flush()
        session.wait_framed(c.win)
        mod.command("Iconify", window=c.win.id)
        wait_state(session, c.win, ICONIC)
        icons[name] = c, [session.conn.create_resource_object("window", w)
                          for w in icon_windows(mod, c.win)]
    focused, _ = icons["a-rather-long-icon-name"]
    mod.command("Focus 0", window=focused.win.id)
    # The focused label is as wide as the name and centred under the
    # 20-pixel picture; the other label is as wide as its picture.
    wide = len("a-rather-long-icon-name") * CHAR_W + 6

    def labels_under_pictures():
        for c, (label, picture) in icons.values():
            px, py, pw, ph = geometry(picture)
            lw = wide if c is focused else pw
            if geometry(label)[:3] != (px - (lw - pw) // 2, py + ph, lw):
                return False
        return True

    wait_for(labels_under_pictures, what="labels under their pictures")
    start = {name: frame_geometry(session, pic) for name, (_, (_, pic)) in icons.items()}
    for view in ((1, 0), (0, 0)):
        mod.command(f"GotoPage {view[0]} {view[1]}")
        assert {name: frame_geometry(session, pic) for name, (_, (_, pic)) in icons.items()} \
            == {name: (x - view[0] * W, y) for name, (x, y) in start.items()}
        assert labels_under_pictures()


# ---------------------------------------------------------------- pages


def test_goto_page_moves_frames_by_whole_screens(session):
    mod = session.module()
    session.start_wm()
    logo, frame = xlogo(session)
    x0, y0 = frame_geometry(session, frame)

    cases = [
        ("GotoPage 1 0", (W, 0)),
        ("GotoPage 2 1", (2 * W, H)),
        # Outside the desktop: clamped to its last page.
        ("GotoPage 5 5", VMAX),
        ("GotoPage -3 0", (0, 0)),
    ]
    for line, (vx, vy) in cases:
        got = mod.command(line)
        assert pages(got) == [(vx, vy, 0, *VMAX)], line
        wait_for(lambda: frame_geometry(session, frame) == (x0 - vx, y0 - vy), what=line)

    # The page already shown: announced all the same, nothing moves.
    assert pages(mod.command("GotoPage 0 0")) == [(0, 0, 0, *VMAX)]
    assert frame_geometry(session, frame) == (x0, y0)


def test_goto_page_argument_errors(session):
    mod = session.module()
    wm = session.start_wm()
    assert pages(mod.command("GotoPage 1")) == []
    wm.expect_diag("ERROR", "goto_page_func", "GotoPage requires two arguments")
    # A unit letter is reported and the page changes anyway.
    assert pages(mod.command("GotoPage 1p 1p")) == [(W, H, 0, *VMAX)]
    wm.expect_diag("ERROR", "goto_page_func", "GotoPage arguments should be unitless")


@pytest.mark.parametrize("start,line,expected", [
    ((0, 0), "Scroll 50 0", (W // 2, 0)),
    ((0, 0), "Scroll 10p 20p", (10, 20)),
    ((0, 0), "Scroll 0 -100", (0, 0)),
    ((W, H), "Scroll 300 300", VMAX),
    # Wrapping reads pages row by row.
    ((2 * W, 0), "Scroll 100000 0", (0, H)),
    (VMAX, "Scroll 100000 0", (0, 0)),
    ((0, 0), "Scroll -100000 0", VMAX),
    ((0, 2 * H), "Scroll 0 100000", (W, 0)),
    ((W, 0), "Scroll 0 -100000", (0, 2 * H)),
])
def test_scroll(session, start, line, expected):
    mod = session.module()
    session.start_wm()
    logo, frame = xlogo(session)
    x0, y0 = frame_geometry(session, frame)
    mod.command(f"GotoPage {start[0] // W} {start[1] // H}")
    got = mod.command(line)
    assert pages(got) == [(*expected, 0, *VMAX)]
    wait_for(lambda: frame_geometry(session, frame) == (x0 - expected[0], y0 - expected[1]),
             what="frame moved with the viewport")


def test_desktop_size_bounds_the_pages(session):
    mod = session.module()
    session.start_wm(config="DesktopSize 2 1\n")
    assert pages(mod.command("GotoPage 5 5")) == [(W, 0, 0, W, 0)]


# ---------------------------------------------------------------- edge paging


def test_pan_frames_follow_the_viewport(session):
    mod = session.module()
    session.start_wm()
    wait_for(lambda: mapped_pan_frames(session) == {"right", "bottom"},
             what="pan frames towards the other pages at start-up")
    mod.command("GotoPage 1 1")
    assert mapped_pan_frames(session) == {"top", "left", "right", "bottom"}
    mod.command("GotoPage 2 2")
    assert mapped_pan_frames(session) == {"top", "left"}
    mod.command("EdgeScroll 0 100")
    assert mapped_pan_frames(session) == {"top"}
    mod.command("GotoPage 0 0")
    assert mapped_pan_frames(session) == {"bottom"}
    mod.command("EdgeScroll 0 0")
    assert mapped_pan_frames(session) == set()


@pytest.mark.parametrize("edge_scroll,push,expected_view,expected_pointer", [
    # Default step of 100 pixels; the pointer is carried back by the step.
    ("", (W - 1, 300), (100, 0), (W - 1 - 100, 300)),
    ("", (500, H - 1), (0, 100), (500, H - 1 - 100)),
    # Whole screens: the pointer lands just inside the opposite edge.
    ("EdgeScroll 100 100", (W - 1, 300), (W, 0), (3, 300)),
    ("EdgeScroll 100 100", (500, H - 1), (0, H), (500, 3)),
])
def test_edge_paging_moves_the_view_and_the_pointer(session, edge_scroll, push, expected_view,
                                                   expected_pointer):
    mod = session.module()
    session.start_wm(config=edge_scroll + "\n")
    logo, frame = xlogo(session)
    x0, y0 = frame_geometry(session, frame)
    move(session.conn, 400, 400)
    since = len(mod.packets())
    move(session.conn, *push)
    got = mod.wait_packet(P.PageChanged, since=since)
    assert page(got) == (*expected_view, 0, *VMAX)
    edge = mod.wait_packet(P.EdgePointer, since=since)
    assert edge.signed[:2] == list(push)
    mod.command("Nop")
    assert pointer(session) == expected_pointer
    assert frame_geometry(session, frame) == (x0 - expected_view[0], y0 - expected_view[1])


def test_edge_paging_wraps_only_when_asked(session):
    mod = session.module()
    session.start_wm(config="EdgeScroll 100000 100000\n")
    # At start-up the view is in the first column: no left frame yet.
    wait_for(lambda: mapped_pan_frames(session) == {"right", "bottom"}, what="start-up frames")

    mod.command("GotoPage 2 0")
    # Wrapping keeps the right frame at the last column.
    assert mapped_pan_frames(session) == {"left", "right", "bottom"}
    move(session.conn, 400, 400)
    since = len(mod.packets())
    move(session.conn, W - 1, 300)
    assert page(mod.wait_packet(P.PageChanged, since=since)) == (0, 0, 0, *VMAX)
    mod.command("Nop")
    assert pointer(session) == (3, 300)
    # The left frame mapped while the view was further right stays mapped,
    # so paging left from the first column lands on the last one.
    assert "left" in mapped_pan_frames(session)
    move(session.conn, 400, 400)
    since = len(mod.packets())
    move(session.conn, 0, 300)
    assert page(mod.wait_packet(P.PageChanged, since=since)) == (2 * W, 0, 0, *VMAX)
    mod.command("Nop")
    assert pointer(session) == (W - 3, 300)


@pytest.mark.skipif(platform.machine() not in SLEEP_SYSCALLS, reason="syscall numbers unknown")
def test_edge_resistance(session):
    mod = session.module()
    wm = session.start_wm(config="EdgeResistance 10000 0\n")
    move(session.conn, 400, 400)
    since = len(mod.packets())
    # Paging off: each entry is still announced to the modules.
    move(session.conn, W - 1, 300)
    mod.wait_packet(P.EdgePointer, since=since)
    mod.command("Nop")
    assert pages(mod.packets()[since:]) == []
    assert pointer(session) == (W - 1, 300)

    # A short resistance: a pointer that stays at the edge pages.
    mod.command("EdgeResistance 100 0")
    move(session.conn, 400, 400)
    since = len(mod.packets())
    move(session.conn, W - 1, 300)
    assert page(mod.wait_packet(P.PageChanged, since=since))[:2] == (100, 0)

    # A long one: a pointer that leaves the edge in time does not page.
    mod.command("EdgeResistance 9000 0")
    move(session.conn, 400, 400)
    since = len(mod.packets())
    move(session.conn, W - 1, 300)
    # Leave only once Ortzen is counting the resistance down, so that the
    # leave is seen there and not already with the enter.
    wait_for(lambda: in_short_sleep(wm.pid), what="the resistance wait")
    move(session.conn, 400, 300)
    mod.command("Nop")
    assert pages(mod.packets()[since:]) == []
    assert wm.alive()


def test_cursor_move(session):
    mod = session.module()
    # No edge paging, so that only CursorMove pages.
    session.start_wm(config="EdgeResistance 10000 0\n")
    move(session.conn, 500, 300)
    mod.command("CursorMove 10p 5p")
    assert pointer(session) == (510, 305)
    mod.command("CursorMove 10 -10")
    assert pointer(session) == (510 + W // 10, 305 - H // 10)

    # At the right edge: one edge-scroll step right, the pointer back by the
    # step less 4 pixels.
    move(session.conn, W - 1, 300)
    got = mod.command("CursorMove 0 0")
    assert pages(got) == [(100, 0, 0, *VMAX)]
    assert pointer(session) == (W - 1 - 96, 300)


# ---------------------------------------------------------------- restart


def test_restart_keeps_desks_and_returns_windows_to_the_desktop(session):
    mod = session.module()
    wm = session.start_wm()
    logo, logo_frame = xlogo(session)
    term, term_frame = xterm(session)
    logo_at = frame_geometry(session, logo_frame)

    mod.command("WindowsDesk 1", window=term.id)
    mod.command("Desk 0 1")
    mod.command("GotoPage 1 0")
    wait_for(lambda: frame_geometry(session, logo_frame)[0] == logo_at[0] - W,
             what="xlogo on the previous page")
    mod.send("Restart")

    again = session.attach_module(mod.argv[0], speak=True)
    # The new instance starts on the desk the old one showed.
    got = again.command("Send_WindowList")
    assert desks(got) == [1]
    assert pages(got)[0][:3] == (0, 0, 1)
    by_client = {p.body[0]: p.signed for p in got if p.type == P.WindowConfigured}
    assert by_client[logo.id][7] == 0
    assert by_client[term.id][7] == 1
    # The viewport went home before the restart: xlogo is at its desktop
    # position again, in a hidden frame; the xterm shows on desk 1.
    assert tuple(by_client[logo.id][3:5]) == logo_at
    new_logo = session.frame_of(logo)
    new_term = session.frame_of(term)
    wait_for(lambda: viewable(new_term), what="xterm shown on desk 1")
    assert not viewable(new_logo)
    assert wm.alive()


# ---------------------------------------------------------------- system file


def test_system_file_paging_keys(session):
    import os
    from conftest import ORTZEN, SOURCE_DIR
    system_rc = os.path.join(SOURCE_DIR, "data", "system.ortzOS2rc")
    mod = session.module()
    session.start_wm(config=f"ModulePath {os.path.dirname(ORTZEN)}\nRead {system_rc}\n")
    conn = session.conn

    cases = [
        ("Right", P.PageChanged, (W, 0)),
        ("Down", P.PageChanged, (W, H)),
        ("Left", P.PageChanged, (0, H)),
        ("Up", P.PageChanged, (0, 0)),
        ("Next", P.DeskChanged, (1,)),
        ("Prior", P.DeskChanged, (0,)),
    ]
    for key, kind, expected in cases:
        since = len(mod.packets())
        tap(conn, key, hold=("Control_L", "Alt_L"))
        got = mod.wait_packet(kind, since=since)
        assert tuple(got.signed[:len(expected)]) == expected, key


@pytest.mark.parametrize("config", [
    "Desk 0 1\n",
    "AddToFunc InitFunction\n+ I Desk 0 1\n",
], ids=["file", "InitFunction"])
def test_desk_switch_during_start_up(session, config):
    # Ortzen's own focus window does not exist yet when the file is read.
    mod = session.module()
    session.start_wm(config=config)
    logo, _ = xlogo(session)
    assert config_of(mod, logo)[7] == 1
