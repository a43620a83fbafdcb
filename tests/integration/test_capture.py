"""Capturing windows: the frame around a client, what styles and hints
change in it, and the client's life (map, configure, withdraw, destroy)."""

import struct

import pytest
from Xlib import X, Xatom, Xutil, error as xerror

from capture_helpers import Client, expected_layout, geometry, x_size
from conftest import wait_event, wait_for


def wm_state(conn, w):
    atom = conn.intern_atom("WM_STATE")
    p = w.get_full_property(atom, atom)
    return None if p is None else list(p.value)


def measured(session, client_win):
    """Frame, the frame's children bottom first, and the values the layout
    was made from: handle width, frame border and title height are read
    back from the client parent, which sits at (hl - fb, hl + th - fb)."""
    frame = session.wait_framed(client_win)
    kids = frame.query_tree().children
    parent = client_win.query_tree().parent
    assert kids[-1].id == parent.id, "client parent is raised above the decorations"
    fx, fy, fw, fh = geometry(frame)
    fb = frame.get_geometry().border_width
    return frame, kids, (fx, fy, fw, fh), fb, geometry(parent)


def title_font_height(session):
    """The screen-wide title height, measured on a plain titled probe."""
    probe = Client(session, name="ruler", wm_class=("ruler", "Ruler"))
    frame, kids, (fx, fy, fw, fh), fb, (px, py, pw, ph) = measured(session, probe.win)
    hl = px + fb
    th = py - hl + fb
    return th - fb


def check_layout(session, client_win, hl, fb, title, handles, th_font):
    frame, kids, (fx, fy, fw, fh), got_fb, parent = measured(session, client_win)
    assert got_fb == fb
    th = th_font + fb if title else 0
    cw, ch = geometry(client_win)[2:]
    assert (fw, fh) == (cw + 2 * hl, ch + th + 2 * hl)
    want = expected_layout(fw, fh, hl, fb, th, th_font, title, handles, cw, ch)
    got = [geometry(k) for k in kids]
    assert got == [r for _, r in want], list(zip([n for n, _ in want], got))
    assert geometry(client_win)[:2] == (0, 0)
    return frame


def test_plain_xterm_gets_the_full_frame(session):
    session.start_wm(config="")
    session.start_client("xterm", "-geometry", "80x24+120+60")
    xterm = session.find_client("XTerm")
    th_font = title_font_height(session)
    frame = check_layout(session, xterm, hl=7, fb=0, title=True, handles=True, th_font=th_font)
    assert geometry(frame)[:2] == (120, 60)
    assert wait_for(lambda: wm_state(session.conn, xterm) == [1, 0], what="WM_STATE Normal")


@pytest.mark.parametrize("style,hl,title,handles", [
    ("NoTitle", 7, False, True),
    ("NoHandles", 1, True, False),
    ("NoHandles, BorderWidth 5", 5, True, False),
    ("HandleWidth 3", 3, True, True),
    ("NoTitle, NoHandles, BorderWidth 0", 0, False, False),
])
def test_styles_change_the_frame(session, style, hl, title, handles):
    session.start_wm(config=f"Style \"probe\" {style}\n")
    th_font = title_font_height(session)
    c = Client(session)
    check_layout(session, c.win, hl=hl, fb=0, title=title, handles=handles, th_font=th_font)


def mwm(flags, functions, decorations):
    return {"_MOTIF_WM_HINTS": ("_MOTIF_WM_HINTS", 32, [flags, functions, decorations, 0])}


@pytest.mark.parametrize("style,props,hl,title,handles", [
    # Border only: no title, no handles, a border of the border width.
    ("MWMDecor", mwm(2, 0, 0x2), 1, False, False),
    ("MWMDecor, BorderWidth 4", mwm(2, 0, 0x2), 4, False, False),
    # Title without border or handles.
    ("MWMDecor", mwm(2, 0, 0x8), 0, True, False),
    # Without the style, the hints are not honoured.
    ("ClickToFocus", mwm(2, 0, 0x2), 7, True, True),
    # No resize function: no handles, only the border.
    ("MWMFunctions", mwm(1, 0x1 | 0x2, 0), 1, True, False),
    # Too short a set is no set at all.
    ("MWMDecor", {"_MOTIF_WM_HINTS": ("_MOTIF_WM_HINTS", 32, [2, 0, 2])}, 7, True, True),
])
def test_motif_hints_change_the_frame(session, style, props, hl, title, handles):
    session.start_wm(config=f"Style \"probe\" {style}\n")
    th_font = title_font_height(session)
    c = Client(session, props=props)
    check_layout(session, c.win, hl=hl, fb=0, title=title, handles=handles, th_font=th_font)


