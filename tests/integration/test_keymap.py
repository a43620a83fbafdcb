"""Key bindings follow their key symbols when the keyboard mapping changes
(xmodmap here): the key that now carries the symbol runs the binding, the
key that carried it before no longer does, on the root and on frames."""

import subprocess

import pytest
from Xlib import X, Xutil

from conftest import wait_for
from fake_input import click, tap


def mark(name):
    """A command line that leaves a trace in the log when it runs."""
    return f"Read ortz-mark-{name}"


def fired(wm, name):
    return wm.stderr().count(f"file 'ortz-mark-{name}' not found")


def xmodmap(session, *expressions):
    args = ["xmodmap", "-display", session.xserver.display]
    for e in expressions:
        args += ["-e", e]
    subprocess.run(args, check=True, timeout=30)


def focused_client(session):
    """A framed client window that has the focus (click to focus)."""
    conn = session.conn
    w = conn.screen().root.create_window(200, 150, 300, 200, 0, conn.screen().root_depth,
                                         background_pixel=conn.screen().white_pixel,
                                         event_mask=X.KeyPressMask)
    w.set_wm_name("keymap-client")
    w.set_wm_normal_hints(flags=Xutil.PPosition | Xutil.PSize, x=200, y=150,
                          width=300, height=200)
    w.map()
    conn.sync()
    session.wait_framed(w)
    click(conn, 350, 250)
    wait_for(lambda: conn.get_input_focus().focus == w, what="focus on the client")
    return w


@pytest.mark.parametrize("context", ["R", "W"], ids=["root", "frame"])
def test_key_binding_moves_with_its_symbol(session, context):
    conn = session.conn
    mod = session.module()
    wm = session.start_wm(config=f"Key z {context} C {mark('z')}\nKey F4 A N {mark('F4')}\n")
    if context == "W":
        focused_client(session)
    old = conn.keysym_to_keycode(ord("z"))
    new = conn.keysym_to_keycode(ord("y"))
    assert old and new and old != new

    # Swap the two keys, as a German layout has them.
    xmodmap(session, f"keycode {old} = y Y", f"keycode {new} = z Z")
    # The server sent the MappingNotify before xmodmap returned, and a
    # module's command is read only once the X events before it are done.
    mod.command("Nop")

    tap(conn, new, hold=["Control_L"])
    wait_for(lambda: fired(wm, "z") == 1, what="the binding on the new key")
    # Events come in order: once F4 has run, the old key was looked up.
    tap(conn, old, hold=["Control_L"])
    tap(conn, "F4")
    wait_for(lambda: fired(wm, "F4") == 1, what="the F4 binding")
    assert fired(wm, "z") == 1
