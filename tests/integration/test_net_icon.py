"""ARGB icons from _NET_WM_ICON, read back from the server: the picture of
the icon and of the mini icon, the image chosen for each, its place after
the other picture sources, hostile property values, and a property that
changes. The server is 24-bit TrueColor: a pixel is 0xRRGGBB."""

import os

import pytest
from Xlib import Xutil

from capture_helpers import Client, geometry
from conftest import P, wait_for
from test_decorations import BUTTONS, Colours, Frame, pixels, wait_shows
from test_icons import ICONIC, bitmap, exists, icon_windows, shape_pixels, wait_state
from test_menus import write_xpm

COLOURS = "DefaultColors black #6080a0 grey white\n"


def image(w, h, colour):
    """One image of the property: width, height, then colour(x, y) (ARGB)
    row by row."""
    return [w, h] + [colour(x, y) for y in range(h) for x in range(w)]


def flat(argb):
    return lambda x, y: argb


# The mini icon's image: a translucent first column (cut) and a half-opaque
# second one (shown, as it is).
def mini_colour(x, y):
    return 0x40C03020 if x == 0 else 0x80C03020 if x == 1 else 0xFFC03020


# The icon's image: three colours, a transparent top-left corner and a
# last row just under half opaque, both cut.
def big_colour(x, y):
    if (x < 8 and y < 8) or y == 47:
        return 0x7F000000 if y == 47 else 0
    return 0xFF102030 if y < 24 and x < 24 else 0xFF405060 if y < 24 else 0xFF708090


ICON = image(100, 100, flat(0xFFFFFFFF)) + image(16, 16, mini_colour) + image(48, 48, big_colour)


def net_icon(data):
    return {"_NET_WM_ICON": ("CARDINAL", 32, data)}


def rgb(argb):
    return argb & 0xFFFFFF


def picture_window(session, mod, win):
    mod.command("Iconify", window=win.id)
    wait_state(session, win, ICONIC)
    wid = icon_windows(mod, win)[1]
    return session.conn.create_resource_object("window", wid) if wid else None


def pixmap_gone(session, pixmap):
    return not exists(session, pixmap)  # a geometry query works on any drawable


def mini_icons(mod, win):
    """The MiniIcon packet Send_WindowList gives for a client, in a list (an
    empty one when there is none)."""
    p = mod.listed(win.id, P.MiniIcon)
    return [p.body] if p else []


def test_argb_icon_gives_the_icon_and_the_mini_icon_their_pictures(session):
    mod = session.module()
    session.start_wm(config=COLOURS + BUTTONS)
    back = Colours(session.conn).named("#6080a0")
    c = Client(session, name="argb", width=200, height=100, props=net_icon(ICON))
    frame = Frame(session, c.win)

    # The mini icon: the 16 x 16 image, the cut column showing the title.
    sysmenu = frame.left[0]
    assert geometry(sysmenu)[2:] == (16, 16)
    want = [[back if x == 0 else rgb(mini_colour(x, y)) for x in range(16)] for y in range(16)]
    wait_shows(frame, [(sysmenu, want)], "mini icon from _NET_WM_ICON")
    [(_, mini, mask, w, h, depth)] = mini_icons(mod, c.win)
    assert (w, h, depth) == (16, 16, 24) and mini and mask

    # The icon: the 48 x 48 image in a picture window shaped by its alpha.
    pic = picture_window(session, mod, c.win)
    assert geometry(pic)[2:] == (52, 52)
    opaque = {(x, y) for y in range(48) for x in range(48) if big_colour(x, y) >> 24 >= 0x80}
    assert shape_pixels(pic) == {(x + 2, y + 2) for x, y in opaque}

    def shown():
        img = pixels(pic)
        return all(img[y + 2][x + 2] == rgb(big_colour(x, y)) for x, y in opaque)
    wait_for(shown, what="icon picture from _NET_WM_ICON")

    # The window goes: so do the pixmaps made for it.
    c.win.destroy()
    c.d.flush()
    wait_for(lambda: pixmap_gone(session, mini) and pixmap_gone(session, mask),
             what="mini icon pixmaps freed")