def test_window_without_style_gets_the_frame_line(session):
    # Only "*" styles exist by default; a style-less window cannot happen
    # then, so start without defaults matching: the default styles match
    # every window, hence frame border 0. A class-less window still matches.
    session.start_wm(config="")
    c = Client(session, wm_class=None, name="nameless")
    frame = session.wait_framed(c.win)
    assert frame.get_geometry().border_width == 0


def test_shaped_client_gets_no_handles_and_a_frame_shape(session):
    session.start_wm(config="")
    th_font = title_font_height(session)
    session.start_client("xeyes", "-geometry", "150x100+300+200")
    eyes = session.find_client("XEyes")
    frame = session.wait_framed(eyes)
    # Border width default 1 taken by the border, no handles, title kept.
    check_layout(session, eyes, hl=1, fb=0, title=True, handles=False, th_font=th_font)
    ext = frame.shape_query_extents()
    assert ext.bounding_shaped


def test_configure_request_puts_the_frame_corner_where_asked(session):
    session.start_wm(config="")
    c = Client(session, x=10, y=10)
    frame = session.wait_framed(c.win)
    c.win.configure(x=100, y=200)
    c.d.flush()
    wait_for(lambda: geometry(frame)[:2] == (100, 200), what="frame at (100, 200)")
    c.win.configure(width=300, height=150)
    c.d.flush()
    wait_for(lambda: geometry(c.win)[2:] == (300, 150), what="client resized")
    assert geometry(frame)[2] == 300 + 14


def test_xdotool_windowmove_puts_the_frame_corner_there(session):
    session.start_wm(config="")
    session.start_client("xterm", "-geometry", "80x24+120+60")
    xterm = session.find_client("XTerm")
    frame = session.wait_framed(xterm)
    session.start_client("xdotool", "windowmove", str(xterm.id), "0", "0")
    wait_for(lambda: geometry(frame)[:2] == (0, 0), what="frame at the screen's corner")


# The point of a rectangle (x, y, w, h) that a window gravity anchors, in
# doubled coordinates so that a centre stays whole.
ANCHORS = {
    X.NorthWestGravity: (0, 0),
    X.CenterGravity: (1, 1),
    X.SouthEastGravity: (2, 2),
}


def anchor_point(gravity, rect):
    x, y, w, h = rect
    ax, ay = ANCHORS[gravity]
    return 2 * x + ax * w, 2 * y + ay * h


def root_position(session, win):
    t = win.translate_coords(session.conn.screen().root, 0, 0)
    return -t.x, -t.y


def close_to(a, b):
    """Doubled points equal up to the pixel a halving may round away."""
    return all(abs(p - q) <= 2 for p, q in zip(a, b))


@pytest.mark.parametrize("gravity", [X.NorthWestGravity, X.CenterGravity,
                                     X.SouthEastGravity, X.StaticGravity],
                         ids=["northwest", "center", "southeast", "static"])
