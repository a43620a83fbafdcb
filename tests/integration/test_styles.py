"""Styles as windows get them: the style flags a module sees for a window,
and how matching entries combine. Parser details are unit-tested."""

import pytest

from capture_helpers import Client
from conftest import P, wait_for

STICKY, ON_TOP, ICONIC, LIST_SKIP, CLICK, SLOPPY = 0x4, 0x2, 0x1, 0x8, 0x400, 0x800
HAS_TITLE = 0x4000
STYLE_BITS = 0x1fff


def flags_of(mod, session, client):
    """The window flags of a managed client, from its WindowAdded packet
    (a StartIconic window gets no mapped frame to wait for)."""
    p = mod.wait_packet(P.WindowAdded, lambda p: p.body[0] == client.win.id)
    return p.body[8]


@pytest.mark.parametrize("styles, wm_class, name, want, unwanted", [
    # Both keywords of a pair on one line: the clearing wins.
    (["Style probe Sticky, Slippery"], ("probe", "Probe"), "t", 0, STICKY),
    # Later entries override earlier ones where they differ.
    (["Style Probe Sticky, StaysOnTop", "Style probe Slippery"], ("probe", "Probe"), "t",
     ON_TOP, STICKY),
    # Resource class or resource name; wildcards.
    (["Style Pro?e StartIconic"], ("probe", "Probe"), "t", ICONIC, 0),
    (["Style pr* WindowListSkip"], ("probe", "Probe"), "t", LIST_SKIP, 0),
    # With a class hint the title does not count; without one it does.
    (["Style Titled Sticky"], ("probe", "Probe"), "Titled", 0, STICKY),
    (["Style Titled Sticky"], None, "Titled", STICKY, 0),
    # A rejected line changes nothing: the window keeps its title.
    (["Style probe NoTitle NoHandles"], ("probe", "Probe"), "t", HAS_TITLE, 0),
    # UseStyle copies by prefix.
    (["Style terminal Sticky, SloppyFocus", "Style probe UseStyle term"], ("probe", "Probe"),
     "t", STICKY | SLOPPY, CLICK),
])
def test_style_flags_reach_the_window(session, styles, wm_class, name, want, unwanted):
    mod = session.module()
    session.start_wm(config="".join(line + "\n" for line in styles))
    c = Client(session, name=name, wm_class=wm_class)
    flags = flags_of(mod, session, c)
    assert flags & want == want
    assert flags & unwanted == 0


def test_default_styles_give_click_to_focus(session):
    mod = session.module()
    session.start_wm(config="")
    c = Client(session)
    assert flags_of(mod, session, c) & (CLICK | SLOPPY) == CLICK


def test_style_errors_are_reported_and_reading_goes_on(session):
    mod = session.module()
    wm = session.start_wm(config=(
        "Style probe NoTitle NoHandles\n"
        "Style probe StickyX\n"
        "Style probe IconBox 1 2, Sticky\n"
        "Style probe UseStyle nosuch, StaysOnTop\n"))
    wm.expect_diag("ERROR", "ProcessNewStyle", "bad style command: NoHandles\n")
    wm.expect_diag("ERROR", "ProcessNewStyle", "bad style command: X\n")
    wm.expect_diag("ERROR", "ProcessNewStyle", "IconBox style requires 4 arguments!\n")
    wm.expect_diag("ERROR", "ProcessNewStyle", "UseStyle: `nosuch' style not found\n")
    c = Client(session)
    flags = flags_of(mod, session, c)
    assert flags & (STICKY | ON_TOP) == STICKY | ON_TOP
    assert flags & HAS_TITLE


def test_star_icon_is_the_default_icon_and_others_keep_their_own(session):
    mod = session.module()
    session.start_wm(config='Style "*" Icon default.xpm\nStyle probe Icon own.xpm\n')
    mine = Client(session)
    other = Client(session, name="o", wm_class=("other", "Other"))
    flags_of(mod, session, mine)
    flags_of(mod, session, other)
    got = mod.command("Send_WindowList")
    assert [p.text for p in got if p.type == P.DefaultIcon] == ["default.xpm"]
    icons = {p.body[0]: p.text for p in got if p.type == P.IconFile}
    assert icons == {mine.win.id: "own.xpm"}


def test_a_colour_is_overridden_only_by_a_style_that_gives_one(session):
    mod = session.module()
    session.start_wm(config="Style Probe Color red/blue\nStyle probe ForeColor green\n"
                            "Style pro* Sticky\n")
    c = Client(session)
    session.wait_framed(c.win)
    p = mod.wait_packet(P.WindowAdded, lambda p: p.body[0] == c.win.id)
    text_pixel, back_pixel = p.body[22], p.body[23]
    assert (text_pixel, back_pixel) == (0x00ff00, 0x0000ff)
