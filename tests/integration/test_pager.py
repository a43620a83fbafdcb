"""OrtzenPager driven as a user drives it: clicks on its pages, drags of
its miniatures, the pointer resting on one; and how it follows what Ortzen
announces. The pager's miniatures are sub-windows, so the tests read their
geometry; colours are read from its pixels."""

import pytest

import fake_input
from bundled_modules import (PAGER, STYLES, drag, find_by_class, mapped_children, pixel,
                             to_root, wait_child, wait_pixel)
from capture_helpers import Client
from conftest import P, wait_for

# Two desks side by side, no labels; a 1024x768 screen and 3 x 3 pages of
# 64 x 48 pixels: one pager pixel is 16 screen pixels each way.
PAGE_W, PAGE_H, SCALE = 64, 48, 16
DESK1_X = 3 * PAGE_W + 2
BACK, HILIGHT, WINDOW, FOCUS, ICON = ((0, 0, 255), (0, 255, 0), (255, 255, 255),
                                      (255, 0, 0), (255, 255, 0))
CONFIG = STYLES + f"""\
HilightColors white #ff0000
*OrtzenPagerGeometry {2 * 3 * PAGE_W + 2}x{3 * PAGE_H}+0+0
*OrtzenPagerDesks 2
*OrtzenPagerLabels off
*OrtzenPagerBack #0000ff
*OrtzenPagerHilight #00ff00
*OrtzenPagerWindowBack #ffffff
*OrtzenPagerIconBack #ffff00
Module {PAGER}
"""


def start(session, extra=""):
    mod = session.module()
    session.start_wm(config=CONFIG + extra)
    pager = find_by_class(session, "OrtzenPager")
    return mod, pager


def frame_rect(session, client):
    frame = session.wait_framed(client.win)
    g = frame.get_geometry()
    return g.x, g.y, g.width, g.height


