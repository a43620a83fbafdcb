"""Global setting commands: their error messages, the font fall-back and
the colour diagnostics, read from one configuration file per test."""

import os
import re

from conftest import not_a_command, wait_for

# (configuration line, reporting routine, message); all at error level.
BAD_SETTINGS = [
    ("ClickTime", "SetClick", "ClickTime requires 1 argument"),
    ("XORValue none", "SetXOR", "XORValue requires 1 argument"),
    ("OpaqueMoveSize", "SetOpaque", "OpaqueMoveSize requires 1 argument"),
    ("EdgeScroll 50", "SetEdgeScroll", "EdgeScroll requires two arguments"),
    ("EdgeResistance x y", "SetEdgeResistance", "EdgeResistance requires two arguments"),
    ("ColormapFocus  FollowsFocus", "SetColormapFocus",
     "ColormapFocus requires 1 arg: FollowsFocus or FollowsMouse"),
    ("ColormapFocus Sometimes", "SetColormapFocus",
     "ColormapFocus requires 1 arg: FollowsFocus or FollowsMouse"),
    ("DesktopSize 3", "SetDeskSize", "DesktopSize requires two arguments"),
    ("DesktopSize 3p 3p", "SetDeskSize", "DeskTopSize arguments should be unitless"),
    ("DefaultColors black no-such-colour", "GetColor", "can't parse color no-such-colour"),
    ("MenuColors #12345", "GetColor", "can't parse color #12345"),
]

GOOD_SETTINGS = """\
ClickTime 300
XORValue 1
OpaqueMoveSize 20
EdgeScroll 100000 100000
EdgeResistance 250 10
ColormapFocus FollowsFocus
ColormapFocus followsmouse
DesktopSize 2 2
PixmapPath $HOME/pix
IconPath /tmp:/usr/share/pixmaps
MenuColors black
HilightColors red blue
DefaultColors black grey60 white black
StickyColors yellow navy
MenuFont 6x13
IconFont 6x10
WindowFont 9x15
"""


def count(wm, routine, message):
    rx = re.compile(r"Ortzen: in function " + re.escape(routine) + r": <<ERROR>> " +
                    re.escape(message))
    return len(rx.findall(wm.stderr()))


def test_setting_errors_are_reported_each_once(session):
    config = "".join(line + "\n" for line, _, _ in BAD_SETTINGS) + "EndMarker\n"
    wm = session.start_wm(config=config)
    wm.expect_diag("ERROR", "executeModule", not_a_command("EndMarker"))
    for line, routine, message in BAD_SETTINGS:
        expected = sum(1 for l, r, m in BAD_SETTINGS if (r, m) == (routine, message))
        assert count(wm, routine, message) == expected, line


def test_valid_settings_log_nothing(session):
    wm = session.start_wm(config=GOOD_SETTINGS + "EndMarker\n")
    wm.expect_diag("ERROR", "executeModule", not_a_command("EndMarker"))
    log = wm.stderr()
    assert [l for l in log.splitlines() if "<<ERROR>>" in l and "EndMarker" not in l] == []
    assert "GetFontOrFixed" not in log


def test_missing_fonts_fall_back_to_fixed_with_one_warning(session):
    wm = session.start_wm(config="WindowFont -no-such-font-\nIconFont\nEndMarker\n")
    wm.expect_diag("ERROR", "executeModule", not_a_command("EndMarker"))
    log = wm.stderr()
    assert log.count("[GetFontOrFixed]: WARNING -- can't get font -no-such-font-, "
                     "trying 'fixed'") == 1
    assert log.count("[GetFontOrFixed]: WARNING -- can't get font NULL, trying 'fixed'") == 1
    assert "Couldn't load font" not in log


