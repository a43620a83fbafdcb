"""The shipped system configuration: it reads without a single error, both
named with -f and found by the fall-back of a failed first read, and what a
new user meets with it: its keys, menus, paging and moves."""

import os
import signal

import pytest

from conftest import ORTZEN, SOURCE_DIR, wait_for

SYSTEM_RC = os.path.join(SOURCE_DIR, "data", "system.ortzOS2rc")


def errors_after(wm, mark):
    """Errors and warnings logged after the first line containing mark (the
    built-in default lines before it are not the file's business)."""
    text = wm.stderr()
    tail = text[text.index(mark):].splitlines()[1:]
    return [l for l in tail if "<<ERROR>>" in l or "<<WARNING>>" in l]


# The file starts modules: in the build tree they are beside ortzen.
MODULE_PATH_LINE = f"ModulePath {os.path.dirname(ORTZEN)}\n"


def test_system_file_reads_cleanly(session):
    wm = session.start_wm(config=MODULE_PATH_LINE + f"StartOfTest\nRead {SYSTEM_RC}\n")
    assert errors_after(wm, "StartOfTest\n") == []


def test_system_file_found_by_the_fall_back(session):
    with open(SYSTEM_RC) as f, open(os.path.join(session.home, "system.ortzOS2rc"), "w") as out:
        out.write(MODULE_PATH_LINE + f.read())
    wm = session.start_wm(config=None)
    wm.expect_diag(None, "Read", "trying to read system rc file")
    assert errors_after(wm, "trying to read system rc file") == []


def test_system_file_terminal_key_starts_a_terminal(session):
    from Xlib import X
    from fake_input import tap
    wm = session.start_wm(args=["-f", SYSTEM_RC], config=None)
    conn = session.conn
    tap(conn, "Return", hold=("Alt_L",))
    term = session.find_client("XTerm", mapped=False)
    # The terminal is Ortzen's child, not the session's: end it by its id.
    pid = term.get_full_property(conn.intern_atom("_NET_WM_PID"), X.AnyPropertyType)
    if pid:
        os.kill(int(pid.value[0]), signal.SIGTERM)


def test_system_file_cycles_the_focus_with_alt_f6(session):
    from fake_input import tap
    from test_conditional import focus_id, start_named
    session.start_wm(args=["-f", SYSTEM_RC], config=None)
    ids = start_named(session, ["one", "two", "three"])
    conn = session.conn

    def alt_f6(*held):
        tap(conn, "F6", hold=("Alt_L", *held))

    # Through all the windows, the one left longest first; a window that
    # got the focus goes to the front of the list.
    for name in ("one", "two", "three", "one"):
        alt_f6()
        wait_for(lambda: focus_id(session) == ids[name], what=f"Alt+F6 to {name}")
    # Back to the window that had the focus before.
    alt_f6("Shift_L")
    wait_for(lambda: focus_id(session) == ids["three"], what="Shift+Alt+F6 back")
    alt_f6("Shift_L")
    wait_for(lambda: focus_id(session) == ids["one"], what="Shift+Alt+F6 back again")


def test_system_file_title_bar_double_click_maximizes(session):
    from test_complex import move, press, release
    from test_conditional import start_named
    session.start_wm(args=["-f", SYSTEM_RC], config=None)
    ids = start_named(session, ["other"], geometry={"other": "400x100+20+20"})
    conn = session.conn
    client = conn.create_resource_object("window", ids["other"])
    frame = session.frame_of(client)
    pos = conn.screen().root.translate_coords(client, 0, 0)
    # Just above the client, left of the middle: its title bar, clear of
    # the buttons.
    move(conn, pos.x + 150, pos.y - 4)
    width = frame.get_geometry().width
    for _ in range(2):
        press(conn, 1)
        release(conn, 1)
    wait_for(lambda: frame.get_geometry().width > 2 * width, what="the window maximized")


SYSTEM_MENU_FONT = "DejaVu Sans:size=9"


def start_system_rc(session, extra=""):
    """Ortzen with the system file read as a user's file would be, so that
    probe modules and test bindings can come after it."""
    return session.start_wm(config=MODULE_PATH_LINE + f"Read {SYSTEM_RC}\n" + extra)


