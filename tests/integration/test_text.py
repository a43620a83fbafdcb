"""Text in every language: names read as UTF-8 whatever way the client set
them, carried to modules as UTF-8, drawn with core and Xft fonts; layouts
that follow an Xft font; and the scale factor of high-resolution screens."""

import os
import re

import pytest
from Xlib import X

from capture_helpers import Client, geometry
from conftest import P, wait_for
from test_decorations import (BUTTONS, CLOSE, MAXIMIZE, MINIMIZE, Colours, Frame,
                              button_picture, pixels, wait_shows)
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
