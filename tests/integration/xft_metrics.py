"""What Xft itself measures for a font and a text, through ctypes on the
test's own connection: the reference the drawn titles and menus are held
against."""

import ctypes

_x11 = ctypes.CDLL("libX11.so.6")
_xft = ctypes.CDLL("libXft.so.2")


class _XGlyphInfo(ctypes.Structure):
    _fields_ = [("width", ctypes.c_ushort), ("height", ctypes.c_ushort),
                ("x", ctypes.c_short), ("y", ctypes.c_short),
                ("xOff", ctypes.c_short), ("yOff", ctypes.c_short)]


class _XftFont(ctypes.Structure):
    _fields_ = [("ascent", ctypes.c_int), ("descent", ctypes.c_int), ("height", ctypes.c_int),
                ("max_advance_width", ctypes.c_int), ("charset", ctypes.c_void_p),
                ("pattern", ctypes.c_void_p)]


_x11.XOpenDisplay.restype = ctypes.c_void_p
_x11.XOpenDisplay.argtypes = [ctypes.c_char_p]
_x11.XCloseDisplay.argtypes = [ctypes.c_void_p]
_xft.XftFontOpenName.restype = ctypes.POINTER(_XftFont)
_xft.XftFontOpenName.argtypes = [ctypes.c_void_p, ctypes.c_int, ctypes.c_char_p]
_xft.XftTextExtentsUtf8.argtypes = [ctypes.c_void_p, ctypes.POINTER(_XftFont), ctypes.c_char_p,
                                    ctypes.c_int, ctypes.POINTER(_XGlyphInfo)]


class XftFont:
    """A fontconfig pattern opened by Xft on the given display, with the
    interface of test_menus.Font: ascent, height, entry_height, width(text);
    ink(text) gives the drawn extent (left offset from the origin, width)."""

    def __init__(self, display, pattern):
        self._dpy = _x11.XOpenDisplay(display.encode())
        assert self._dpy, "cannot open the display for Xft"
        self._font = _xft.XftFontOpenName(self._dpy, 0, pattern.encode())
        assert self._font, f"Xft cannot open {pattern}"
        f = self._font.contents
        self.ascent, self.height = f.ascent, f.ascent + f.descent
        self.entry_height = self.height + 4

    def _extents(self, text):
        raw = text.encode() if isinstance(text, str) else text
        info = _XGlyphInfo()
        _xft.XftTextExtentsUtf8(self._dpy, self._font, raw, len(raw), ctypes.byref(info))
        return info

    def width(self, text):
        return self._extents(text).xOff if text else 0

    def ink(self, text):
        e = self._extents(text)
        return -e.x, e.width

    def close(self):
        _x11.XCloseDisplay(self._dpy)
