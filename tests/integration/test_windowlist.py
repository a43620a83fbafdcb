"""The window list with real clients and real keyboard input: desks in
order, hot keys 1-9 then A, geometry texts, options, and choosing an entry."""

import pytest
from Xlib import Xutil

from capture_helpers import Client, geometry
from conftest import wait_for
from fake_input import click, tap
from test_menus import Font, layout, mapped_menus, settle, start, wait_menus, wait_no_menus


def wait_managed(session, client):
    """Reparented into a frame (mapped or not: other desks stay unmapped)."""
    wait_for(lambda: session.frame_of(client.win).id != client.win.id, what="window captured")
    return session.frame_of(client.win)


def geometry_text(session, client, desk, base=(0, 0), inc=(1, 1)):
    fx, fy, fw, fh = geometry(session.frame_of(client.win))
    cw, ch = client.win.get_geometry().width, client.win.get_geometry().height
    sign = lambda v: f"+{v}" if v >= 0 else f"{v}"
    return f"{desk}:{sign(fx)}{sign(fy)}x{(cw - base[0]) // inc[0]}x{(ch - base[1]) // inc[1]}"


def menu_windows(conn):
    """Every save-under window, mapped or not: menus and the size window."""
    return [w.id for w in conn.screen().root.query_tree().children
            if w.get_attributes().save_under]


def focused(conn, client):
    return conn.get_input_focus().focus.id == client.win.id


def test_window_list_by_desk_with_hot_keys_and_geometry(session):
    conn = session.conn
    start(session, """
Style "wl-b" StartsOnDesk 3, SkipMapping
Style "wl-c" StartsOnDesk -1, SkipMapping
Key F3 A A WindowList ShowGeometry
""")
    hints = dict(flags=Xutil.PBaseSize | Xutil.PResizeInc | Xutil.USPosition,
                 base_width=10, base_height=20, width_inc=6, height_inc=13)
    a = Client(session, name="wl-a", x=-5, y=30, width=10 + 6 * 30, height=20 + 13 * 8,
               hints=hints, wm_class=("wl-a", "Probe"))
    b = Client(session, name="wl-b", width=150, height=90, wm_class=("wl-b", "Probe"))
    c = Client(session, name="wl-c", width=120, height=60, wm_class=("wl-c", "Probe"))
    for client in (a, b, c):
        wait_managed(session, client)
    settle(session)
    before = menu_windows(conn)

    assert session.frame_of(a.win).get_geometry().x < 0
    texts = {
        "a": geometry_text(session, a, 0, base=(10, 20), inc=(6, 13)),
        "b": geometry_text(session, b, 3),
        "c": geometry_text(session, c, -1),
    }
    assert texts["a"].startswith("0:-") and texts["a"].endswith("x30x8")
    items = [("CurrentDesk: 0", "Geometry", "title"),
             ("1.  wl-c", texts["c"], "item"),   # desk -1
             ("2.  wl-a", texts["a"], "item"),   # desk 0
             ("3.  wl-b", texts["b"], "item")]   # desk 3
    w, h, rows = layout(Font(conn), items)
    tap(conn, "F3")
    [menu] = wait_menus(conn, 1)
    assert menu[2:] == (w, h)
    # The hot key of the desk-0 entry raises and focuses that window.
    tap(conn, "2")
    wait_no_menus(conn)
    wait_for(lambda: focused(conn, a), what="wl-a focused")
    # The list's menu is destroyed again.
    settle(session)
    assert menu_windows(conn) == before


def test_ten_windows_get_hot_keys_1_to_9_then_a(session):
    conn = session.conn
    start(session, "Key F3 A A WindowList\n")
    clients = [Client(session, name=f"w{i}", x=20 * i, y=20 * i, width=100, height=50)
               for i in range(10)]
    for c in clients:
        session.wait_framed(c.win)
    settle(session)
    labels = [f"{k}.  w{9 - n}" for n, k in enumerate("123456789A")]  # newest first
    w, h, _ = layout(Font(conn), [("CurrentDesk: 0", "", "title")] +
                     [(l, "", "item") for l in labels])
    tap(conn, "F3")
    [menu] = wait_menus(conn, 1)
    assert menu[2:] == (w, h)
    tap(conn, "a")
    wait_for(lambda: focused(conn, clients[0]), what="the tenth entry (w0) focused")
    # The oldest window, at the bottom before, is now above the other frames.
    frame_ids = {session.frame_of(c.win).id for c in clients}
    stacking = [f.id for f in conn.screen().root.query_tree().children if f.id in frame_ids]
    assert stacking[-1] == session.frame_of(clients[0].win).id