@pytest.mark.parametrize("config, hints, argb, size", [
    ("", False, True, (52, 52)),                            # the only source
    ("", True, True, (36, 28)),                             # WM_HINTS' pixmap first
    ('Style "order" Icon pic.xpm\n', False, True, (24, 14)),  # the style's file first
    ('Style "*" Icon pic.xpm\n', False, True, (52, 52)),    # before the default icon
    ('Style "*" Icon pic.xpm\n', False, False, (24, 14)),   # the default without one
], ids=["argb only", "wm hints pixmap", "style icon", "default icon", "default, no argb"])
def test_argb_icon_comes_after_the_other_picture_sources(session, config, hints, argb, size):
    write_xpm(os.path.join(session.home, "pic.xpm"), 20, 10)
    mod = session.module()
    session.start_wm(config=f"IconPath {session.home}\nPixmapPath {session.home}\n" + config)
    c = Client(session, name="order", wm_class=("order", "Order"), map=False,
               props=net_icon(ICON) if argb else None)
    if hints:
        c.win.set_wm_hints(flags=Xutil.IconPixmapHint, icon_pixmap=bitmap(session, 32, 24))
    c.win.map()
    c.d.flush()
    session.wait_framed(c.win)
    assert geometry(picture_window(session, mod, c.win))[2:] == size


@pytest.mark.parametrize("ptype, fmt, data", [
    ("CARDINAL", 32, [16, 16] + [0xFFFF0000] * 10),            # cut off
    ("CARDINAL", 32, [16]),                                     # a width alone
    ("CARDINAL", 32, []),
    ("CARDINAL", 32, [0, 0, 0]),                                # no size
    ("CARDINAL", 32, [0x10000, 0x10000, 1, 2]),                 # 2^32 pixels
    ("CARDINAL", 32, [0xFFFFFFFF, 0xFFFFFFFF, 1]),              # past 2^64 bytes
    ("CARDINAL", 32, [0x80000001, 2, 1, 2]),                    # a negative width
    ("CARDINAL", 32, image(513, 2, flat(0xFFFF0000))),          # too large
    ("CARDINAL", 16, [4, 4] + [0xFFFF] * 16),                   # another format
    ("STRING", 8, b"\x10\x00\x00\x00\x10\x00\x00\x00" * 40),    # another type
], ids=["cut off", "width alone", "empty", "no size", "huge", "overflow", "negative",
        "too large", "format 16", "string"])
def test_hostile_argb_icons_give_no_picture(session, ptype, fmt, data):
    mod = session.module()
    session.start_wm(config=BUTTONS)
    c = Client(session, name="hostile", width=200, height=100,
               props={"_NET_WM_ICON": (ptype, fmt, data)})
    frame = Frame(session, c.win)
    assert geometry(frame.left[0])[2:] == (16, 14)  # the built-in picture
    assert mini_icons(mod, c.win) == []
    assert picture_window(session, mod, c.win) is None  # the label alone
    assert icon_windows(mod, c.win)[0]


def test_changed_argb_icon_replaces_both_pictures(session):
    mod = session.module()
    session.start_wm(config=BUTTONS)
    c = Client(session, name="changes", width=200, height=100,
               props=net_icon(image(16, 16, flat(0xFFFF0000))))
    session.wait_framed(c.win)
    [first] = mini_icons(mod, c.win)
    pic = picture_window(session, mod, c.win)
    assert geometry(pic)[2:] == (20, 20)  # opaque: no mask, a 2-pixel frame
    wait_for(lambda: pixels(pic)[2][2:18] == [0xFF0000] * 16, what="red icon")

    # A new icon while iconified: the picture follows at once; the mini
    # icon, larger than it is wanted, is scaled down; the old one is freed.
    since = len(mod.packets())
    c.set_prop("_NET_WM_ICON", "CARDINAL", 32, image(24, 24, flat(0xFF00FF00)))
    p = mod.wait_packet(P.MiniIcon, lambda p: p.body[0] == c.win.id, since=since)
    assert p.body[3:6] == [16, 16, 24]
    wait_for(lambda: pixmap_gone(session, first[1]), what="old mini icon freed")

    def green():
        wid = icon_windows(mod, c.win)[1]
        w = session.conn.create_resource_object("window", wid) if wid else None
        return w and geometry(w)[2:] == (28, 28) and pixels(w)[2][2:26] == [0x00FF00] * 24
    wait_for(green, what="green icon")

    # Gone: the icon is its label, the title its built-in picture again.
    since = len(mod.packets())
    c.win.delete_property(c.atom("_NET_WM_ICON"))
    c.d.flush()
    p = mod.wait_packet(P.MiniIcon, lambda p: p.body[0] == c.win.id, since=since)
    assert p.body[1:] == [0, 0, 0, 0, 0]
    wait_for(lambda: icon_windows(mod, c.win)[1] == 0, what="picture window gone")
    assert mini_icons(mod, c.win) == []
    mod.command("Iconify", window=c.win.id)
    frame = Frame(session, c.win)
    wait_for(lambda: geometry(frame.left[0])[2:] == (16, 14), what="built-in system button")
