#!/usr/bin/python3
"""Writes a PNG of a decorated xterm: a private Xvfb, Ortzen with the
configuration given (or a small one with all five title buttons), one xterm,
and the part of the screen around its frame.

    scripts/screenshot.py build/ortzen docs/screenshot-xterm.png [config]

With --desktop instead of a configuration it shows the whole screen of a
new user: the system file (data/system.ortzOS2rc), DejaVu Sans titles, and
windows named in several languages (Japanese shows when a CJK font such as
fonts-vlgothic is installed).

    scripts/screenshot.py build/ortzen docs/screenshot-utf8.png --desktop"""

import os
import struct
import subprocess
import sys
import tempfile
import time
import zlib

from Xlib import X, display as xdisplay

CONFIG = """\
DefaultColors black grey grey white
HilightColors white black
WindowFont -adobe-helvetica-bold-r-normal--12-*-*-*-*-*-iso8859-1
Mouse 1 1 A Nop
Mouse 1 2 A Nop
Mouse 1 4 A Nop
Mouse 1 6 A Nop
"""


def png(path, width, height, rows):
    raw = b"".join(b"\0" + bytes(row) for row in rows)

    def chunk(kind, data):
        return (struct.pack(">I", len(data)) + kind + data +
                struct.pack(">I", zlib.crc32(kind + data) & 0xffffffff))

    with open(path, "wb") as f:
        f.write(b"\x89PNG\r\n\x1a\n")
        f.write(chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, 8, 2, 0, 0, 0)))
        f.write(chunk(b"IDAT", zlib.compress(raw, 9)))
        f.write(chunk(b"IEND", b""))


def wait(cond, what, timeout=20):
    end = time.monotonic() + timeout
    while not cond():
        if time.monotonic() > end:
            raise SystemExit(f"timed out waiting for {what}")
        time.sleep(0.05)


# The desktop shot's windows: xterm titles, as GTK and others set them.
DESKTOP_TITLES = [("70x12+30+40", "Grüße ✓ Ελληνικά 日本語"),
                  ("56x10+240+250", "Привет, мир — ~/Документы"),
                  ("44x6+420+90", "Café Ñandú · Żółć · Ærø")]


def main():
    ortzen, out = sys.argv[1], sys.argv[2]
    desktop = len(sys.argv) > 3 and sys.argv[3] == "--desktop"
    if desktop:
        here = os.path.dirname(os.path.abspath(__file__))
        config = (f"ModulePath {os.path.dirname(os.path.abspath(ortzen))}\n"
                  f"Read {os.path.join(here, '..', 'data', 'system.ortzOS2rc')}\n")
    else:
        config = open(sys.argv[3]).read() if len(sys.argv) > 3 else CONFIG
    r, w = os.pipe()
    xvfb = subprocess.Popen(["Xvfb", "-displayfd", str(w), "-nolisten", "tcp",
                             "-screen", "0", "800x600x24"], pass_fds=(w,),
                            stderr=subprocess.DEVNULL)
    os.close(w)
    name = ":" + os.read(r, 16).decode().strip()
    home = tempfile.mkdtemp(prefix="ortz-shot-")
    with open(os.path.join(home, ".ortzOS2rc"), "w") as f:
        f.write(config)
    env = dict(os.environ, DISPLAY=name, HOME=home, TMPDIR=home, PS1="$ ")
    env.pop("XDG_RUNTIME_DIR", None)
    procs = [xvfb]
    try:
        d = xdisplay.Display(name)
        root = d.screen().root
        root.change_attributes(background_pixel=0x3a6ea5)
        root.clear_area()
        procs.append(subprocess.Popen([ortzen], env=env, stderr=subprocess.DEVNULL))
        wait(lambda: d.get_input_focus().focus != X.PointerRoot and
             not isinstance(d.get_input_focus().focus, int), "Ortzen")
        if desktop:
            utf8 = dict(env, LC_ALL="C.UTF-8")
            for geometry, title in DESKTOP_TITLES:
                procs.append(subprocess.Popen(["xterm", "-u8", "-geometry", geometry, "-T", title,
                                               "-e", "/bin/sh"], env=utf8, cwd=home,
                                              stderr=subprocess.DEVNULL))
            wait(lambda: sum(k.get_attributes().map_state == X.IsViewable and
                             k.get_geometry().width > 100
                             for k in root.query_tree().children) >= len(DESKTOP_TITLES),
                 "the frames")
            time.sleep(1)  # a picture, not a test
            g = root.get_geometry()
            data = root.get_image(0, 0, g.width, g.height, X.ZPixmap, 0xffffffff).data
            rows = [[c for x in range(g.width) for c in
                     (data[(y * g.width + x) * 4 + 2], data[(y * g.width + x) * 4 + 1],
                      data[(y * g.width + x) * 4])] for y in range(g.height)]
            png(out, g.width, g.height, rows)
            return
        procs.append(subprocess.Popen(["xterm", "-geometry", "60x14+40+30", "-T", "xterm",
                                       "-e", "/bin/sh"], env=env, cwd=home,
                                      stderr=subprocess.DEVNULL))
        frames = []
        wait(lambda: (frames.extend(k for k in root.query_tree().children
                                    if k.get_attributes().map_state == X.IsViewable and
                                    k.get_geometry().width > 100) or frames), "the frame")
        time.sleep(1)  # let the xterm draw its text; this is a picture, not a test
        g = frames[0].get_geometry()
        x0, y0, width, height = g.x - 20, g.y - 20, g.width + 40, g.height + 40
        data = root.get_image(x0, y0, width, height, X.ZPixmap, 0xffffffff).data
        rows = [[c for x in range(width) for c in
                 (data[(y * width + x) * 4 + 2], data[(y * width + x) * 4 + 1],
                  data[(y * width + x) * 4])] for y in range(height)]
        png(out, width, height, rows)
    finally:
        for p in reversed(procs):
            p.terminate()
            p.wait()


if __name__ == "__main__":
    main()
