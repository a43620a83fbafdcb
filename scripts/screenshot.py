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
import subprocess
import sys
import tempfile
import time

from Xlib import X

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from xvfb_helper import picture_root, session_env, shot, start_xvfb, stop, wait  # noqa: E402

CONFIG = """\
DefaultColors black grey grey white
HilightColors white black
WindowFont -adobe-helvetica-bold-r-normal--12-*-*-*-*-*-iso8859-1
Mouse 1 1 A Nop
Mouse 1 2 A Nop
Mouse 1 4 A Nop
Mouse 1 6 A Nop
"""


# The desktop shot's windows: xterm titles, as GTK and others set them.
DESKTOP_TITLES = [("70x12+30+40", "Grüße ✓ Ελληνικά 日本語"),
                  ("56x10+240+250", "Привет, мир — ~/Документы"),
                  ("44x6+420+90", "Café Ñandú · Żółć · Ærø")]


def frames(root):
    """The frames on the screen: the edge windows for paging are as wide,
    but input-only."""
    out = []
    for k in root.query_tree().children:
        a = k.get_attributes()
        if (a.map_state == X.IsViewable and a.win_class == X.InputOutput and
                k.get_geometry().width > 100):
            out.append(k)
    return out


def main():
    ortzen, out = sys.argv[1], sys.argv[2]
    desktop = len(sys.argv) > 3 and sys.argv[3] == "--desktop"
    if desktop:
        here = os.path.dirname(os.path.abspath(__file__))
        config = (f"ModulePath {os.path.dirname(os.path.abspath(ortzen))}\n"
                  f"Read {os.path.join(here, '..', 'data', 'system.ortzOS2rc')}\n")
    else:
        config = open(sys.argv[3]).read() if len(sys.argv) > 3 else CONFIG
    xvfb, name = start_xvfb("-screen", "0", "800x600x24")
    home = tempfile.mkdtemp(prefix="ortz-shot-")
    with open(os.path.join(home, ".ortzOS2rc"), "w") as f:
        f.write(config)
    env = session_env(name, home, PS1="$ ")
    procs = [xvfb]
    try:
        d, root = picture_root(name)
        procs.append(subprocess.Popen([ortzen], env=env, stderr=subprocess.DEVNULL))
        wait(lambda: d.get_input_focus().focus != X.PointerRoot and
             not isinstance(d.get_input_focus().focus, int), "Ortzen")
        if desktop:
            utf8 = dict(env, LC_ALL="C.UTF-8")
            for geometry, title in DESKTOP_TITLES:
                procs.append(subprocess.Popen(["xterm", "-u8", "-geometry", geometry, "-T", title,
                                               "-e", "/bin/sh"], env=utf8, cwd=home,
                                              stderr=subprocess.DEVNULL))
            wait(lambda: len(frames(root)) >= len(DESKTOP_TITLES), "the frames")
            time.sleep(1)  # a picture, not a test
            g = root.get_geometry()
            shot(root, out, 0, 0, g.width, g.height)
            return
        procs.append(subprocess.Popen(["xterm", "-geometry", "60x14+40+30", "-T", "xterm",
                                       "-e", "/bin/sh"], env=env, cwd=home,
                                      stderr=subprocess.DEVNULL))
        frame = wait(lambda: frames(root), "the frame")[0]
        time.sleep(1)  # let the xterm draw its text; this is a picture, not a test
        g = frame.get_geometry()
        shot(root, out, g.x - 20, g.y - 20, g.width + 40, g.height + 40)
    finally:
        for p in reversed(procs):
            stop(p)


if __name__ == "__main__":
    main()
