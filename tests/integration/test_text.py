"""Text in every language: names read as UTF-8 whatever way the client set
them, carried to modules as UTF-8, drawn with core and Xft fonts; layouts
that follow an Xft font; and the scale factor of high-resolution screens."""

import subprocess

import pytest
from Xlib import X, Xatom

from capture_helpers import Client, geometry
from conftest import P, not_a_command, wait_for
from test_decorations import (BUTTONS, CLOSE, MAXIMIZE, MINIMIZE, NORMALIZE, SYSMENU, Colours,
                              Frame, pixels, wait_shows)
from xft_metrics import XftFont

TITLE = "Grüße ✓ Ελληνικά 日本語"
UTF8 = TITLE.encode()
GREEK_ISO8859_7 = bytes([0xC5, 0xEB, 0xEB, 0xE7, 0xED, 0xE9, 0xEA, 0xDC])
JIS_X0208 = bytes([0x46, 0x7C, 0x4B, 0x5C, 0x38, 0x6C])  # 日本語
# The title as compound text: Latin-1 in the right half, the check mark in a
# UTF-8 segment, Greek through ISO 8859-7, Japanese through JIS X 0208.
COMPOUND = (b"Gr\xfc\xdfe " + b"\x1b%G" + "✓".encode() + b"\x1b%@" + b" " +
            b"\x1b-F" + GREEK_ISO8859_7 + b" " + b"\x1b$(B" + JIS_X0208 + b"\x1b(B")


def readable(raw):
    """Valid UTF-8 without control characters."""
    text = raw.decode()
    return not any(ord(c) < 0x20 or 0x7F <= ord(c) <= 0x9F for c in text)


# Each case: the client's properties, and the WindowTitle text they give
# (bytes, or a test of the bytes).
NAME_CASES = {
    "_NET_WM_NAME": ({"_NET_WM_NAME": ("UTF8_STRING", 8, UTF8),
                      "WM_NAME": ("STRING", 8, b"legacy")}, UTF8),
    "WM_NAME of UTF8_STRING": ({"WM_NAME": ("UTF8_STRING", 8, UTF8)}, UTF8),
    "WM_NAME of COMPOUND_TEXT": ({"WM_NAME": ("COMPOUND_TEXT", 8, COMPOUND)}, UTF8),
    "WM_NAME of Latin-1 STRING": ({"WM_NAME": ("STRING", 8, b"Gr\xfc\xdfe")}, "Grüße".encode()),
    "empty _NET_WM_NAME": ({"_NET_WM_NAME": ("UTF8_STRING", 8, b""),
                            "WM_NAME": ("STRING", 8, b"legacy")}, b"legacy"),
    "invalid UTF-8": ({"_NET_WM_NAME": ("UTF8_STRING", 8, b"a\xffb\xe6\x97c\xc3")},
                      "a\ufffdb\ufffd\ufffdc\ufffd".encode()),
    "control characters and a NUL": ({"WM_NAME": ("UTF8_STRING", 8, b"t\tn\nd\x7f\0hidden")},
                                     b"t n d "),
    "a megabyte of text": ({"_NET_WM_NAME": ("UTF8_STRING", 8, "✓".encode() * 350000)},
                           "✓".encode() * 1365),
    "COMPOUND_TEXT the converter refuses": (
        {"WM_NAME": ("COMPOUND_TEXT", 8, b"ok \x1b$(Z\xff\x1b%/\x00")},
        lambda raw: raw.startswith(b"ok") and readable(raw)),
}


def title_packet(mod, win, since=0):
    return mod.wait_packet(P.WindowTitle, lambda p: p.body[0] == win.id, since=since)


@pytest.mark.parametrize("case", list(NAME_CASES))
def test_names_reach_modules_as_utf8(session, case):
    props, want = NAME_CASES[case]
    mod = session.module()
    wm = session.start_wm(config="")
    c = Client(session, name=None, props=props)
    c.d.sync()  # a flush may leave part of a megabyte unsent
    got = title_packet(mod, c.win).raw
    if callable(want):
        assert want(got), got
    else:
        assert got == want
    # The name fits in what a title shows and a module reads.
    assert len(got) <= 4096
    assert wm.alive()


