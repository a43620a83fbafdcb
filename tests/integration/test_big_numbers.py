"""Numbers too large for their type, in every command that reads numbers
and in a client's start desk: they saturate and the arithmetic on them is
clamped to what X can hold, never wrapped. (The sanitizer build reports any
overflow, which fails the test at teardown.) The screen is 1024x768 and the
desktop 3x3 pages, so the viewport maximum is (2048, 1536)."""

import pytest
from Xlib import Xutil

from capture_helpers import Client
from conftest import P, wait_for

W, H = 1024, 768
VMAX = (2 * W, 2 * H)
INT_MAX, INT_MIN = 2**31 - 1, -2**31
HUGE, TINY = "99999999999", "-99999999999"


def config_of(mod, win):
    p = mod.listed(win.id)
    assert p, "window not listed"
    return p.signed


def position(mod, win):
    return tuple(config_of(mod, win)[3:5])


def size(mod, win):
    return tuple(config_of(mod, win)[5:7])


def last_page(packets):
    return [tuple(p.signed[:5]) for p in packets if p.type == P.PageChanged][-1]


def desks(packets):
    return [p.signed[0] for p in packets if p.type == P.DeskChanged]


def pointer(session):
    p = session.conn.screen().root.query_pointer()
    return p.root_x, p.root_y


# (command lines, what to look at, expected); the last line's packets count.
CASES = [
    (["Move 3000000p 3000000p"], "position", (32767, 32767)),
    ([f"Move {TINY}p {TINY}p"], "position", (-32768, -32768)),
    ([f"Move {INT_MAX} {INT_MIN}"], "position", (32767, -32768)),
    ([f"Resize {HUGE}p {HUGE}p"], "big size", None),
    ([f"Resize {TINY} {TINY}"], "small size", None),
    (["Maximize 3000000 3000000"], "big size", None),
    ([f"GotoPage {HUGE} {HUGE}"], "page", (*VMAX, 0, *VMAX)),
    ([f"GotoPage {TINY} 3000000"], "page", (0, VMAX[1], 0, *VMAX)),
    # Past the right edge with wrapping: the first page of the next row.
    ([f"Scroll {INT_MAX} 0"], "page", (0, H, 0, *VMAX)),
    # Before the left and top edges with wrapping: the last page.
    ([f"Scroll {INT_MIN} {TINY}"], "page", (*VMAX, 0, *VMAX)),
    ([f"DesktopSize {HUGE} {HUGE}"], "page", (0, 0, 0, 32767, 32767)),
    ([f"DesktopSize {TINY} {INT_MAX}"], "page", (0, 0, 0, 0, 32767)),
    ([f"Desk {INT_MAX} 0", "Desk 1 0"], "desks", [INT_MAX]),
    ([f"Desk {TINY} 0", "Desk -1 0"], "desks", [INT_MIN]),
    ([f"Desk 0 {HUGE}"], "desks", [INT_MAX]),
    ([f"WindowsDesk {TINY}"], "window desk", INT_MIN),
    (["CursorMove 0 3000000"], "pointer", (500, H - 1)),
    ([f"CursorMove {TINY} {INT_MIN}"], "pointer", (0, 0)),
    ([f"WarpToWindow {HUGE} {HUGE}"], "pointer", (W - 1, H - 1)),
    # Paging at the right edge from the middle column by a step wider than
    # the desktop: a huge value asks for wrapping, to the first column.
    (["GotoPage 1 0", f"EdgeScroll {HUGE} {HUGE}", "CursorMove 100000 0"], "paged",
     (0, 0, 0, *VMAX)),
]


@pytest.mark.parametrize("lines, look, expected", CASES, ids=["; ".join(c[0]) for c in CASES])
def test_huge_numbers_saturate_and_clamp(session, lines, look, expected):
    mod = session.module()
    # No paging at the screen edges, where the pointer may end.
    session.start_wm(config="EdgeScroll 0 0\n")
    c = Client(session, x=100, y=80, width=200, height=120,
               hints={"flags": Xutil.PPosition})
    session.wait_framed(c.win)
    root = session.conn.screen().root
    root.warp_pointer(500, 400)
    session.sync()
    for line in lines:
        since = len(mod.packets())
        got = mod.command(line, window=c.win.id)
    if look == "position":
        assert position(mod, c.win) == expected
    elif look == "big size":
        assert all(10000 < v <= 32767 for v in size(mod, c.win))
    elif look == "small size":
        assert all(1 <= v < 100 for v in size(mod, c.win))
    elif look == "page":
        assert last_page(got) == expected
    elif look == "paged":
        mod.wait_packet(P.PageChanged, lambda p: tuple(p.signed[:5]) == expected, since=since)
    elif look == "desks":
        assert desks(got) == expected
    elif look == "window desk":
        assert config_of(mod, c.win)[7] == expected
    else:
        wait_for(lambda: pointer(session) == expected, what=f"pointer at {expected}")


@pytest.mark.parametrize("desk, want", [(TINY, INT_MIN), (HUGE, INT_MAX), ("3", 3)])
def test_start_desk_from_a_client_command_saturates(session, desk, want):
    mod = session.module()
    session.start_wm(config="")
    c = Client(session, map=False, hints={"flags": Xutil.PPosition})
    c.set_prop("WM_COMMAND", "STRING", 8, b"prog\0-workspace\0" + desk.encode() + b"\0")
    c.win.map()
    c.d.flush()
    wait_for(lambda: c.win.query_tree().parent.id != session.conn.screen().root.id,
             what="captured")
    assert config_of(mod, c.win)[7] == want