@pytest.mark.parametrize("request_", [
    dict(x=10, y=10),
    dict(width=300, height=150),
    dict(x=400, y=300, width=150, height=90),
], ids=["position", "size", "both"])
def test_configure_request_keeps_the_gravity_reference_point(session, gravity, request_):
    """A requested position is where the client's reference point for its
    win_gravity goes (for Static, its client area); a request without one
    keeps that point where it was. A pure move tells the client its real
    place; released, the client keeps the place it believes it has."""
    session.start_wm(config="")
    c = Client(session, x=300, y=250, hints=dict(flags=Xutil.PPosition | Xutil.PWinGravity,
                                                 win_gravity=gravity))
    frame = session.wait_framed(c.win)
    before = geometry(frame)
    client_before = root_position(session, c.win)
    c.d.sync()
    while c.d.pending_events():  # what capture told the client
        c.d.next_event()
    size = (request_.get("width", 200), request_.get("height", 120))
    c.win.configure(**request_)
    c.d.flush()
    after = wait_for(lambda: geometry(c.win)[2:] == size and geometry(frame) != before
                     and geometry(frame), what="frame laid out anew")
    client_at = root_position(session, c.win)
    if gravity == X.StaticGravity:
        want = (request_["x"], request_["y"]) if "x" in request_ else client_before
        assert client_at == want
    elif "x" in request_:
        asked = (request_["x"], request_["y"]) + size
        assert close_to(anchor_point(gravity, after), anchor_point(gravity, asked))
    else:
        assert close_to(anchor_point(gravity, after), anchor_point(gravity, before))
    if after[2:] == before[2:]:
        # Moved, not resized: the synthetic ConfigureNotify gives the root
        # position of the client itself.
        e = wait_event(c.d, lambda e: e.type == X.ConfigureNotify and e.send_event,
                       what="synthetic ConfigureNotify")
        assert (e.x, e.y, e.width, e.height) == client_at + size
    # Back on the root, the client's reference point is the frame's.
    c.win.unmap()
    c.d.flush()
    root = session.conn.screen().root
    wait_for(lambda: c.win.query_tree().parent.id == root.id, what="client released")
    released = geometry(c.win)
    if gravity == X.StaticGravity:
        assert released[:2] == client_at
    else:
        assert close_to(anchor_point(gravity, released), anchor_point(gravity, after))


def test_configure_request_of_unmanaged_window_passes_unchanged(session):
    session.start_wm(config="")
    c = Client(session, map=False)
    c.win.configure(x=33, y=44, width=55, height=66, border_width=3)
    c.d.flush()
    wait_for(lambda: geometry(c.win) == (33, 44, 55, 66), what="unmanaged window configured")
    assert c.win.get_geometry().border_width == 3
    assert c.win.query_tree().parent.id == session.conn.screen().root.id


def test_withdrawn_client_goes_back_to_the_root(session):
    session.start_wm(config="")
    c = Client(session, x=150, y=90, border=2)
    frame = session.wait_framed(c.win)
    c.win.unmap()
    # ICCCM withdrawal: the synthetic unmap on the root as well.
    c.d.flush()
    root = session.conn.screen().root
    wait_for(lambda: c.win.query_tree().parent.id == root.id, what="client back on the root")
    g = c.win.get_geometry()
    assert (g.x, g.y, g.border_width) == (150, 90, 2)
    wait_for(lambda: wm_state(session.conn, c.win) == [0, 0], what="WM_STATE Withdrawn")
    with pytest.raises(xerror.BadDrawable):
        frame.get_geometry()
    # Mapping again captures it anew.
    c.win.map()
    c.d.flush()
    session.wait_framed(c.win)


def test_destroyed_client_leaves_no_frame(session):
    session.start_wm(config="")
    c = Client(session)
    frame = session.wait_framed(c.win)
    # Taken once the main loop runs: Ortzen's own windows (the size window,
    # the pan frames) come after the no-focus window that start_wm waits for.
    before = {w.id for w in session.top_level_windows()} - {frame.id}
    c.win.destroy()
    c.d.flush()
    wait_for(lambda: {w.id for w in session.top_level_windows()} == before,
             what="frame gone")


def test_sigterm_gives_every_client_back_where_it_asked(session):
    wm = session.start_wm(config="")
    clients = [Client(session, x=50 + 60 * i, y=40 + 30 * i, border=i % 2,
                      name=f"c{i}") for i in range(4)]
    for c in clients:
        session.wait_framed(c.win)
    assert wm.stop() == 0
    root = session.conn.screen().root
    for i, c in enumerate(clients):
        g = c.win.get_geometry()
        assert c.win.query_tree().parent.id == root.id
        assert (g.x, g.y, g.border_width) == (50 + 60 * i, 40 + 30 * i, i % 2)
        assert c.win.get_attributes().map_state == X.IsViewable
    assert [w.id for w in session.top_level_windows() if w.id not in {c.win.id for c in clients}] == []