@pytest.mark.parametrize("options,listed", [
    ("", ["wl-c", "wl-a", "wl-b"]),
    ("ShowCurrentDesk", ["wl-a"]),
    ("ShowDesk 3", ["wl-b"]),
    ("ShowDesk", ["wl-c", "wl-a", "wl-b"]),          # no number: every desk
    ("ShowDesk x", ["wl-c", "wl-a", "wl-b"]),
    ("ShowCurrentDesk ShowAllDesks", ["wl-c", "wl-a", "wl-b"]),
    ("ShowAllDesks ShowDesk -1", ["wl-c"]),
    ("UseIconNames", ["icon-c", "icon-a", "icon-b"]),
    ("UseIconNames UseWindowNames Bogus", ["wl-c", "wl-a", "wl-b"]),
])
def test_window_list_options(session, options, listed):
    conn = session.conn
    start(session, f"""
Style "wl-b" StartsOnDesk 3, SkipMapping
Style "wl-c" StartsOnDesk -1, SkipMapping
Key F3 A A WindowList {options}
""")
    clients = []
    for n in "abc":
        c = Client(session, name=f"wl-{n}", width=100, height=50, wm_class=(f"wl-{n}", "Probe"))
        c.win.set_wm_icon_name(f"icon-{n}")
        c.d.flush()
        clients.append(c)
    for c in clients:
        wait_managed(session, c)
    settle(session)
    w, h, _ = layout(Font(conn), [("CurrentDesk: 0", "", "title")] +
                     [(f"{i + 1}.  {name}", "", "item") for i, name in enumerate(listed)])
    tap(conn, "F3")
    [menu] = wait_menus(conn, 1)
    assert menu[2:] == (w, h)
    tap(conn, "Escape")
    wait_no_menus(conn)


def test_window_list_without_windows_has_only_its_title(session):
    conn = session.conn
    start(session, "Mouse 1 R A WindowList ShowGeometry\n")
    w, h, _ = layout(Font(conn), [("CurrentDesk: 0", "Geometry", "title")])
    # Opened by a button press, the list stays up after the click.
    click(conn, 300, 300)
    [menu] = wait_menus(conn, 1)
    assert menu[2:] == (w, h)
    # A key the menu loop steers with shows it handled the release before.
    font = Font(conn)
    tap(conn, "j")
    wait_for(lambda: conn.screen().root.query_pointer().root_y == 300 + font.entry_height,
             what="pointer steered down")
    assert mapped_menus(conn) == [menu]
    tap(conn, "Escape")
    wait_no_menus(conn)


def test_window_names_are_listed_as_written(session):
    """Marks in a client's name are its text: no picture is looked up for
    them and a tab does not start a right-hand column."""
    conn = session.conn
    start(session, f"PixmapPath {session.home}\nKey F3 A A WindowList\n")
    from test_menus import write_xpm
    write_xpm(f"{session.home}/done", 40, 40)  # would make the item taller
    names = ["50% *done*", "tab\there", "%done%&&"]
    for n in names:
        session.wait_framed(Client(session, name=n, width=100, height=50).win)
    settle(session)
    shown = ["50% *done*", "tab here", "%done%&&"]
    labels = [f"{i + 1}.  {n}" for i, n in enumerate(reversed(shown))]
    w, h, _ = layout(Font(conn), [("CurrentDesk: 0", "", "title")] +
                     [(l, "", "item") for l in labels])
    tap(conn, "F3")
    [menu] = wait_menus(conn, 1)
    assert menu[2:] == (w, h)
    tap(conn, "Escape")
    wait_no_menus(conn)