def miniature(x, y, w, h, desk_x=0):
    """Where a frame at (x, y, w, h) of the desktop shows on a desk."""
    return (desk_x + x // SCALE, y // SCALE, max(2, w // SCALE), max(2, h // SCALE))


def test_a_click_on_a_page_goes_there(session):
    mod, pager = start(session)
    wait_pixel(pager, PAGE_W // 2, PAGE_H // 2, HILIGHT)
    # (desk, column, row) clicked, one after the other.
    for desk, col, row in [(0, 1, 1), (1, 2, 0), (1, 0, 2), (0, 0, 0)]:
        since = len(mod.packets())
        x = (DESK1_X if desk else 0) + col * PAGE_W + PAGE_W // 2
        y = row * PAGE_H + PAGE_H // 2
        fake_input.click(session.conn, *to_root(session, pager, x, y))
        mod.wait_packet(P.PageChanged, lambda p: p.signed[:3] == [col * 1024, row * 768, desk],
                        since=since)
        # The page shown is the one highlighted, and only that one.
        wait_pixel(pager, x, y, HILIGHT)
        others = [(d, c, r) for d in (0, 1) for c in range(3) for r in range(3)
                  if (d, c, r) != (desk, col, row)]
        for d, c, r in others:
            assert pixel(pager, (DESK1_X if d else 0) + c * PAGE_W + PAGE_W // 2,
                         r * PAGE_H + PAGE_H // 2) == BACK


def test_dragging_a_miniature_to_desk_1_moves_the_window_there(session):
    mod, pager = start(session)
    client = Client(session, x=320, y=320, width=320, height=160, name="dragged")
    fx, fy, fw, fh = frame_rect(session, client)
    mini = miniature(fx, fy, fw, fh)
    wait_child(pager, mini, "the miniature")
    grab = (mini[0] + mini[2] // 2, mini[1] + mini[3] // 2)
    # Drop it so that its corner lands at (40, 20) of desk 1: the frame
    # goes to (640, 320) there.
    drop = (DESK1_X + 40 + grab[0] - mini[0], 20 + grab[1] - mini[1])
    since = len(mod.packets())
    drag(session.conn, to_root(session, pager, *grab), to_root(session, pager, *drop))
    got = mod.wait_packet(P.WindowConfigured,
                          lambda p: p.body[0] == client.win.id and p.signed[7] == 1, since=since)
    assert got.signed[3:5] == [640, 320]
    wait_for(lambda: session.frame_of(client.win).get_attributes().map_state == 0,
             what="the window to leave the desk shown")
    wait_child(pager, miniature(640, 320, fw, fh, DESK1_X), "the miniature on desk 1")

    # Back to desk 0, page (1, 0), with a drag that starts inside the
    # miniature and ends outside the pager: nothing moves.
    mini = miniature(640, 320, fw, fh, DESK1_X)
    grab = (mini[0] + 1, mini[1] + 1)
    since = len(mod.packets())
    drag(session.conn, to_root(session, pager, *grab), (600, 600))
    wait_child(pager, mini, "the miniature back in its place")
    mod.command("Nop")
    assert not [p for p in mod.packets()[since:] if p.type == P.WindowConfigured]


def test_miniatures_follow_moves_pages_and_sticking(session):
    mod, pager = start(session)
    client = Client(session, x=100, y=100, width=200, height=100, name="follow")
    _, _, fw, fh = frame_rect(session, client)
    wid = client.win.id
    # (command, for the window?, where the frame is in the desk's desktop,
    # which desk column the miniature is in)
    steps = [
        ("Move 480p 240p", True, (480, 240)),
        ("GotoPage 1 0", False, (480, 240)),     # the view moves, not the window
        ("Move 100p 50p", True, (1124, 50)),     # relative to the page shown
        ("GotoPage 0 0", False, (1124, 50)),
        ("Move 0p 0p", True, (0, 0)),
        ("Stick", True, (0, 0)),
        ("GotoPage 2 1", False, (2048, 768)),    # a sticky window moves with the view
        ("Desk 0 1", False, (2048, 768 + 10000)),  # and with the desk: shown on desk 1
    ]
    for command, for_window, (x, y) in steps:
        mod.command(command, window=wid if for_window else 0)
        if y >= 10000:
            wait_child(pager, miniature(x, y - 10000, fw, fh, DESK1_X), f"after {command}")
        else:
            wait_child(pager, miniature(x, y, fw, fh), f"after {command}")
    assert len(mapped_children(pager)) == 1


def test_focus_shows_in_the_highlight_colours(session):
    mod, pager = start(session)
    a = Client(session, x=100, y=100, width=300, height=200, name="a")
    b = Client(session, x=500, y=400, width=300, height=200, name="b")
    minis = {c: miniature(*frame_rect(session, c)) for c in (a, b)}
    for c in minis:
        wait_child(pager, minis[c])
    for focused, other in [(a, b), (b, a), (a, b)]:
        mod.command("Focus 0", window=focused.win.id)
        fm, om = minis[focused], minis[other]
        wait_pixel(pager, fm[0] + fm[2] // 2, fm[1] + fm[3] // 2, FOCUS)
        wait_pixel(pager, om[0] + om[2] // 2, om[1] + om[3] // 2, WINDOW)


# (the bytes of WM_NAME and its type, the title shown as UTF-8)
@pytest.mark.parametrize("raw, kind, name", [
    (b"a plain title", "STRING", "a plain title"),
    ("é".encode("latin-1") * 50, "STRING", "é" * 50),
    ("Grüße, 日本".encode(), "UTF8_STRING", "Grüße, 日本"),
    (b"x" * 100000, "STRING", "x" * 100000),
], ids=["plain", "latin-1", "utf-8", "100KB"])
def test_the_title_shows_while_the_pointer_rests_on_a_miniature(session, raw, kind, name):
    mod, pager = start(session, "*OrtzenPagerBalloonDelay 100\n")
    client = Client(session, x=300, y=200, width=320, height=320, name=None, map=False)
    client.set_prop("WM_NAME", kind, 8, raw)
    client.win.map()
    client.d.flush()
    mini = miniature(*frame_rect(session, client))
    wait_child(pager, mini)
    fake_input.move(session.conn, *to_root(session, pager, mini[0] + 3, mini[1] + 3))
    balloon = find_by_class(session, "OrtzenPagerBalloon")
    shown = balloon.get_full_property(session.conn.intern_atom("_NET_WM_NAME"), 0).value
    # The name as the client set it, cut to 1 KiB.
    assert shown.decode() == name[:1024]
    # Below the miniature, on the screen.
    bx, by = to_root(session, balloon, 0, 0)
    assert by > to_root(session, pager, 0, mini[1] + mini[3])[1]
    fake_input.move(session.conn, 700, 600)
    wait_for(lambda: balloon.get_attributes().map_state == 0, what="the balloon to go")
    # Still at work after that title.
    fake_input.click(session.conn, *to_root(session, pager, PAGE_W + 5, 5))
    mod.wait_packet(P.PageChanged, lambda p: p.signed[:2] == [1024, 0])


@pytest.mark.parametrize("icons", ["labels", "none"])
def test_icons_as_labels_or_not_at_all(session, icons):
    mod, pager = start(session, f"*OrtzenPagerIcons {icons}\n")
    client = Client(session, x=300, y=200, width=200, height=100, name="iconic")
    wait_child(pager, miniature(*frame_rect(session, client)))
    since = len(mod.packets())
    mod.command("Iconify", window=client.win.id)
    icon = mod.wait_packet(P.WindowIconified, lambda p: p.body[0] == client.win.id, since=since)
    ix, iy = icon.signed[3:5]
    if icons == "none":
        wait_for(lambda: mapped_children(pager) == [], what="the miniature to go")
    else:
        label = wait_for(lambda: next((r for _, r in mapped_children(pager)
                                       if r[:2] == (ix // SCALE, iy // SCALE)), None),
                         what="the icon's label")
        # Placed first, then painted.
        wait_for(lambda: pixel(pager, label[0] + label[2] - 2, label[1] + 1) == ICON,
                 what="the label's colour")
    mod.command("Iconify", window=client.win.id)
    wait_child(pager, miniature(*frame_rect(session, client)), "the window back")


def test_windows_come_and_go_without_another_window_list(session):
    mod, pager = start(session)
    clients = [Client(session, x=50 + 200 * i, y=300, width=150, height=100, name=f"w{i}")
               for i in range(4)]
    rects = [miniature(*frame_rect(session, c)) for c in clients]
    wait_for(lambda: sorted(r for _, r in mapped_children(pager)) == sorted(rects),
             what="a miniature of every window")
    clients[1].kill()
    clients[2].win.unmap()
    clients[2].d.flush()
    left = [rects[0], rects[3]]
    wait_for(lambda: sorted(r for _, r in mapped_children(pager)) == sorted(left),
             what="the miniatures of the windows left")


def test_desks_in_rows_with_labels_from_a_start_desk(session):
    # Desks 1 to 3 one under the other, each a 15-pixel label ("fixed" is
    # 13 pixels high) over its pages.
    label, desk_h = 15, 15 + 3 * PAGE_H
    extra = (f"*OrtzenPagerGeometry {3 * PAGE_W}x{3 * desk_h + 4}+0+0\n"
             "*OrtzenPagerDesks 3\n*OrtzenPagerStartDesk 1\n*OrtzenPagerColumns 1\n"
             "*OrtzenPagerLabels on\n")
    mod, pager = start(session, extra)
    # (desk, column, row) clicked; the label of the desk shown is highlighted.
    for desk, col, row in [(2, 2, 2), (1, 0, 1), (3, 1, 0)]:
        top = (desk - 1) * (desk_h + 2)
        since = len(mod.packets())
        fake_input.click(session.conn, *to_root(session, pager, col * PAGE_W + PAGE_W // 2,
                                                top + label + row * PAGE_H + PAGE_H // 2))
        mod.wait_packet(P.PageChanged, lambda p: p.signed[:3] == [col * 1024, row * 768, desk],
                        since=since)
        wait_pixel(pager, 1, top + 1, HILIGHT)
        for other in {1, 2, 3} - {desk}:
            assert pixel(pager, 1, (other - 1) * (desk_h + 2) + 1) == BACK