def test_start_up_capture_keeps_positions_and_state(session):
    # Made first, so they are looked at first: the capture goes bottom up.
    icon = Client(session, x=600, y=500, width=32, height=32, name="icon")
    withdrawn = Client(session, x=400, y=20, name="withdrawn", map=False)
    owner = Client(session, x=500, y=300, name="owner",
                   props={"WM_HINTS": ("WM_HINTS", 32, [0x8, 0, 0, 0, icon.win.id, 0, 0, 0, 0])})
    normal = Client(session, x=70, y=50, name="normal")
    iconic = Client(session, x=300, y=200, name="iconic", map=False)
    iconic.set_prop("WM_STATE", "WM_STATE", 32, [3, 0])
    override = Client(session, x=5, y=5, override=True, name="popup")
    session.sync()
    wait_for(lambda: normal.win.get_attributes().map_state == X.IsViewable, what="mapped")
    # A captured click-to-focus window takes the focus, so readiness is
    # the frame, not the focus on Ortzen's own window.
    session.start_wm(config="", ready=False)
    frame = session.wait_framed(normal.win)
    assert geometry(frame)[:2] == (70, 50)
    assert wm_state(session.conn, normal.win) == [1, 0]
    assert override.win.query_tree().parent.id == session.conn.screen().root.id
    session.wait_framed(owner.win)
    # A client's icon window and a withdrawn window get no frame.
    assert icon.win.query_tree().parent.id == session.conn.screen().root.id
    assert withdrawn.win.query_tree().parent.id == session.conn.screen().root.id
    # The iconic window is captured and comes back as an icon. Its WM_STATE
    # said Iconic before Ortzen started, so wait for the capture itself.
    wait_for(lambda: iconic.win.query_tree().parent.id != session.conn.screen().root.id,
             what="iconic window captured")
    wait_for(lambda: (wm_state(session.conn, iconic.win) or [0])[0] == 3, what="iconic again")


def test_restart_keeps_positions_and_desks(session):
    import signal
    # SkipMapping: the desk shown stays 0 when b appears on desk 2.
    wm = session.start_wm(config='Style "probe" SkipMapping\n')
    a = Client(session, x=60, y=40, name="desk0")
    b = Client(session, x=200, y=100, name="desk2", map=False)
    b.set_prop("WM_DESKTOP", "WM_DESKTOP", 32, [2])
    b.win.map()
    b.d.flush()
    fa = session.wait_framed(a.win)
    # Desk 2 is not shown: the client is mapped inside an unmapped frame.
    wait_for(lambda: b.win.query_tree().parent.id != session.conn.screen().root.id and
             b.win.get_attributes().map_state != X.IsUnmapped, what="b captured")
    fb_ = session.frame_of(b.win)
    assert fb_.get_attributes().map_state == X.IsUnmapped
    wm.signal(signal.SIGUSR1)
    old_frames = {fa.id, fb_.id}

    def recaptured():
        try:
            f = session.frame_of(a.win)
            g = session.frame_of(b.win)
        except xerror.XError:
            return False
        return f.id not in old_frames and g.id not in old_frames and f.id != a.win.id \
            and g.id != b.win.id
    wait_for(recaptured, what="windows recaptured after restart")
    assert geometry(session.frame_of(a.win))[:2] == (60, 40)
    assert geometry(session.frame_of(b.win))[:2] == (200, 100)
    assert session.frame_of(b.win).get_attributes().map_state == X.IsUnmapped
    assert session.frame_of(a.win).get_attributes().map_state == X.IsViewable



BUTTONS_CONFIG = "Mouse 1 1 A Nop\nMouse 1 3 A Nop\nMouse 1 2 A Nop\nMouse 1 4 A Nop\n"


def floor_half(v):
    return v // 2  # Python's // rounds toward minus infinity


@pytest.mark.parametrize("width,left1_hidden,right1_hidden", [
    (300, False, False),
    (30, True, True),
])
def test_title_buttons_are_laid_out_and_pushed_out_of_sight(session, width, left1_hidden,
                                                            right1_hidden):
    session.start_wm(config=BUTTONS_CONFIG)
    c = Client(session, width=width)
    frame, kids, (fx, fy, fw, fh), fb, (px, py, pw, ph) = measured(session, c.win)
    hl = px + fb
    th = py - hl + fb
    # Bottom first: 4 corners, the title, then the buttons as created
    # (slot 1 left and right, then slot 0 left and right), 4 sides, parent.
    left1, right1, left0, right0 = kids[5:9]
    bw, bh = 22, 20
    x = hl + 2
    assert geometry(left0) == (x, floor_half(th - 14) + hl - 1, 16, 14)
    x += 16 + 2
    want_left1_x = -bw if left1_hidden else x
    assert geometry(left1) == (want_left1_x, floor_half(th - bh) + hl + 2, bw, bh)
    x = fw - hl + fb - bw
    assert geometry(right0) == (x, floor_half(th - bh) + hl, bw, bh)
    x -= bw
    want_right1_x = -bw if right1_hidden or hl >= x else x
    assert geometry(right1) == (want_right1_x, floor_half(th - bh) + hl, bw, bh)


