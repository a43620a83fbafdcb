#!/usr/bin/python3
"""Records the seed corpora of the fuzz targets from a live session: a
private Xvfb, Ortzen (ORTZEN_BIN, default build/ortzen), real clients
(xterm, xclock, xlogo) and a module that speaks as modules do.

    fuzz/record_seeds.py [OUTDIR]        (default fuzz/corpus)

size_hints/: each client's WM_NORMAL_HINTS and WM_HINTS as the target
reads them (8 bytes of reply description, then the 32-bit items).
module_input/: the bytes the module sent, and the packets it received.
The configuration seeds are written by hand (config/)."""

import os
import shutil
import socket
import struct
import subprocess
import sys
import tempfile
import time

from Xlib import Xatom, display as xdisplay

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))

# What the module says, as the command server and pagers do.
MODULE_LINES = [
    "Send_WindowList",
    "*Pager: Rows 2",
    "Send_ConfigInfo",
    "Desk 0 1",
    "Desk 0 0",
    "popup NoSuchMenu",
    "Raise",
    "Nop",
]


def message(text, window=0, cont=1):
    data = text.encode()
    return struct.pack("=Ii", window, len(data)) + data + struct.pack("=I", cont)


def module_main(out):
    """Run by Ortzen as a module: argv[1] is the serial."""
    s = socket.socket(socket.AF_UNIX, socket.SOCK_STREAM)
    s.connect(os.path.join(os.environ["ORTZ_PIPE_DIR"], "%.8x.pip" % int(sys.argv[1])))
    sent = bytearray()
    received = bytearray()

    def say(text, window=0, cont=1):
        m = message(text, window, cont)
        s.sendall(m)
        sent.extend(m)

    def read_until(type_bit):
        while True:
            head = b""
            while len(head) < 12:
                chunk = s.recv(12 - len(head))
                if not chunk:
                    return
                head += chunk
            _, ptype, length = struct.unpack("=III", head)
            body = b""
            while len(body) < 4 * length - 12:
                body += s.recv(4 * length - 12 - len(body))
            received.extend(head + body)
            if ptype == type_bit:
                return

    say("set_mask %d" % 0x3ffffff)
    read_until(0x800000)
    # The recorder tells when the clients are framed.
    while not os.path.exists(os.path.join(out, "go")):
        time.sleep(0.05)
    windows = [int(w, 16) for w in open(os.path.join(out, "go")).read().split()]
    for line in MODULE_LINES:
        say(line, windows[0] if line == "Raise" else 0)
        if not line.startswith("*"):
            read_until(0x800000)
    say("KillMe", cont=0)
    with open(os.path.join(out, "module_input", "module-traffic"), "wb") as f:
        f.write(sent)
    with open(os.path.join(out, "module_input", "packets-received"), "wb") as f:
        f.write(received)
    open(os.path.join(out, "done"), "w").close()


def wait_for(cond, what, timeout=20):
    end = time.monotonic() + timeout
    while time.monotonic() < end:
        v = cond()
        if v:
            return v
        time.sleep(0.05)
    raise SystemExit(f"record_seeds: timed out waiting for {what}")


def seed(prop, type_index):
    # format 32, the property's own type, handle width 7, title 22, no edge moving.
    items = struct.pack(f"={len(prop.value)}I", *[v & 0xffffffff for v in prop.value])
    return bytes([0, type_index, 0, 0, 7, 22, 1, 1]) + items


def main():
    out = os.path.abspath(sys.argv[1] if len(sys.argv) > 1 else os.path.join(ROOT, "fuzz/corpus"))
    work = tempfile.mkdtemp(prefix="ortz-seeds-")
    for d in ("size_hints", "module_input"):
        os.makedirs(os.path.join(work, d), exist_ok=True)
    r, w = os.pipe()
    xvfb = subprocess.Popen(["Xvfb", "-displayfd", str(w), "-nolisten", "tcp",
                             "-screen", "0", "1024x768x24"], pass_fds=[w],
                            stderr=subprocess.DEVNULL)
    os.close(w)
    dpy_name = ":" + os.read(r, 64).decode().strip()
    env = dict(os.environ, DISPLAY=dpy_name, HOME=work, TMPDIR=work)
    env.pop("XDG_RUNTIME_DIR", None)
    with open(os.path.join(work, ".ortzOS2rc"), "w") as f:
        f.write('Style "*" SmartPlacement\n'
                f"Module {os.path.abspath(__file__)} --module {work}\n")
    wm = subprocess.Popen([os.environ.get("ORTZEN_BIN", os.path.join(ROOT, "build/ortzen"))],
                          env=env, stderr=subprocess.DEVNULL)
    clients = []
    try:
        d = xdisplay.Display(dpy_name)
        root = d.screen().root

        def ready():
            # Ortzen is up once the focus sits on its 10x10 no-focus window.
            focus = d.get_input_focus().focus
            if isinstance(focus, int):
                return False
            g = focus.get_geometry()
            return (g.x, g.y, g.width, g.height) == (-10, -10, 10, 10)

        wait_for(ready, "ortzen")
        for argv in (["xterm", "-geometry", "80x24+10+10"], ["xclock"], ["xlogo"]):
            clients.append(subprocess.Popen(argv, env=env, stderr=subprocess.DEVNULL))

        def framed():
            found = {}

            def walk(win):
                for c in win.query_tree().children:
                    cls = c.get_wm_class()
                    if cls and c.query_tree().parent.id != root.id:
                        found[cls[1]] = c
                    walk(c)
            walk(root)
            return found if len(found) == 3 else None

        found = wait_for(framed, "three framed clients")
        for cls, win in sorted(found.items()):
            normal = win.get_full_property(Xatom.WM_NORMAL_HINTS, Xatom.WM_SIZE_HINTS)
            hints = win.get_full_property(Xatom.WM_HINTS, Xatom.WM_HINTS)
            for name, prop, ti in (("normal", normal, 0), ("wmhints", hints, 1)):
                if prop:
                    with open(os.path.join(work, "size_hints", f"{cls.lower()}-{name}"),
                              "wb") as f:
                        f.write(seed(prop, ti))
        with open(os.path.join(work, "go"), "w") as f:
            f.write(" ".join("%x" % w.id for w in found.values()))
        wait_for(lambda: os.path.exists(os.path.join(work, "done")), "the module")
        for d_ in ("size_hints", "module_input"):
            os.makedirs(os.path.join(out, d_), exist_ok=True)
            for name in os.listdir(os.path.join(work, d_)):
                shutil.copy(os.path.join(work, d_, name), os.path.join(out, d_, name))
    finally:
        for p in clients + [wm, xvfb]:
            p.terminate()
            p.wait()
        shutil.rmtree(work, ignore_errors=True)


if __name__ == "__main__":
    if "--module" in sys.argv[6:]:
        # Started by Ortzen: its six arguments, then those of the Module line.
        module_main(sys.argv[sys.argv.index("--module") + 1])
    else:
        main()
