"""Hostile and buggy clients: none may crash Ortzen, leave a frame behind,
leave the server grabbed or stop it managing the next window."""

import struct
import subprocess

import pytest
from Xlib import X, Xatom

from capture_helpers import Client, geometry, program_placed
from conftest import TIMEOUT, wait_for


def size_hints(flags, min_wh=(0, 0), max_wh=(0, 0), inc=(0, 0), aspect=(0, 0, 0, 0),
               base=(0, 0), gravity=0):
    # WM_SIZE_HINTS: flags, x, y, w, h, min, max, inc, min/max aspect, base, gravity.
    return [flags, 0, 0, 0, 0, *min_wh, *max_wh, *inc, *aspect, *base, gravity]


P_MIN, P_MAX, P_INC, P_ASPECT, P_BASE, P_GRAV = 16, 32, 64, 128, 256, 512

BAD_PROPERTIES = {
    "zero and negative increments":
        {"WM_NORMAL_HINTS": ("WM_SIZE_HINTS", 32, size_hints(P_INC, inc=(0, -5)))},
    "minimum above maximum":
        {"WM_NORMAL_HINTS": ("WM_SIZE_HINTS", 32,
                             size_hints(P_MIN | P_MAX, min_wh=(500, 400), max_wh=(10, 10)))},
    "zero aspect values":
        {"WM_NORMAL_HINTS": ("WM_SIZE_HINTS", 32, size_hints(P_ASPECT, aspect=(0, 0, 0, 0)))},
    "negative sizes and a gravity out of range":
        {"WM_NORMAL_HINTS": ("WM_SIZE_HINTS", 32,
                             size_hints(P_MIN | P_BASE | P_GRAV, min_wh=(-100, -1 & 0xffffffff),
                                        base=(-7, -7), gravity=77))},
    "short size hints":
        {"WM_NORMAL_HINTS": ("WM_SIZE_HINTS", 32, [P_INC, 0, 0])},
    "megabyte WM_NAME":
        {"WM_NAME": ("STRING", 8, b"x" * (1 << 20))},
    "WM_NAME of 32-bit items":
        {"WM_NAME": ("STRING", 32, [0x41414141] * 5)},
    "WM_CLASS without its terminating NUL":
        {"WM_CLASS": ("STRING", 8, b"noterminator")},
    "WM_CLASS of one NUL":
        {"WM_CLASS": ("STRING", 8, b"\0")},
    "short _MOTIF_WM_HINTS":
        {"_MOTIF_WM_HINTS": ("_MOTIF_WM_HINTS", 32, [2])},
    "_MOTIF_WM_HINTS of bytes":
        {"_MOTIF_WM_HINTS": ("_MOTIF_WM_HINTS", 8, b"\x02\x00\x00")},
    "WM_PROTOCOLS of the old type":
        {"WM_PROTOCOLS": ("WM_PROTOCOLS", 32, "ATOMS:WM_DELETE_WINDOW,WM_TAKE_FOCUS")},
    "short WM_HINTS":
        {"WM_HINTS": ("WM_HINTS", 32, [0xff])},
    "WM_HINTS naming a window that does not exist":
        {"WM_HINTS": ("WM_HINTS", 32, [0x7f, 1, 1, 0x7ffffff, 0x7ffffff, 0, 0, 0, 0x7ffffff])},
    "transient for a window that does not exist":
        {"WM_TRANSIENT_FOR": ("WINDOW", 32, [0x7ffffff])},
    "OPEN LOOK attributes of odd length":
        {"_OL_WIN_ATTR": ("_OL_WIN_ATTR", 32, [1]),
         "_OL_DECOR_DEL": ("ATOM", 32, [0xffffff, 0])},
    "WM_COMMAND with a dangling option":
        {"WM_COMMAND": ("STRING", 8, b"prog\0-xrm\0")},
    "WM_COMMAND without NULs":
        {"WM_COMMAND": ("STRING", 8, b"prog -workspace")},
    "WM_DESKTOP far away":
        {"WM_DESKTOP": ("WM_DESKTOP", 32, [0x7fffffff])},
    "WM_COLORMAP_WINDOWS of bad windows":
        {"WM_COLORMAP_WINDOWS": ("WINDOW", 32, [0, 0x7ffffff, 1])},
}


def resolve(client, props):
    out = {}
    for name, (ptype, fmt, data) in props.items():
        if isinstance(data, str) and data.startswith("ATOMS:"):
            data = [client.atom(a) for a in data[6:].split(",")]
        out[name] = (ptype, fmt, data)
    return out


def server_not_grabbed(session):
    """Another client gets an answer: the server is not held by Ortzen."""
    out = subprocess.run(["xwininfo", "-root", "-children"], capture_output=True, text=True,
                         timeout=TIMEOUT, env={"DISPLAY": session.xserver.display})
    return out.returncode == 0