@pytest.mark.parametrize("command,on_desk_3", [
    ([b"prog", b"-workspace", b"3"], True),
    ([b"prog", b"-xrm", b"ortz.desk: 3"], True),
    ([b"prog", b"-xrm", b"*desk: 3"], True),
    ([b"prog", b"-workspac", b"3"], False),  # an abbreviation selects nothing
    ([b"prog", b"-xrm", b"other.desk: 3"], False),
    ([b"prog"], False),
])
def test_start_desk_from_the_command_line(session, command, on_desk_3):
    # SkipMapping: the desk shown stays 0, so the frame shows the window's desk.
    session.start_wm(config='Style "probe" SkipMapping\n')
    c = Client(session, map=False)
    c.set_prop("WM_COMMAND", "STRING", 8, b"\0".join(command) + b"\0")
    c.win.map()
    c.d.flush()
    wait_for(lambda: c.win.query_tree().parent.id != session.conn.screen().root.id,
             what="captured")
    frame = session.frame_of(c.win)
    if on_desk_3:
        # Another desk: the client is mapped, its frame waits for the desk.
        wait_for(lambda: c.win.get_attributes().map_state != X.IsUnmapped, what="client mapped")
        assert frame.get_attributes().map_state == X.IsUnmapped
    else:
        session.wait_framed(c.win)


def test_size_hints_constrain_the_captured_size_and_later_changes(session):
    session.start_wm(config="")
    c = Client(session, width=100, height=50, hints={"flags": 16, "min_width": 250,
                                                     "min_height": 150})
    session.wait_framed(c.win)
    wait_for(lambda: geometry(c.win)[2:] == (250, 150), what="minimum size applied")
    c.win.set_wm_normal_hints(flags=32, max_width=120, max_height=90)
    c.d.flush()
    wait_for(lambda: geometry(c.win)[2:] == (120, 90), what="new maximum applied")


US_POSITION, P_MIN_SIZE, P_WIN_GRAVITY = 0x1, 0x10, 0x200


@pytest.mark.parametrize("items,anchored", [
    (18, True),   # today's form: the gravity item counts
    (15, False),  # the old form has no gravity item: its flag is dropped
])
def test_old_size_hints_are_read_without_the_newer_items(session, items, anchored):
    session.start_wm(config="")
    hints = [US_POSITION | P_MIN_SIZE | P_WIN_GRAVITY, 300, 200, 0, 0, 150, 90,
             0, 0, 0, 0, 0, 0, 0, 0, 0, 0, X.SouthEastGravity][:items]
    c = Client(session, x=300, y=200, width=100, height=50,
               props={"WM_NORMAL_HINTS": ("WM_SIZE_HINTS", 32, hints)})
    frame = session.wait_framed(c.win)
    wait_for(lambda: geometry(c.win)[2:] == (150, 90), what="minimum size applied")
    fx, fy, fw, fh = geometry(frame)
    hl = geometry(c.win.query_tree().parent)[0]
    th = fh - 90 - 2 * hl
    if anchored:
        # South-east: the client keeps its bottom-right corner.
        assert (fx, fy) == (300 - 2 * hl, 200 - 2 * hl - th)
    else:
        assert (fx, fy) == (300, 200)


@pytest.mark.parametrize("items", [9, 8])  # 8: from before the window group was added
def test_wm_hints_with_and_without_the_window_group_are_honoured(session, items):
    session.start_wm(config="")
    state_hint = 0x2
    hints = [state_hint, 0, Xutil.IconicState, 0, 0, 0, 0, 0, 0][:items]
    c = Client(session, name="iconic", props={"WM_HINTS": ("WM_HINTS", 32, hints)})
    wait_for(lambda: (wm_state(session.conn, c.win) or [0])[0] == Xutil.IconicState,
             what="client starts iconic")