@pytest.mark.parametrize("icon", [False, True], ids=["name", "icon name"])
def test_name_changes_follow_the_ewmh_name_first(session, icon):
    kind = P.IconTitle if icon else P.WindowTitle
    ewmh, icccm = ("_NET_WM_ICON_NAME", "WM_ICON_NAME") if icon else ("_NET_WM_NAME", "WM_NAME")
    mod = session.module()
    session.start_wm(config="")
    c = Client(session, name=None, props={icccm: ("STRING", 8, b"old")})
    mod.wait_packet(kind, lambda p: p.body[0] == c.win.id and p.raw == b"old")

    def changed(expected, since):
        return mod.wait_packet(kind, lambda p: p.body[0] == c.win.id and p.raw == expected,
                               since=since)

    steps = [
        (lambda: c.set_prop(ewmh, "UTF8_STRING", 8, UTF8), UTF8),
        # The EWMH name stays in front of a new ICCCM one...
        (lambda: c.set_prop(icccm, "STRING", 8, b"newer"), UTF8),
        # ...until it goes away.
        (lambda: (c.win.delete_property(c.atom(ewmh)), c.d.flush()), b"newer"),
    ]
    for act, expected in steps:
        since = len(mod.packets())
        act()
        changed(expected, since)


def test_window_list_shows_the_utf8_name(session):
    mod = session.module()
    session.start_wm(config="")
    c = Client(session, name=None, props={"WM_NAME": ("COMPOUND_TEXT", 8, COMPOUND)})
    title_packet(mod, c.win)
    listed = mod.command("Send_WindowList")
    assert [p.raw for p in listed if p.type == P.WindowTitle and p.body[0] == c.win.id] == [UTF8]


# ---------------------------------------------------------------- drawing

XFT = "DejaVu Sans:pixelsize=16"
TITLE_COLOURS = ("DefaultColors black grey green #c0c0ff\nHilightColors yellow navy\n"
                 "Mouse 1 1 A Nop\nMouse 1 2 A Nop\n")


def ink_columns(title, backgrounds, lx=22, rw=22):
    """First and last column of the name band (between the buttons) that
    shows anything but the title's backgrounds; None when nothing does."""
    img = pixels(title)
    cols = [x for x in range(lx, len(img[0]) - rw)
            if any(row[x] not in backgrounds for row in img[1:-1])]
    return (cols[0], cols[-1]) if cols else None


# Each case: the name property, and the text Ortzen is to draw from it.
DRAW_CASES = {
    "UTF-8 title": (("_NET_WM_NAME", "UTF8_STRING", UTF8), TITLE),
    "Latin-1 STRING": (("WM_NAME", "STRING", b"Gr\xfc\xdfe"), "Grüße"),
    "invalid UTF-8": (("_NET_WM_NAME", "UTF8_STRING", b"a\xffb"), "a\ufffdb"),
    "characters the font may lack": (("WM_NAME", "UTF8_STRING", "日本 ok".encode()), "日本 ok"),
}


@pytest.mark.parametrize("kind", ["xft", "core"])
@pytest.mark.parametrize("case", list(DRAW_CASES))
def test_title_text_covers_what_the_font_measures(session, case, kind):
    (prop, ptype, raw), text = DRAW_CASES[case]
    font = f"xft:{XFT}" if kind == "xft" else "fixed"
    session.start_wm(config=TITLE_COLOURS + f"WindowFont {font}\n")
    colours = Colours(session.conn)
    backgrounds = {colours.named("#c0c0ff"), colours.named("navy"), 0xFFFFFF}
    c = Client(session, name=None, width=500, props={prop: (ptype, 8, raw)})
    frame = Frame(session, c.win)
    if kind == "xft":
        f = XftFont(session.xserver.display, XFT)
        left, width = f.ink(text)
        f.close()
    else:
        # A Latin-1 font draws what it has and '?' for the rest.
        e = session.conn.open_font("fixed").query_text_extents(
            text.encode("latin-1", errors="replace"))
        left, width = e.overall_left, e.overall_right - e.overall_left
    x0 = 22 + 10 + left  # one button on the left, the name 10 pixels in
    want = (x0, x0 + width - 1)

    def close_to_want():
        got = ink_columns(frame.title, backgrounds)
        # Antialiasing may leave an edge column of the ink box empty.
        return got and abs(got[0] - want[0]) <= 1 and abs(got[1] - want[1]) <= 1

    wait_for(close_to_want, what=f"title ink over columns {want}")


@pytest.mark.parametrize("pixelsize", [8, 30])
def test_xft_window_font_sets_the_title_height(session, pixelsize):
    pattern = f"DejaVu Sans:pixelsize={pixelsize}"
    f = XftFont(session.xserver.display, pattern)
    height = max(f.height + 3, 22)
    f.close()
    session.start_wm(config=f"WindowFont xft:{pattern}\n")
    frame = Frame(session, Client(session, name="font", width=200, height=100).win)
    assert geometry(frame.title)[3] == height
    assert geometry(frame.parent)[1] == 7 + height


