"""Colormap installation: a client's own colormap goes in when the pointer
enters it (FollowsMouse) or when it gets the focus (FollowsFocus), and the
root's comes back when the pointer or the focus leaves."""

from Xlib import X

from capture_helpers import Client
from conftest import wait_for


def own_colormap_client(session, x, name):
    c = Client(session, x=x, y=100, width=150, height=100, name=name, map=False)
    screen = c.d.screen()
    c.cmap = c.win.create_colormap(screen.root_visual, X.AllocNone)
    c.win.change_attributes(colormap=c.cmap)
    c.win.map()
    c.d.flush()
    return c


def installed(session):
    return [m.id if hasattr(m, "id") else m for m in session.conn.screen().root.list_installed_colormaps()]


def warp(session, x, y):
    root = session.conn.screen().root
    root.warp_pointer(x, y)
    session.conn.sync()


def client_origin(session, c):
    t = c.win.translate_coords(c.d.screen().root, 0, 0)
    return -t.x, -t.y


def test_colormap_follows_the_mouse(session):
    session.start_wm(config="Style * SloppyFocus\n")
    default = session.conn.screen().default_colormap.id
    a = own_colormap_client(session, 50, "cmap-a")
    frame = session.wait_framed(a.win)
    x, y = client_origin(session, a)
    warp(session, x + 10, y + 10)
    wait_for(lambda: a.cmap.id in installed(session), what="client colormap installed")
    # Over the frame, not the client: the root's colormap again.
    g = frame.get_geometry()
    warp(session, g.x + 2, g.y + 2)
    wait_for(lambda: default in installed(session), what="root colormap over the frame")
    warp(session, x + 10, y + 10)
    wait_for(lambda: a.cmap.id in installed(session), what="client colormap again")
    warp(session, 1000, 700)
    wait_for(lambda: default in installed(session), what="root colormap over the root")


def test_colormap_follows_the_focus(session):
    probe = session.module()
    session.start_wm(config="ColormapFocus FollowsFocus\n")
    default = session.conn.screen().default_colormap.id
    a = own_colormap_client(session, 50, "cmap-a")
    session.wait_framed(a.win)
    wait_for(lambda: a.cmap.id in installed(session), what="colormap of the focused window")
    # The pointer does not matter with this policy.
    x, y = client_origin(session, a)
    warp(session, x + 10, y + 10)
    warp(session, 1000, 700)
    probe.command("Nop")  # the crossings are handled by now
    assert a.cmap.id in installed(session)
    b = Client(session, x=400, y=100, width=150, height=100, name="cmap-b")
    session.wait_framed(b.win)
    wait_for(lambda: default in installed(session), what="default colormap of the new focus")


def test_uninstalled_colormap_is_put_back(session):
    session.start_wm(config="ColormapFocus FollowsFocus\n")
    a = own_colormap_client(session, 50, "cmap-a")
    session.wait_framed(a.win)
    wait_for(lambda: a.cmap.id in installed(session), what="client colormap installed")
    # Another client takes it out; the window manager installs it again.
    session.conn.screen().default_colormap.install_colormap()
    session.conn.sync()
    wait_for(lambda: a.cmap.id in installed(session), what="colormap reinstalled")


def test_colormap_windows_are_installed_first_entry_last(session):
    session.start_wm(config="ColormapFocus FollowsFocus\n")
    a = own_colormap_client(session, 50, "cmap-list")
    screen = a.d.screen()
    sub = a.win.create_window(0, 0, 20, 20, 0, X.CopyFromParent, X.InputOutput,
                              X.CopyFromParent)
    sub_cmap = sub.create_colormap(screen.root_visual, X.AllocNone)
    sub.change_attributes(colormap=sub_cmap)
    wait_for(lambda: a.cmap.id in installed(session), what="client colormap installed")
    # The list names the subwindow first: its colormap goes in last and the
    # client's own, listed too, is not installed once more after the list.
    a.set_prop("WM_COLORMAP_WINDOWS", "WINDOW", 32, [sub.id, a.win.id])
    wait_for(lambda: installed(session) == [sub_cmap.id], what="subwindow colormap last")


def test_a_menu_holds_the_root_colormap_while_it_is_up(session):
    from Xlib.ext import xtest
    probe = session.module()
    session.start_wm(config="ColormapFocus FollowsFocus\n")
    default = session.conn.screen().default_colormap.id
    a = own_colormap_client(session, 50, "cmap-menu")
    session.wait_framed(a.win)
    wait_for(lambda: a.cmap.id in installed(session), what="client colormap installed")
    session.conn.screen().root.warp_pointer(600, 500)
    session.sync()
    probe.send("Menu default_menu")
    wait_for(lambda: default in installed(session), what="root colormap under the menu")
    # A click away from the menu takes it down.
    session.conn.screen().root.warp_pointer(20, 700)
    xtest.fake_input(session.conn, X.ButtonPress, 1)
    xtest.fake_input(session.conn, X.ButtonRelease, 1)
    session.sync()
    wait_for(lambda: a.cmap.id in installed(session), what="client colormap back")


def test_a_new_colormap_of_the_focused_client_goes_in(session):
    session.start_wm(config="ColormapFocus FollowsFocus\n")
    a = own_colormap_client(session, 50, "cmap-new")
    session.wait_framed(a.win)
    wait_for(lambda: a.cmap.id in installed(session), what="first colormap installed")
    second = a.win.create_colormap(a.d.screen().root_visual, X.AllocNone)
    a.win.change_attributes(colormap=second)
    a.d.flush()
    wait_for(lambda: installed(session) == [second.id], what="new colormap installed")