def size_window_shown(session, w, h):
    """Whether a child of the root has the geometry of the position window
    for a menu font whose " +8888 x +8888 " text is w - 10 wide, h - 6 high."""
    screen = session.conn.screen()
    W, H = screen.width_in_pixels, screen.height_in_pixels
    want = (W // 2 - w // 2, H // 2 - h // 2, w, h)
    return any((g.x, g.y, g.width, g.height) == want
               for g in (k.get_geometry() for k in screen.root.query_tree().children))


def test_menu_font_without_a_name_keeps_the_menu_font(session):
    # A typo reports and keeps the current font; the window manager lives on.
    probe = session.module()
    wm = session.start_wm(config="MenuFont 6x13\nMenuFont\n")
    wm.expect_diag("ERROR", "SetMenuFont", re.escape("Couldn't load font 'NULL' or 'fixed'"))
    assert wait_for(lambda: size_window_shown(session, 15 * 6 + 10, 13 + 6))
    probe.command("MenuFont")
    assert wm.stderr().count("Couldn't load font 'NULL' or 'fixed'") == 2
    assert wm.alive() and size_window_shown(session, 15 * 6 + 10, 13 + 6)
    assert "[SetMenuFont]: ERROR" not in wm.stderr()


def test_menu_font_falls_back_and_keeps_running(session):
    wm = session.start_wm(config="MenuFont -no-such-menu-font-\n")
    assert wm.alive()
    assert ("[GetFontOrFixed]: WARNING -- can't get font -no-such-menu-font-, trying 'fixed'"
            in wm.stderr())


def xpm(width, height):
    rows = "".join(f'"{"." * width}",\n' for _ in range(height))
    return (f'/* XPM */\nstatic char *p[] = {{\n"{width} {height} 1 1",\n". c #ff0000",\n'
            f'{rows}}};\n')


# (ButtonStyle arguments, message or None); the pixmap path is "/nonexistent:$HOME/pix".
BUTTON_STYLES = [
    ("1", "Syntax error"),
    ("", "Syntax error"),
    ("0 good.xpm", "Button number must be 1..10"),
    ("11 good.xpm", "Button number must be 1..10"),
    ("2 absent.xpm", "XPM file not found"),
    ("2 /nonexistent/abs.xpm", "Couldn't load XPM file"),
    ("2 junk.xpm", "Couldn't load XPM file"),
    ("4 big.xpm", "Warning: XPM file isn't the right size"),
    ("6 good.xpm", None),
]


def test_button_style_messages(session):
    import os
    pix = os.path.join(session.home, "pix")
    os.makedirs(pix)
    with open(os.path.join(pix, "good.xpm"), "w") as f:
        f.write(xpm(13, 11))
    with open(os.path.join(pix, "big.xpm"), "w") as f:
        f.write(xpm(22, 18))
    with open(os.path.join(pix, "junk.xpm"), "w") as f:
        f.write("no picture here\n")
    config = "PixmapPath /nonexistent:$HOME/pix\n"
    for args, _ in BUTTON_STYLES:
        config += f"ButtonStyle {args}\nEndOf{len(config)}\n"
    wm = session.start_wm(config=config + "EndMarker\n")
    wm.expect_diag("ERROR", "executeModule", not_a_command("EndMarker"))
    # Each case's message, if any, comes before its marker line and after the
    # previous case's marker.
    log = wm.stderr()
    pos = 0
    for args, message in BUTTON_STYLES:
        marker = log.index("EndOf", pos)
        chunk = log[pos:marker]
        found = re.findall(r"in function ButtonStyle: <<ERROR>> (.*)", chunk)
        assert found == ([message] if message else []), args
        pos = marker + 1



def test_settings_reach_modules_and_failures_keep_old_values(session):
    from conftest import P
    probe = session.module()
    session.start_wm(config="ClickTime 300\nClickTime\nClickTime x\n"
                     "PixmapPath $HOME/pix:${HOME}/more\nIconPath  /icons \n")
    lines = [p.text for p in probe.command("Send_ConfigInfo") if p.type == P.ConfigLine]
    home = session.home
    assert lines[:3] == ["IconPath /icons\n", f"PixmapPath {home}/pix:{home}/more\n",
                         "ClickTime 300\n"]

    screen = session.conn.screen()
    w, h = screen.width_in_pixels, screen.height_in_pixels
    for args, maxima in (("3 3", [2 * w, 2 * h]), ("0 0", [0, 0]), ("2 1", [w, 0])):
        got = probe.command("DesktopSize " + args)
        pages = [p.body for p in got if p.type == P.PageChanged]
        assert pages == [[0, 0, 0] + maxima], args


def test_without_fixed_fonts_keep_their_old_font(session):
    from capture_helpers import Client
    probe = session.module()
    wm = session.start_wm(config="")
    frame = session.wait_framed(Client(session, name="fonts").win)
    title_before = [k.get_geometry().height for k in frame.query_tree().children]
    # A font path without any font: not even "fixed" loads from now on.
    empty = os.path.join(session.home, "nofonts")
    os.makedirs(empty)
    with open(os.path.join(empty, "fonts.dir"), "w") as f:
        f.write("0\n")
    session.conn.set_font_path([empty])
    session.sync()

    probe.command("WindowFont 12x24")
    wm.expect_diag("ERROR", "LoadWindowFont", re.escape("Couldn't load font '12x24' or 'fixed'"))
    probe.command("IconFont 12x24")
    wm.expect_diag("ERROR", "LoadIconFont", re.escape("Couldn't load font '12x24' or 'fixed'"))
    assert wm.stderr().count("[GetFontOrFixed]: WARNING -- can't get font 12x24, trying 'fixed'"
                             "[GetFontOrFixed]: ERROR -- can't get font 'fixed'") == 2
    assert [k.get_geometry().height for k in frame.query_tree().children] == title_before

    # The menu font too: reported, kept, and the window manager lives on.
    probe.command("MenuFont 12x24")
    wm.expect_diag("ERROR", "SetMenuFont", re.escape("Couldn't load font '12x24' or 'fixed'"))
    assert wm.alive()
    assert "[SetMenuFont]: ERROR" not in wm.stderr()


def test_menu_font_after_start_up_resizes_the_position_window(session):
    probe = session.module()
    session.start_wm(config="MenuFont 6x13\n")
    screen = session.conn.screen()
    W, H = screen.width_in_pixels, screen.height_in_pixels

    def size_window(w, h):
        want = (W // 2 - w // 2, H // 2 - h // 2, w, h)
        return any((g.x, g.y, g.width, g.height) == want
                   for g in (k.get_geometry() for k in screen.root.query_tree().children))

    # " +8888 x +8888 " is 15 characters: 6x13 makes it 90 + 10 wide.
    assert wait_for(lambda: size_window(15 * 6 + 10, 13 + 6), what="size window for 6x13")
    probe.command("MenuFont 12x24")
    assert wait_for(lambda: size_window(15 * 12 + 10, 24 + 6), what="size window for 12x24")