def settled_top_levels(session):
    """The root's children once Ortzen's start-up is over (it makes windows of
    its own after it takes the focus): a framed and released probe shows the
    event loop runs."""
    probe = Client(session, name="ready")
    frame = session.wait_framed(probe.win)
    probe.win.destroy()
    probe.d.sync()
    wait_for(lambda: frame.id not in {w.id for w in session.top_level_windows()},
             what="probe released")
    return {w.id for w in session.top_level_windows()}


def still_managing(session, wm):
    assert wm.alive()
    assert server_not_grabbed(session)
    nxt = Client(session, name="next", wm_class=("next", "Next"))
    session.wait_framed(nxt.win)


@pytest.mark.parametrize("case", sorted(BAD_PROPERTIES))
def test_bad_property_leaves_ortzen_managing(session, case):
    # Bad size hints carry no position: the cascade places the window (no
    # user is there to place it).
    wm = session.start_wm(config="Style \"*\" MWMDecor, MWMFunctions, OLDecor, RandomPlacement\n")
    c = Client(session, map=False)
    for name, (ptype, fmt, data) in resolve(c, BAD_PROPERTIES[case]).items():
        c.set_prop(name, ptype, fmt, data)
    c.win.map()
    c.d.flush()
    wait_for(lambda: c.win.query_tree().parent.id != session.conn.screen().root.id,
             what="bad client captured")
    still_managing(session, wm)
    # The same properties changed while managed.
    for name, (ptype, fmt, data) in resolve(c, BAD_PROPERTIES[case]).items():
        c.set_prop(name, ptype, fmt, data)
    c.win.configure(width=1, height=1)
    c.d.flush()
    still_managing(session, wm)
    c.win.destroy()
    c.d.flush()
    wait_for(lambda: all(w.id != c.win.id for w in session.top_level_windows()),
             what="bad client released")


def test_absurd_sizes(session):
    wm = session.start_wm(config="")
    c = Client(session, x=-30000, y=30000, width=32000, height=32000)
    frame = session.wait_framed(c.win)
    c.win.configure(x=32767, y=-32768, width=65535, height=65535, border_width=32767)
    c.d.flush()
    still_managing(session, wm)
    c.win.configure(width=1, height=1)
    c.d.flush()
    wait_for(lambda: geometry(c.win)[2:] == (1, 1), what="tiny client")
    assert geometry(frame)[2] >= 1
    still_managing(session, wm)


@pytest.mark.parametrize("sync_every", [0, 1, 3])
def test_windows_that_vanish_during_capture_leave_nothing(session, sync_every):
    wm = session.start_wm(config="")
    before = settled_top_levels(session)
    c = Client(session, map=False)
    d = c.d
    root = d.screen().root
    for i in range(150):
        w = root.create_window(10 + i, 10 + i, 50, 40, 1, X.CopyFromParent)
        w.set_wm_name(f"ghost{i}")
        program_placed(w)
        w.map()
        if sync_every and i % sync_every == 0:
            d.flush()
        if i % 2:
            w.change_property(Xatom.WM_NAME, Xatom.STRING, 8, b"renamed")
            w.unmap()
        w.destroy()
    d.sync()
    c.win.destroy()
    d.sync()
    still_managing(session, wm)
    wait_for(lambda: {w.id for w in session.top_level_windows()} - before ==
             {session.frame_of(session.find_client("next")).id},
             what="no frame left behind")


def test_client_that_dies_with_its_windows_leaves_nothing(session):
    wm = session.start_wm(config="")
    before = settled_top_levels(session)
    c = Client(session, map=False)
    root = c.d.screen().root
    for i in range(40):
        w = root.create_window(5 * i, 5 * i, 60, 60, 0, X.CopyFromParent)
        program_placed(w)
        w.map()
    c.d.flush()
    c.d.close()
    still_managing(session, wm)
    wait_for(lambda: len({w.id for w in session.top_level_windows()} - before) == 1,
             what="only the next window's frame is left")


def test_hostile_configure_requests(session):
    wm = session.start_wm(config="")
    c = Client(session)
    frame = session.wait_framed(c.win)
    other = Client(session, name="other")
    session.wait_framed(other.win)
    child = c.win.create_window(0, 0, 10, 10, 0, X.CopyFromParent)
    stray = Client(session, name="stray", map=False)
    # Siblings that are no siblings of the frame, a destroyed one, itself.
    for sibling in (child, stray.win, c.win):
        c.win.configure(sibling=sibling, stack_mode=X.Above)
    c.win.configure(sibling=other.win, stack_mode=X.Below)
    c.d.flush()
    # Unmanaged: nonsense passes on only as far as the server takes it.
    stray.win.configure(x=-32768, y=32767, border_width=0)
    stray.win.configure(sibling=c.win, stack_mode=X.Above)
    stray.d.flush()
    still_managing(session, wm)
    assert geometry(frame)[2] > 0