def test_xft_is_loaded_only_with_the_first_xft_font(session):
    """Xft, fontconfig and freetype stay out of a core-font session's memory
    and come in when a font asks for them."""
    def mapped():
        with open(f"/proc/{wm.pid}/maps") as f:
            text = f.read()
        return {lib for lib in ("libXft", "libfontconfig", "libfreetype") if lib in text}

    mod = session.module()
    wm = session.start_wm(config="WindowFont fixed\n")
    frame = Frame(session, Client(session, name="font", width=200, height=100).win)
    assert mapped() == set()
    pattern = "DejaVu Sans:pixelsize=30"
    f = XftFont(session.xserver.display, pattern)
    height = f.height + 3
    f.close()
    mod.command(f"WindowFont xft:{pattern}")
    wait_for(lambda: geometry(frame.title)[3] == height, what="the Xft title height")
    assert mapped() == {"libXft", "libfontconfig", "libfreetype"}


def test_xft_menu_font_lays_menus_out_by_its_widths(session):
    from fake_input import move, press, release
    from test_menus import layout, start, wait_menus
    conn = session.conn
    pattern = "DejaVu Sans:pixelsize=15"
    start(session, f"""MenuFont xft:{pattern}
AddToMenu tools "Werkzeuge ✓" Title
+ "{TITLE}\tAlt+Ü" Nop
+ "" Nop
+ "Ελληνικά" Popup editors
AddToMenu editors "Vi" Nop
Mouse 1 R N Popup tools
""")
    f = XftFont(session.xserver.display, pattern)
    width, height, _ = layout(f, [("Werkzeuge ✓", "", "title"), (TITLE, "Alt+Ü", "item"),
                                  ("", "", "item"), ("Ελληνικά", "", "popup")])
    f.close()
    move(conn, 200, 150)
    press(conn)
    [menu] = wait_menus(conn, 1)
    assert menu == (202, 150, width, height)
    move(conn, 10, 700)
    release(conn)


# ---------------------------------------------------------------- scale

def scaled_picture(rows, win_w, win_h, back, colours, n):
    """A built-in button picture with each pixel an n by n block, as a
    button of the given size shows it (copied from n pixels in)."""
    table = {" ": back, ".": colours.named("#808080"), ",": colours.named("#f8fcf8")}
    big = ["".join(ch * n for ch in row) for row in rows for _ in range(n)]
    img = [[back] * win_w for _ in range(win_h)]
    for y in range(win_h):
        for x in range(win_w):
            px, py = x - n, y - n
            if 0 <= py < len(big) and 0 <= px < len(big[0]) and px < 22 * n and py < 20 * n:
                img[y][x] = table[big[py][px]]
    return img


# Each case: the server's resolution, the Xft.dpi resource, ORTZ_SCALE, and
# the scale factor they give.
SCALE_CASES = [
    ({"dpi": 96}, None, None, 1),
    ({"dpi": 192}, None, None, 2),
    ({"dpi": 96}, "192", None, 2),
    ({"dpi": 192}, "96", None, 1),
    ({"dpi": 96}, None, "2", 2),
    ({"dpi": 288}, None, "1", 1),
]


@pytest.mark.parametrize("xserver,xft_dpi,forced,n", SCALE_CASES, indirect=["xserver"],
                         ids=["96dpi", "192dpi", "Xft.dpi-192", "Xft.dpi-96-on-192",
                              "ORTZ_SCALE-2", "ORTZ_SCALE-1-on-288"])
def test_scale_factor_sizes_handles_buttons_and_pictures(session, xserver, xft_dpi, forced, n):
    conn = session.conn
    if xft_dpi:
        conn.screen().root.change_property(Xatom.RESOURCE_MANAGER, Xatom.STRING, 8,
                                           f"Xft.dpi:\t{xft_dpi}\n".encode())
        conn.sync()
    pattern = "DejaVu Sans:size=10"
    session.start_wm(config="DefaultColors black #6080a0 grey white\n" + BUTTONS +
                     'Style "*" HandleWidth 7\n' + f"WindowFont xft:{pattern}\n",
                     env={"ORTZ_SCALE": forced} if forced else None)
    colours = Colours(conn)
    back = colours.named("#6080a0")
    frame = Frame(session, Client(session, name="scaled", width=300, height=200).win)
    # Point sizes follow the resolution Ortzen took: the server's, the
    # resource's or the forced one.
    f = XftFont(xserver.display, pattern + (f":dpi={96 * n}" if forced else ""))
    title_height = max(f.height + 3, 22 * n)
    f.close()
    assert geometry(frame.title)[3] == title_height
    assert geometry(frame.parent)[:2] == (7 * n, 7 * n + title_height)
    assert [geometry(s)[3] for s in frame.sides[0::2]] == [7 * n, 7 * n]
    assert [geometry(s)[2] for s in frame.sides[1::2]] == [7 * n, 7 * n]
    assert geometry(frame.corners[0])[2:] == (7 * n + title_height,) * 2
    assert [geometry(b)[2:] for b in frame.right] == [(22 * n, 20 * n)] * 3
    assert geometry(frame.left[0])[2:] == (16 * n, 14 * n)
    assert geometry(frame.left[1])[2:] == (22 * n, 20 * n)
    # Every picture pixel an n by n block, from n pixels in.
    cases = [(frame.left[0], SYSMENU), (frame.left[1], NORMALIZE),
             (frame.right[0], MAXIMIZE), (frame.right[1], MINIMIZE), (frame.right[2], CLOSE)]
    wait_shows(frame, [(win, scaled_picture(rows, *geometry(win)[2:], back, colours, n))
                       for win, rows in cases], "built-in pictures")