def test_system_file_pages_only_when_the_pointer_is_pushed_against_an_edge(session):
    from Xlib import X
    from Xlib.ext import xtest
    from conftest import P
    from fake_input import move
    from test_menus import SYNC, settle
    mod = session.module()
    start_system_rc(session, SYNC)
    conn = session.conn
    screen = conn.screen()
    w, h = screen.width_in_pixels, screen.height_in_pixels
    since = len(mod.packets())
    # A touch: to the right edge and straight back.
    # A round trip after each, or the server may fold them into one.
    xtest.fake_input(conn, X.MotionNotify, x=w - 1, y=h // 2)
    conn.sync()
    xtest.fake_input(conn, X.MotionNotify, x=w // 2, y=h // 2)
    conn.sync()
    settle(session)
    assert [p for p in mod.packets()[since:] if p.type == P.PageChanged] == []
    # A push: the pointer stays at the edge; the next page, a screen on.
    move(conn, w - 1, h // 2)
    mod.wait_packet(P.PageChanged, lambda p: p.signed[:2] == [w, 0], since=since)


def system_menu_button(session, frame, client):
    """The middle of the system-menu button, at the left of the title."""
    from capture_helpers import geometry
    fx, fy = geometry(frame)[:2]
    px, py = geometry(client.query_tree().parent)[:2]
    hl, th = px, py - px
    return fx + hl + 2 + 8, fy + hl - 1 + (th - 14) // 2 + 7


def desktop(session, frame, client):
    return 800, 600


def maximized(session, frame):
    return frame.get_geometry().width >= session.conn.screen().width_in_pixels


def terminal_started(session, frame):
    from Xlib import X
    term = session.find_client("XTerm")
    pid = term.get_full_property(session.conn.intern_atom("_NET_WM_PID"), X.AnyPropertyType)
    if pid:  # Ortzen's child, not the session's: end it by its id
        os.kill(int(pid.value[0]), signal.SIGTERM)
    return True


@pytest.mark.parametrize("where, items, effect", [
    (system_menu_button, [("Window", "", "title"), ("Move", "", "item"), ("Size", "", "item"),
                          ("Minimize", "", "item"), ("Maximize", "", "item")], maximized),
    (desktop, [("Ortzen Desktop", "", "title"), ("Terminal", "", "item")], terminal_started),
], ids=["system-menu-button", "desktop"])
def test_system_file_menus_stay_up_after_a_click(session, where, items, effect):
    from fake_input import click
    from test_conditional import start_named
    from test_menus import layout, row_centre, wait_menus, wait_no_menus
    from xft_metrics import XftFont
    start_system_rc(session)
    conn = session.conn
    ids = start_named(session, ["menued"], geometry={"menued": "300x200+200+150"})
    client = conn.create_resource_object("window", ids["menued"])
    frame = session.frame_of(client)
    click(conn, *where(session, frame, client))
    [menu] = wait_menus(conn, 1)
    # Still up: a click on its last item chooses that item.
    # Laid out in the system file's menu font.
    font = XftFont(session.xserver.display, SYSTEM_MENU_FONT)
    rows = layout(font, items)[2]
    font.close()
    click(conn, *row_centre(menu, rows[-1]))
    wait_for(lambda: effect(session, frame), what=f"{items[-1][0]} chosen")
    wait_no_menus(conn)


def test_system_file_moves_a_terminal_opaquely(session):
    from capture_helpers import geometry
    from test_moveresize import Hand
    session.conn.xtest_grab_control(True)  # an outline move would grab the server
    start_system_rc(session)
    session.start_client("xterm", "-geometry", "80x24+100+100")
    xterm = session.find_client("XTerm")
    frame = session.wait_framed(xterm)
    fx, fy = geometry(frame)[:2]
    at = session.conn.screen().root.translate_coords(xterm, 0, 0)
    x, y = at.x + 100, at.y - 4  # on the title bar
    hand = Hand(session.conn, session.xserver)
    try:
        hand.press(x, y)
        hand.move(x + 60, y + 40)
        hand.user.sync()
        # The frame itself follows the pointer before the release.
        wait_for(lambda: geometry(frame)[:2] == (fx + 60, fy + 40),
                 what="the frame following the pointer")
        hand.release()
    finally:
        hand.user.close()
