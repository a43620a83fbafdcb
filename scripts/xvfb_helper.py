"""What the scripts and the benchmarks share: a private Xvfb, the
environment of a session on it, waiting for a condition, ending the
processes started, finding a window by class and writing part of the screen
as a PNG. Scripts elsewhere import it after putting scripts/ on sys.path."""

import os
import struct
import subprocess
import time
import zlib

from Xlib import X, display as xdisplay


def start_xvfb(*args):
    """An Xvfb with args (screens, fonts) after -displayfd, which picks a
    free display number, -nolisten tcp and -noreset. Returns the process
    and the display's name."""
    r, w = os.pipe()
    proc = subprocess.Popen(["Xvfb", "-displayfd", str(w), "-nolisten", "tcp", "-noreset",
                             *args], pass_fds=(w,),
                            stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    os.close(w)
    data = b""
    with os.fdopen(r, "rb") as f:
        while not data.endswith(b"\n"):
            c = f.read(1)
            if not c:
                raise RuntimeError("Xvfb did not start")
            data += c
    return proc, ":" + data.decode().strip()


def session_env(display, home, **extra):
    """The environment of programs on the display with home as HOME and
    TMPDIR: Ortzen makes its private directory there, not in the caller's
    XDG_RUNTIME_DIR."""
    env = dict(os.environ, DISPLAY=display, HOME=home, TMPDIR=home, **extra)
    env.pop("XDG_RUNTIME_DIR", None)
    return env


def stop(proc):
    """Ends a process started here, killing it if SIGTERM does not."""
    if proc.poll() is None:
        proc.terminate()
        try:
            proc.wait(10)
        except subprocess.TimeoutExpired:
            proc.kill()
            proc.wait()


def wait(cond, what, timeout=20, interval=0.05):
    """Polls cond() until it returns a true value, which is returned; exits
    the program when timeout seconds pass first."""
    end = time.monotonic() + timeout
    while True:
        v = cond()
        if v:
            return v
        if time.monotonic() > end:
            raise SystemExit(f"timed out waiting for {what}")
        time.sleep(interval)


def find_class(root, res_name, viewable=False):
    """The first window under root whose WM_CLASS name is res_name (and that
    is viewable, if asked), or None."""
    stack = [root]
    while stack:
        w = stack.pop()
        cls = w.get_wm_class()
        if cls and cls[0] == res_name and (
                not viewable or w.get_attributes().map_state == X.IsViewable):
            return w
        stack.extend(w.query_tree().children)
    return None


def picture_root(name):
    """A connection to the display and its root, painted the blue that the
    pictures of docs/ show behind the windows."""
    d = xdisplay.Display(name)
    root = d.screen().root
    root.change_attributes(background_pixel=0x3a6ea5)
    root.clear_area()
    return d, root


def png(path, width, height, rows):
    """Writes rows (each a sequence of R, G, B bytes) as an RGB PNG."""
    raw = b"".join(b"\0" + bytes(row) for row in rows)

    def chunk(kind, data):
        return (struct.pack(">I", len(data)) + kind + data +
                struct.pack(">I", zlib.crc32(kind + data) & 0xffffffff))

    with open(path, "wb") as f:
        f.write(b"\x89PNG\r\n\x1a\n")
        f.write(chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, 8, 2, 0, 0, 0)))
        f.write(chunk(b"IDAT", zlib.compress(raw, 9)))
        f.write(chunk(b"IEND", b""))


def shot(root, path, x0, y0, width, height):
    """Writes the area of the root window (a 24-bit screen) as a PNG."""
    data = root.get_image(x0, y0, width, height, X.ZPixmap, 0xffffffff).data
    rows = [[c for x in range(width) for c in
             (data[(y * width + x) * 4 + 2], data[(y * width + x) * 4 + 1],
              data[(y * width + x) * 4])] for y in range(height)]
    png(path, width, height, rows)