def test_characters_the_font_lacks_come_from_a_font_that_has_them(session):
    # DejaVu Serif has no check mark: another font must draw it.
    pattern = "DejaVu Serif:pixelsize=16"
    session.start_wm(config=TITLE_COLOURS + f"WindowFont xft:{pattern}\n")
    colours = Colours(session.conn)
    backgrounds = {colours.named("#c0c0ff"), colours.named("navy"), 0xFFFFFF}
    c = Client(session, name=None, width=300,
               props={"_NET_WM_NAME": ("UTF8_STRING", 8, "x✓".encode())})
    frame = Frame(session, c.win)
    serif = XftFont(session.xserver.display, pattern)
    assert not serif.has("✓")
    left, width = serif.ink("x✓")
    serif.close()
    want = (22 + 10 + left, 22 + 10 + left + width - 1)

    def close_to_want():
        got = ink_columns(frame.title, backgrounds)
        return got and abs(got[0] - want[0]) <= 1 and abs(got[1] - want[1]) <= 1

    wait_for(close_to_want, what=f"title ink over columns {want}")


# Each case: a WindowFont argument that names no usable font, and whether
# fontconfig itself stands in (a family it does not know is matched to its
# nearest font, as in every fontconfig program) instead of the fall-back.
BAD_FONTS = {
    "empty pattern": ("xft:", False),
    "only blanks after the prefix": ("xft:   ", False),
    "malformed size": ("xft:DejaVu Sans:size=big", False),
    "huge size": ("xft:DejaVu Sans:pixelsize=100000", False),
    "negative size": ("xft:DejaVu Sans:pixelsize=-4", False),
    "unknown family": ("xft:No Such Family At All", True),
    "unknown XLFD": ("-nobody-nothing-*", False),
}


@pytest.mark.parametrize("case", list(BAD_FONTS))
def test_bad_window_fonts_leave_a_readable_title(session, case):
    name, substituted = BAD_FONTS[case]
    wm = session.start_wm(config=TITLE_COLOURS + f"WindowFont {name}\nEndMarker\n")
    wm.expect_diag("ERROR", "executeModule", not_a_command("EndMarker"))  # read to the end
    log = wm.stderr()
    warning = f"[GetFontOrFixed]: WARNING -- can't get font {name.strip()}, trying 'fixed'"
    assert (warning in log) != substituted
    colours = Colours(session.conn)
    backgrounds = {colours.named("#c0c0ff"), colours.named("navy"), 0xFFFFFF}
    c = Client(session, name=None, width=300,
               props={"_NET_WM_NAME": ("UTF8_STRING", 8, UTF8)})
    frame = Frame(session, c.win)
    # Some font draws the name.
    wait_for(lambda: ink_columns(frame.title, backgrounds), what="a drawn title")
    assert wm.alive()


def test_xft_menu_font_sizes_the_position_window(session):
    pattern = "DejaVu Sans:pixelsize=17"
    probe = session.module()
    session.start_wm(config="MenuFont fixed\n")
    probe.command(f"MenuFont xft:{pattern}")
    f = XftFont(session.xserver.display, pattern)
    w, h = f.width(" +8888 x +8888 ") + 10, f.height + 6
    f.close()
    screen = session.conn.screen()
    want = (screen.width_in_pixels // 2 - w // 2, screen.height_in_pixels // 2 - h // 2, w, h)
    wait_for(lambda: any(geometry(k) == want for k in screen.root.query_tree().children),
             what=f"position window at {want}")


def test_xft_icon_font_sizes_the_icon_label(session):
    pattern = "DejaVu Sans:pixelsize=14"
    mod = session.module()
    session.start_wm(config=f"IconFont xft:{pattern}\n")
    c = Client(session, name="window", props={"_NET_WM_ICON_NAME": ("UTF8_STRING", 8, UTF8)})
    session.wait_framed(c.win)
    f = XftFont(session.xserver.display, pattern)
    # No picture: the icon is its label, as wide as the name plus 6.
    width, height = f.width(TITLE) + 6, f.height + 6
    f.close()
    mod.command("Iconify", window=c.win.id)
    p = mod.wait_packet(P.WindowIconified, lambda p: p.body[0] == c.win.id)
    assert p.signed[5:7] == [width, height]
