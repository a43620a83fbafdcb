"""Nothing piles up: a thousand windows managed and released, and the
configuration read again a hundred times, leave Ortzen with the X resources
it had before (counted by the X-Resource extension). In the sanitizer build
LeakSanitizer checks Ortzen's own memory when the test ends it."""

from Xlib import X, Xutil
from Xlib.ext import res

from conftest import P, wait_for

# What a user's reload does: everything named is destroyed and made again.
RELOAD = """DestroyMenu Things
AddToMenu Things "Things" Title
+ "Terminal" Exec xterm
+ "" Nop
+ "Sub" Popup Things
DestroyFunc Twice
AddToFunc Twice I Raise
+ C Lower
Style "leak*" NoTitle, Sticky
WindowFont fixed
IconFont fixed
MenuFont fixed
DefaultColors black grey white navy
MenuColors black grey white navy
ButtonStyle 2 50
"""


def resources_of(conn, window_id):
    """The X resources, by type name, of the client that made window_id."""
    clients = res.query_clients(conn).clients
    owner = next(c for c in clients
                 if window_id & ~c.resource_mask == c.resource_base)
    counts = res.query_client_resources(conn, owner.resource_base).types
    return {conn.get_atom_name(t.resource_type): t.count for t in counts}


def burst(session, mod, n):
    """n windows mapped at once and managed, a quarter iconified, then all
    destroyed."""
    conn = session.conn
    root = conn.screen().root
    added = len(mod.packets(P.WindowAdded))
    gone = len(mod.packets(P.WindowDestroyed))
    windows = []
    for i in range(n):
        w = root.create_window(10 + i % 50, 10 + i % 40, 60, 40, 0, X.CopyFromParent)
        w.set_wm_name(f"leak{i}")
        w.set_wm_normal_hints(flags=Xutil.PPosition)
        w.map()
        windows.append(w)
    conn.flush()
    wait_for(lambda: len(mod.packets(P.WindowAdded)) >= added + n, timeout=120,
             what=f"{n} windows managed")
    # Some go as icons, which have windows of their own.
    for w in windows[::4]:
        mod.command("Iconify", window=w.id)
    for w in windows:
        w.destroy()
    conn.flush()
    wait_for(lambda: len(mod.packets(P.WindowDestroyed)) >= gone + n, timeout=120,
             what=f"{n} windows released")


def test_windows_and_reloads_leave_no_x_resources_behind(session):
    with open(f"{session.home}/reload.rc", "w") as f:
        f.write(RELOAD)
    mod = session.module()
    session.start_wm(config="Read reload.rc\n")
    # Ortzen's no-focus window names its client.
    focus = session.conn.get_input_focus().focus.id
    # A first round makes whatever is made once (menu windows, pictures).
    burst(session, mod, 10)
    mod.command("Read reload.rc")
    mod.command("Read reload.rc")
    before = resources_of(session.conn, focus)

    for _ in range(10):
        burst(session, mod, 100)
    for _ in range(100):
        mod.command("Read reload.rc")
    mod.command("Read reload.rc")
    assert resources_of(session.conn, focus) == before
