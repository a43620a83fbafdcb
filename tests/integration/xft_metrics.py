"""What Xft itself measures for a font and a text, through ctypes on the
test's own connection: the reference the drawn titles and menus are held
against."""

import ctypes
import subprocess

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
_xft.XftCharExists.argtypes = [ctypes.c_void_p, ctypes.POINTER(_XftFont), ctypes.c_uint]


class XftFont:
    """A fontconfig pattern opened by Xft on the given display, with the
    interface of test_menus.Font: ascent, height, entry_height, width(text);
    ink(text) gives the drawn extent (left offset from the origin, width).
    A character the font lacks is measured in the font fc-match names for
    the pattern with that character required (when that font has it)."""

    def __init__(self, display, pattern, stand_ins=True):
        self.display, self.pattern = display, pattern
        self._dpy = _x11.XOpenDisplay(display.encode())
        assert self._dpy, "cannot open the display for Xft"
        self._font = _xft.XftFontOpenName(self._dpy, 0, pattern.encode())
        assert self._font, f"Xft cannot open {pattern}"
        f = self._font.contents
        self.ascent, self.height = f.ascent, f.ascent + f.descent
        self.entry_height = self.height + 4
        self._stand_ins = {} if stand_ins else None

    def has(self, ch):
        return bool(_xft.XftCharExists(self._dpy, self._font, ord(ch)))

    def _font_for(self, ch):
        if self.has(ch) or self._stand_ins is None:
            return self
        if ch not in self._stand_ins:
            out = subprocess.run(["fc-match", f"{self.pattern}:charset={ord(ch):x}", "family"],
                                 capture_output=True, text=True, check=True)
            family = out.stdout.strip().split(",")[0]
            props = self.pattern.partition(":")[2]
            other = XftFont(self.display, f"{family}:{props}", stand_ins=False)
            self._stand_ins[ch] = other if other.has(ch) else self
        return self._stand_ins[ch]

    def _runs(self, text):
        runs = []
        for ch in text:
            f = self._font_for(ch)
            if runs and runs[-1][0] is f:
                runs[-1][1] += ch
            else:
                runs.append([f, ch])
        return runs

    def _extents(self, text):
        raw = text.encode() if isinstance(text, str) else text
        info = _XGlyphInfo()
        _xft.XftTextExtentsUtf8(self._dpy, self._font, raw, len(raw), ctypes.byref(info))
        return info

    def width(self, text):
        return sum(f._extents(t).xOff for f, t in self._runs(text)) if text else 0

    def ink(self, text):
        x, left, right = 0, None, None
        for f, t in self._runs(text):
            e = f._extents(t)
            if e.width:
                l, r = x - e.x, x - e.x + e.width
                left = l if left is None else min(left, l)
                right = r if right is None else max(right, r)
            x += e.xOff
        return (left, right - left) if left is not None else (0, 0)

    def close(self):
        for f in set((self._stand_ins or {}).values()):
            if f is not self:
                f.close()
        _x11.XCloseDisplay(self._dpy)
