"""Icons and iconify: WM_STATE, the module packets, the icon windows (label,
Ortzen's own picture window, a client's own icon window), their place in an
icon box, transients that go with their main window, iconic start, and
release of an iconified window."""

import pytest
from Xlib import X, Xutil, error as xerror
from Xlib.protocol import event as xevent

from capture_helpers import Client, geometry
from conftest import P, wait_for
from fake_input import click, tap

NORMAL, ICONIC = 1, 3
IS_ICONIFIED = 0x10000
ICON_NOT_SHOWN = 0x8000000
# IconFont fixed: 6 pixels a character, 13 high; the label adds 6.
CHAR_W, LABEL_H = 6, 19


def wm_state(session, win):
    atom = session.conn.intern_atom("WM_STATE")
    prop = session.conn.create_resource_object("window", win.id).get_full_property(atom, atom)
    return list(prop.value) if prop else None


def wait_state(session, win, state):
    wait_for(lambda: (wm_state(session, win) or [None])[0] == state,
             what=f"WM_STATE {state}")
    return wm_state(session, win)


def viewable(session, wid):
    try:
        w = session.conn.create_resource_object("window", wid)
        return w.get_attributes().map_state == X.IsViewable
    except xerror.XError:
        return False


def exists(session, wid):
    try:
        session.conn.create_resource_object("window", wid).get_geometry()
        return True
    except xerror.XError:
        return False


def config_of(mod, win):
    """The WindowConfigured packet Send_WindowList gives for a client."""
    p = mod.listed(win.id)
    assert p, "window not listed"
    return p


def icon_windows(mod, win):
    """(label window, picture window) of a client, 0 where there is none."""
    body = config_of(mod, win).body
    return body[19], body[20]


def for_window(win):
    return lambda p: p.body and p.body[0] == win.id


def hinted_client(session, name, x=100, y=100, map=True, **hints):
    c = Client(session, x=x, y=y, name=name, wm_class=(name, name.capitalize()), map=False)
    if hints:
        c.win.set_wm_hints(**hints)
    if map:
        c.win.map()
    c.d.flush()
    return c


def bitmap(session, width, height):
    """A 1-bit pixmap of a connection that lives as long as the test, for
    icon pictures and masks."""
    setup = Client(session, name=None, wm_class=None, map=False)
    pixmap = setup.win.create_pixmap(width, height, 1)
    setup.d.flush()
    return pixmap


def test_iconify_toggles_state_packets_and_windows(session):
    mod = session.module()
    session.start_wm()
    c = hinted_client(session, "icona")
    frame = session.wait_framed(c.win)
    fx, fy = geometry(frame)[:2]
    assert wait_state(session, c.win, NORMAL)[1] == 0

    since = len(mod.packets())
    mod.command("Iconify", window=c.win.id)
    state = wait_state(session, c.win, ICONIC)
    label, picture = icon_windows(mod, c.win)
    assert label and not picture  # no image at all: the name alone
    assert state[1] == label
    assert not viewable(session, frame.id)
    wait_for(lambda: viewable(session, label), what="icon label mapped")
    # The first icon appears 5 pixels up and left of the event's point, which
    # for a module's command is the frame's corner.
    width = len("icona") * CHAR_W + 6
    assert geometry(session.conn.create_resource_object("window", label)) == (
        fx - 5, fy - 5, width, LABEL_H)
    p = mod.wait_packet(P.WindowIconified, for_window(c.win), since=since)
    assert p.signed[3:7] == [fx - 5, fy - 5, width, LABEL_H]
    assert config_of(mod, c.win).body[8] & IS_ICONIFIED

    since = len(mod.packets())
    mod.command("Iconify", window=c.win.id)
    assert wait_state(session, c.win, NORMAL)[1] == label
    mod.wait_packet(P.WindowDeiconified, for_window(c.win), since=since)
    wait_for(lambda: viewable(session, frame.id) and not viewable(session, label),
             what="frame back, icon gone")

    # The icon is made once and used again at the next iconify.
    mod.command("Iconify", window=c.win.id)
    wait_state(session, c.win, ICONIC)
    assert icon_windows(mod, c.win)[0] == label


@pytest.mark.parametrize("iconified_first, argument, ends_iconic", [
    (False, "1", True),     # 1 only iconifies
    (True, "1", True),      # ... and leaves an icon alone
    (False, "-1", False),   # -1 only de-iconifies: nothing on a normal window
    (True, "-1", False),
    (True, "0", False),     # 0 toggles like no argument
])
def test_iconify_argument_restricts_the_direction(session, iconified_first, argument,
                                                  ends_iconic):
    mod = session.module()
    session.start_wm()
    c = hinted_client(session, "dir")
    session.wait_framed(c.win)
    if iconified_first:
        mod.command("Iconify", window=c.win.id)
        wait_state(session, c.win, ICONIC)
    mod.command("Iconify " + argument, window=c.win.id)
    # The flag Ortzen reports is read after the command has finished.
    assert bool(config_of(mod, c.win).body[8] & IS_ICONIFIED) == ends_iconic
    assert wm_state(session, c.win)[0] == (ICONIC if ends_iconic else NORMAL)


@pytest.mark.parametrize("how", ["wm_hints", "style"])
def test_window_can_start_iconic(session, how):
    mod = session.module()
    config = 'Style "starter" StartIconic\n' if how == "style" else ""
    session.start_wm(config=config)
    hints = {"flags": Xutil.StateHint, "initial_state": Xutil.IconicState} \
        if how == "wm_hints" else {}
    c = hinted_client(session, "starter", **hints)
    wait_state(session, c.win, ICONIC)
    p = mod.wait_packet(P.WindowIconified, for_window(c.win))
    # Iconic from the start: the icon is made at the top-left corner.
    assert p.signed[3:5] == [0, 0]
    label, _ = icon_windows(mod, c.win)
    wait_for(lambda: viewable(session, label), what="icon shown")
    assert not viewable(session, session.frame_of(c.win).id)
    # Mapping the window again is the client's way to ask for it back.
    c.win.map()
    c.d.flush()
    wait_state(session, c.win, NORMAL)
    session.wait_framed(c.win)


def test_change_state_message_iconifies(session):
    mod = session.module()
    session.start_wm()
    c = hinted_client(session, "changer")
    session.wait_framed(c.win)
    root = c.d.screen().root
    ev = xevent.ClientMessage(window=c.win, client_type=c.d.intern_atom("WM_CHANGE_STATE"),
                              data=(32, [ICONIC, 0, 0, 0, 0]))
    root.send_event(ev, event_mask=X.SubstructureRedirectMask | X.SubstructureNotifyMask)
    c.d.flush()
    wait_state(session, c.win, ICONIC)
    mod.wait_packet(P.WindowIconified, for_window(c.win))


def test_icons_fill_the_icon_box_row_by_row(session):
    mod = session.module()
    session.start_wm(config='Style "*" IconBox 100 100 250 400\n')
    clients = []
    for i in range(4):
        c = hinted_client(session, f"boxed{i}", x=300 + 20 * i, y=300)
        session.wait_framed(c.win)
        clients.append(c)
    width = len("boxed0") * CHAR_W + 6  # 42
    for c in clients:
        mod.command("Iconify", window=c.win.id)
        wait_state(session, c.win, ICONIC)
    places = []
    for c in clients:
        p = [p for p in mod.packets(P.IconMoved) if p.body[0] == c.win.id][-1]
        places.append(tuple(p.signed[3:7]))
    # 3 pixels apart on a 3-pixel grid: 100, 145, 190; the fourth does not
    # fit in the row (190 + 45 + 42 > 250) and starts the next one.
    assert places == [(100, 100, width, LABEL_H), (145, 100, width, LABEL_H),
                      (190, 100, width, LABEL_H), (100, 124, width, LABEL_H)]
    for c, (x, y, w, h) in zip(clients, places):
        label = session.conn.create_resource_object("window", icon_windows(mod, c.win)[0])
        assert geometry(label) == (x, y, w, h)


def test_icon_pixmap_gets_a_framed_picture_window(session):
    mod = session.module()
    session.start_wm()
    pixmap = bitmap(session, 32, 24)
    c = hinted_client(session, "pictured", flags=Xutil.IconPixmapHint, icon_pixmap=pixmap)
    frame = session.wait_framed(c.win)
    fx, fy = geometry(frame)[:2]
    mod.command("Iconify", window=c.win.id)
    wait_state(session, c.win, ICONIC)
    label, picture = icon_windows(mod, c.win)
    assert label and picture
    pic = session.conn.create_resource_object("window", picture)
    lab = session.conn.create_resource_object("window", label)
    wait_for(lambda: viewable(session, picture), what="picture window shown")
    # The picture grows by a 2-pixel frame; the label, under it, is as wide.
    assert geometry(pic) == (fx - 5, fy - 5, 36, 28)
    assert geometry(lab) == (fx - 5, fy - 5 + 28, 36, LABEL_H)
    p = mod.wait_packet(P.WindowIconified, for_window(c.win))
    assert p.signed[5:7] == [36, 28 + LABEL_H]


def test_no_icon_title_with_a_picture_has_no_label(session):
    mod = session.module()
    session.start_wm(config='Style "bare*" NoIconTitle\n')
    pixmap = bitmap(session, 16, 16)
    with_pic = hinted_client(session, "barepic", flags=Xutil.IconPixmapHint, icon_pixmap=pixmap)
    no_pic = hinted_client(session, "barename", x=300)
    for c in (with_pic, no_pic):
        session.wait_framed(c.win)
        mod.command("Iconify", window=c.win.id)
        wait_state(session, c.win, ICONIC)
    assert icon_windows(mod, with_pic.win)[0] == 0
    assert icon_windows(mod, with_pic.win)[1] != 0
    # Without a picture the name is shown all the same.
    assert icon_windows(mod, no_pic.win)[0] != 0
    # Iconifying again keeps the one picture window.
    picture = icon_windows(mod, with_pic.win)[1]
    mod.command("Iconify", window=with_pic.win.id)
    mod.command("Iconify", window=with_pic.win.id)
    wait_state(session, with_pic.win, ICONIC)
    assert icon_windows(mod, with_pic.win)[1] == picture


def test_client_icon_window_is_used_and_given_back(session):
    mod = session.module()
    session.start_wm()
    holder = Client(session, name=None, wm_class=None, map=False)
    icon = holder.d.screen().root.create_window(500, 500, 40, 30, 0, X.CopyFromParent)
    holder.d.flush()
    c = hinted_client(session, "ownicon", flags=Xutil.IconWindowHint, icon_window=icon)
    frame = session.wait_framed(c.win)
    fx, fy = geometry(frame)[:2]
    mod.command("Iconify", window=c.win.id)
    wait_state(session, c.win, ICONIC)
    label, picture = icon_windows(mod, c.win)
    assert picture == icon.id
    wait_for(lambda: viewable(session, icon.id), what="client icon window shown")
    # A client's window gets no frame of ours: its own size.
    assert geometry(session.conn.create_resource_object("window", icon.id)) == (
        fx - 5, fy - 5, 40, 30)
    assert geometry(session.conn.create_resource_object("window", label))[1] == fy - 5 + 30

    since = len(mod.packets())
    c.win.destroy()
    c.d.flush()
    mod.wait_packet(P.WindowDestroyed, for_window(c.win), since=since)
    # Ours is gone; the client's icon window is the client's again, unmapped.
    wait_for(lambda: not exists(session, label), what="label destroyed")
    assert exists(session, icon.id)
    wait_for(lambda: not viewable(session, icon.id), what="client icon unmapped")
    # Nothing of ours stays selected on it: the client may select buttons.
    icon.change_attributes(event_mask=X.ButtonPressMask)
    holder.d.sync()


def shape_pixels(win):
    """The pixels of a window's bounding shape, or None when it is unshaped."""
    from Xlib.ext import shape
    if not win.shape_query_extents().bounding_shaped:
        return None
    rects = win.shape_get_rectangles(shape.SK.Bounding).rectangles
    return {(x, y) for r in rects
            for x in range(r.x, r.x + r.width) for y in range(r.y, r.y + r.height)}


def test_client_icon_window_is_shaped_by_its_mask(session):
    HAS_SHAPED_ICON = 0x400000
    mod = session.module()
    session.start_wm()
    holder = Client(session, name=None, wm_class=None, map=False)
    icon = holder.d.screen().root.create_window(500, 500, 40, 30, 0, X.CopyFromParent)
    mask = icon.create_pixmap(40, 30, 1)
    gc = mask.create_gc(foreground=0)
    mask.fill_rectangle(gc, 0, 0, 40, 30)
    gc.change(foreground=1)
    drawn = [(4, 4, 10, 8), (20, 10, 15, 15)]
    for r in drawn:
        mask.fill_rectangle(gc, *r)
    holder.d.flush()
    c = Client(session, x=100, y=100, name="masked", wm_class=("masked", "Masked"), map=False,
               hints={"flags": Xutil.PPosition, "x": 100, "y": 100})
    c.win.set_wm_hints(flags=Xutil.IconWindowHint | Xutil.IconMaskHint, icon_window=icon,
                       icon_mask=mask)
    c.win.map()
    c.d.flush()
    session.wait_framed(c.win)
    mod.command("Iconify", window=c.win.id)
    wait_state(session, c.win, ICONIC)
    assert config_of(mod, c.win).body[8] & HAS_SHAPED_ICON
    # The mask's set pixels, 2 pixels right of and below where they were drawn.
    want = {(x + 2, y + 2) for rx, ry, rw, rh in drawn
            for x in range(rx, rx + rw) for y in range(ry, ry + rh)}
    probe = session.conn.create_resource_object("window", icon.id)
    assert shape_pixels(probe) == want

    # The client gets its window back as it gave it: unshaped.
    since = len(mod.packets())
    c.win.destroy()
    c.d.flush()
    mod.wait_packet(P.WindowDestroyed, for_window(c.win), since=since)
    wait_for(lambda: shape_pixels(probe) is None, what="the shape taken off again")


def test_transients_go_and_come_with_their_main_window(session):
    mod = session.module()
    session.start_wm()
    main = hinted_client(session, "leader")
    session.wait_framed(main.win)
    dialog = Client(session, x=150, y=150, name="dialog", wm_class=("dialog", "Dialog"),
                    map=False)
    dialog.win.set_wm_transient_for(main.win)
    dialog.win.map()
    dialog.d.flush()
    dframe = session.wait_framed(dialog.win)

    mod.command("Iconify", window=main.win.id)
    wait_state(session, main.win, ICONIC)
    wait_state(session, dialog.win, ICONIC)
    assert not viewable(session, dframe.id)
    p = mod.wait_packet(P.WindowIconified, for_window(dialog.win))
    assert p.signed[3:5] == [-10000, -10000]
    body = config_of(mod, dialog.win).body
    assert body[8] & (IS_ICONIFIED | ICON_NOT_SHOWN) == IS_ICONIFIED | ICON_NOT_SHOWN
    assert body[19] == 0 and body[20] == 0  # no icon of its own

    mod.command("Iconify", window=main.win.id)
    wait_state(session, main.win, NORMAL)
    wait_state(session, dialog.win, NORMAL)
    wait_for(lambda: viewable(session, dframe.id), what="dialog back")


def test_release_of_an_iconified_window_leaves_no_icon(session):
    mod = session.module()
    session.start_wm()
    setup = Client(session, name=None, wm_class=None, map=False)
    pixmap = setup.win.create_pixmap(20, 20, 1)
    setup.d.flush()
    c = hinted_client(session, "leaving", flags=Xutil.IconPixmapHint, icon_pixmap=pixmap)
    session.wait_framed(c.win)
    mod.command("Iconify", window=c.win.id)
    wait_state(session, c.win, ICONIC)
    label, picture = icon_windows(mod, c.win)
    assert label and picture
    # The client withdraws: it is given back and its icon goes.
    c.win.unmap()
    c.d.send_event(c.d.screen().root,
                   xevent.UnmapNotify(event=c.d.screen().root, window=c.win,
                                      from_configure=False),
                   event_mask=X.SubstructureRedirectMask | X.SubstructureNotifyMask)
    c.win.destroy()
    c.d.flush()
    mod.wait_packet(P.WindowDestroyed, for_window(c.win))
    wait_for(lambda: not exists(session, label) and not exists(session, picture),
             what="icon windows destroyed")
    # The client's pixmap was only borrowed.
    setup.d.sync()
    pixmap.get_geometry()


def test_click_on_icon_runs_icon_binding_and_raise_it_restores(session):
    mod = session.module()
    session.start_wm(config="Mouse 1 I A Iconify\n")
    a = hinted_client(session, "clicked")
    b = hinted_client(session, "listed", x=400)
    fa = session.wait_framed(a.win)
    session.wait_framed(b.win)
    for c in (a, b):
        mod.command("Iconify", window=c.win.id)
        wait_state(session, c.win, ICONIC)
    label = icon_windows(mod, a.win)[0]
    wait_for(lambda: viewable(session, label), what="icon shown")
    x, y = geometry(session.conn.create_resource_object("window", label))[:2]
    click(session.conn, x + 3, y + 3)
    wait_state(session, a.win, NORMAL)
    wait_for(lambda: viewable(session, fa.id), what="frame back after the click")

    # The window list's way to bring a window back: Raise_it with its id.
    record = config_of(mod, b.win).body[2]
    mod.command(f"Raise_it {record}")
    wait_state(session, b.win, NORMAL)


def test_system_file_minimize_button_and_icon_click(session):
    import os
    from conftest import SOURCE_DIR
    from test_decorations import Frame
    session.start_wm(args=["-f", os.path.join(SOURCE_DIR, "data", "system.ortzOS2rc")],
                     config=None)
    c = hinted_client(session, "minimizer", x=200, y=200)
    frame = Frame(session, c.win)
    wait_state(session, c.win, NORMAL)

    def click_on(win):
        root = session.conn.screen().root
        pos = win.translate_coords(root, 0, 0)
        w, h = geometry(win)[2:]
        click(session.conn, -pos.x + w // 2, -pos.y + h // 2)

    # Right title buttons from the right: maximize, minimize, close.
    click_on(frame.right[1])
    label = wait_state(session, c.win, ICONIC)[1]
    wait_for(lambda: viewable(session, label), what="icon shown")
    click_on(session.conn.create_resource_object("window", label))
    wait_state(session, c.win, NORMAL)
    wait_for(lambda: viewable(session, frame.frame.id), what="frame back")


def test_active_icon_label_shows_the_whole_name_centred(session):
    mod = session.module()
    session.start_wm()
    pixmap = bitmap(session, 16, 16)
    name = "a-rather-long-icon-name"
    c = hinted_client(session, name, x=300, flags=Xutil.IconPixmapHint, icon_pixmap=pixmap)
    other = hinted_client(session, "other", x=600)
    session.wait_framed(c.win)
    session.wait_framed(other.win)
    mod.command("Iconify", window=c.win.id)
    wait_state(session, c.win, ICONIC)
    label, picture = icon_windows(mod, c.win)
    lab = session.conn.create_resource_object("window", label)
    px = geometry(session.conn.create_resource_object("window", picture))[0]

    def label_is(x, w):
        return lambda: geometry(lab)[0] == x and geometry(lab)[2] == w

    # Inactive, the label is as wide as the framed picture.
    wait_for(label_is(px, 20), what="inactive label")
    mod.command("Focus", window=c.win.id)
    active = len(name) * CHAR_W + 6
    wait_for(label_is(px - (active - 20) // 2, active), what="active label, centred")
    mod.command("Focus", window=other.win.id)
    wait_for(label_is(px, 20), what="inactive again")


def test_iconifying_the_focused_window_focuses_the_next_one(session):
    mod = session.module()
    session.start_wm()
    a = hinted_client(session, "first")
    session.wait_framed(a.win)
    b = hinted_client(session, "second", x=400)
    session.wait_framed(b.win)
    mod.command("Focus", window=b.win.id)
    wait_for(lambda: session.conn.get_input_focus().focus.id == b.win.id, what="b focused")
    mod.command("Iconify", window=b.win.id)
    wait_for(lambda: session.conn.get_input_focus().focus.id == a.win.id, what="a focused")


XPM = """/* XPM */
static char *icon[] = {
"12 10 2 1",
"  c None",
". c #ff0000",
"            ",
" .......... ",
" .......... ",
" .......... ",
" .......... ",
" .......... ",
" .......... ",
" .......... ",
" .......... ",
"            "};
"""


def test_icon_style_file_is_read_along_the_paths(session):
    import os
    mod = session.module()
    d = os.path.join(session.home, "icons")
    os.makedirs(d)
    with open(os.path.join(d, "red.xpm"), "w") as f:
        f.write(XPM)
    session.start_wm(config=f'IconPath {d}\nStyle "filed" Icon red.xpm\n'
                            'Style "missing" Icon nosuch.xpm\n')
    filed = hinted_client(session, "filed")
    missing = hinted_client(session, "missing", x=400)
    for c in (filed, missing):
        session.wait_framed(c.win)
        mod.command("Iconify", window=c.win.id)
        wait_state(session, c.win, ICONIC)
    label, picture = icon_windows(mod, filed.win)
    assert geometry(session.conn.create_resource_object("window", picture))[2:] == (16, 14)
    # A file that is not there leaves the name alone.
    assert icon_windows(mod, missing.win)[1] == 0
    assert icon_windows(mod, missing.win)[0] != 0


def test_bad_icon_window_is_reported_and_the_name_shown(session):
    mod = session.module()
    wm = session.start_wm()
    c = hinted_client(session, "badicon", flags=Xutil.IconWindowHint, icon_window=0x3ffffe)
    session.wait_framed(c.win)
    mod.command("Iconify", window=c.win.id)
    wait_state(session, c.win, ICONIC)
    wm.expect_diag("ERROR", "GetIconWindow", "Help! Bad Icon Window!")
    label, picture = icon_windows(mod, c.win)
    assert label and not picture


@pytest.mark.parametrize("which", ["itself", "root", "other client", "other frame"])
def test_icon_window_that_is_no_icon_window_is_refused(session, which):
    # Taking such a window as the icon would reparent a managed window, or
    # the root, to the root: the client would be lost on its way back.
    mod = session.module()
    wm = session.start_wm()
    other = Client(session, x=600, y=400, name="bystander")
    other_frame = session.wait_framed(other.win)
    c = hinted_client(session, "selficon", map=False)
    icon = {"itself": c.win.id, "root": session.conn.screen().root.id,
            "other client": other.win.id, "other frame": other_frame.id}[which]
    c.win.set_wm_hints(flags=Xutil.IconWindowHint, icon_window=icon)
    c.win.map()
    c.d.flush()
    frame = session.wait_framed(c.win)
    mod.command("Iconify", window=c.win.id)
    wait_state(session, c.win, ICONIC)
    wm.expect_diag("ERROR", "GetIconWindow", "Help! Bad Icon Window!")
    label, picture = icon_windows(mod, c.win)
    assert label and not picture
    mod.command("Iconify -1", window=c.win.id)
    wait_state(session, c.win, NORMAL)
    assert session.frame_of(c.win).id == frame.id and viewable(session, frame.id)
    assert session.frame_of(other.win).id == other_frame.id and viewable(session, other_frame.id)


def test_no_icon_style_iconifies_without_an_icon(session):
    mod = session.module()
    session.start_wm(config='Style "hidden" NoIcon\n')
    c = hinted_client(session, "hidden")
    frame = session.wait_framed(c.win)
    before = {w.id for w in session.top_level_windows()}
    mod.command("Iconify", window=c.win.id)
    assert wait_state(session, c.win, ICONIC) == [ICONIC, 0]
    assert not viewable(session, frame.id)
    assert icon_windows(mod, c.win) == (0, 0)
    assert {w.id for w in session.top_level_windows()} == before
    mod.command("Iconify", window=c.win.id)
    wait_state(session, c.win, NORMAL)


def test_icon_brought_to_the_shown_desk_is_placed_again(session):
    mod = session.module()
    session.start_wm(config='Style "*" IconBox 0 0 300 300\n')
    a = hinted_client(session, "desk-a")
    b = hinted_client(session, "desk-b", x=300)
    for c in (a, b):
        session.wait_framed(c.win)
    width = len("desk-a") * CHAR_W + 6
    mod.command("Iconify", window=b.win.id)
    mod.command("WindowsDesk 1", window=b.win.id)
    # With b on another desk, a takes the box's first place too.
    mod.command("Iconify", window=a.win.id)
    last_place = lambda c: [p for p in mod.packets(P.IconMoved) if p.body[0] == c.win.id][-1]
    assert last_place(a).signed[3:5] == [0, 0]
    assert last_place(b).signed[3:5] == [0, 0]
    mod.command("Desk 0 1")
    since = len(mod.packets())
    mod.command("WindowsDesk 1", window=a.win.id)
    p = mod.wait_packet(P.IconMoved, for_window(a.win), since=since)
    # 0 + 42 + 3 on the 3-pixel grid.
    assert p.signed[3:5] == [45, 0] and width == 42
    label = icon_windows(mod, a.win)[0]
    wait_for(lambda: viewable(session, label), what="a's icon shown on desk 1")


def test_iconified_client_withdraws_with_a_synthetic_unmap(session):
    mod = session.module()
    session.start_wm()
    c = hinted_client(session, "withdrawer")
    session.wait_framed(c.win)
    mod.command("Iconify", window=c.win.id)
    label = wait_state(session, c.win, ICONIC)[1]
    root = c.d.screen().root
    c.win.unmap()
    c.d.send_event(root, xevent.UnmapNotify(event=root, window=c.win, from_configure=False),
                   event_mask=X.SubstructureRedirectMask | X.SubstructureNotifyMask)
    c.d.flush()
    mod.wait_packet(P.WindowDestroyed, for_window(c.win))
    assert wait_state(session, c.win, 0)[0] == 0
    wait_for(lambda: c.win.query_tree().parent.id == root.id, what="back on the root")
    assert not exists(session, label)


def test_icon_picture_and_label_colours(session):
    from test_decorations import Colours, pixels
    mod = session.module()
    session.start_wm(config="DefaultColors black #c0c0c0 yellow blue\n"
                            "HilightColors white #000080\n")
    col = Colours(session.conn)
    setup = Client(session, name=None, wm_class=None, map=False)
    pixmap = setup.win.create_pixmap(12, 8, 1)
    gc = pixmap.create_gc(foreground=0)
    pixmap.fill_rectangle(gc, 0, 0, 12, 8)
    gc.change(foreground=1)
    pixmap.fill_rectangle(gc, 0, 0, 6, 8)  # left half set, right half clear
    setup.d.sync()
    c = hinted_client(session, "painted", x=300, flags=Xutil.IconPixmapHint, icon_pixmap=pixmap)
    other = hinted_client(session, "other", x=600)
    session.wait_framed(c.win)
    session.wait_framed(other.win)
    mod.command("Focus", window=other.win.id)
    mod.command("Iconify", window=c.win.id)
    wait_state(session, c.win, ICONIC)
    label_id, picture_id = icon_windows(mod, c.win)
    pic = session.conn.create_resource_object("window", picture_id)
    lab = session.conn.create_resource_object("window", label_id)
    wait_for(lambda: viewable(session, picture_id), what="picture shown")
    black = col.named("black")

    def look(fore, back, light):
        def check():
            p, l = pixels(pic), pixels(lab)
            # The bitmap in the label colours inside a raised 2-pixel frame.
            return (p[0][0] == back and p[1][1] == light and p[11][15] == black
                    and p[11][3] == black and p[5][4] == fore and p[5][12] == back
                    and l[0][0] == back and fore in {v for row in l[2:-2] for v in row[3:-3]})
        return check

    yellow, blue = col.named("yellow"), col.named("blue")
    # Inactive: the window's own title colours, a flat frame in the text colour.
    wait_for(look(yellow, blue, yellow), what="inactive icon colours")
    mod.command("Focus", window=c.win.id)
    white, navy = col.named("white"), col.alloc(0, 0, 0x8080)
    wait_for(look(white, navy, col.hilite(col.named("#c0c0c0"))), what="active icon colours")


def test_client_configures_its_own_icon_window(session):
    mod = session.module()
    session.start_wm()
    holder = Client(session, name=None, wm_class=None, map=False)
    icon = holder.d.screen().root.create_window(0, 0, 40, 30, 0, X.CopyFromParent)
    holder.d.flush()
    c = hinted_client(session, "reicon", flags=Xutil.IconWindowHint, icon_window=icon)
    frame = session.wait_framed(c.win)
    before = geometry(frame)
    mod.command("Iconify", window=c.win.id)
    wait_state(session, c.win, ICONIC)
    icon.configure(width=50, height=44)
    holder.d.flush()
    probe = session.conn.create_resource_object("window", icon.id)
    wait_for(lambda: geometry(probe)[2:] == (50, 44), what="icon window resized")
    # The request was the icon's, not the main window's.
    assert geometry(frame) == before


def test_restart_brings_an_icon_back_as_an_icon(session):
    import signal
    mod = session.module()
    wm = session.start_wm()
    c = hinted_client(session, "survivor")
    session.wait_framed(c.win)
    mod.command("Iconify", window=c.win.id)
    old_label = wait_state(session, c.win, ICONIC)[1]
    wm.signal(signal.SIGUSR1)
    wait_for(lambda: not exists(session, old_label), what="old icon gone with the old Ortzen")
    new_label = wait_for(lambda: (lambda s: s and s[0] == ICONIC and s[1] not in (0, old_label)
                                  and s[1])(wm_state(session, c.win)), what="iconic again")
    wait_for(lambda: viewable(session, new_label), what="new icon shown")
    assert not viewable(session, session.frame_of(c.win).id)


def test_renamed_label_only_icon_keeps_its_width_until_focused(session):
    mod = session.module()
    session.start_wm(config='Style "*" SmartPlacement\n')
    c = hinted_client(session, "short")
    other = hinted_client(session, "other", x=600)
    session.wait_framed(c.win)
    session.wait_framed(other.win)
    mod.command("Iconify", window=c.win.id)
    label = wait_state(session, c.win, ICONIC)[1]
    lab = session.conn.create_resource_object("window", label)
    made = len("short") * CHAR_W + 6
    wait_for(lambda: geometry(lab)[2] == made, what="first width")
    since = len(mod.packets())
    c.win.set_wm_icon_name("a much longer name")
    c.d.flush()
    assert mod.wait_packet(P.IconTitle, for_window(c.win), since=since).text == \
        "a much longer name"
    # The new name is measured: the active label shows all of it, centred
    # on the icon; inactive, the label keeps the width the icon was made with.
    x = geometry(lab)[0]
    mod.command("Focus", window=c.win.id)
    longer = len("a much longer name") * CHAR_W + 6
    wait_for(lambda: geometry(lab)[2] == longer, what="active label with the new name")
    mod.command("Focus", window=other.win.id)
    wait_for(lambda: geometry(lab)[2] == made, what="inactive label as made")
    assert geometry(lab)[0] == x


def test_key_bound_on_icons_works_on_the_focused_icon(session):
    mod = session.module()
    session.start_wm(config="Key F5 I A Iconify\n")
    c = hinted_client(session, "keyed")
    frame = session.wait_framed(c.win)
    mod.command("Iconify", window=c.win.id)
    label = wait_state(session, c.win, ICONIC)[1]
    # The focus of an iconified window is on its label.
    mod.command("Focus", window=c.win.id)
    wait_for(lambda: session.conn.get_input_focus().focus.id == label, what="label focused")
    tap(session.conn, "F5")
    wait_state(session, c.win, NORMAL)
    wait_for(lambda: viewable(session, frame.id), what="frame back")


def test_icon_follows_a_label_moved_by_another_client(session):
    mod = session.module()
    session.start_wm()
    setup = Client(session, name=None, wm_class=None, map=False)
    pixmap = setup.win.create_pixmap(16, 16, 1)
    setup.d.flush()
    c = hinted_client(session, "dragged", flags=Xutil.IconPixmapHint, icon_pixmap=pixmap)
    session.wait_framed(c.win)
    mod.command("Iconify", window=c.win.id)
    label_id, picture_id = icon_windows(mod, c.win)
    # An icon manager of its own moves the label window.
    other = setup.d.create_resource_object("window", label_id)
    since = len(mod.packets())
    other.configure(x=200, y=320)
    setup.d.flush()
    p = mod.wait_packet(P.IconMoved, for_window(c.win), since=since)
    assert p.signed[3:5] == [200, 300]  # the picture (20 high) above the label
    pic = session.conn.create_resource_object("window", picture_id)
    lab = session.conn.create_resource_object("window", label_id)
    wait_for(lambda: geometry(pic)[:2] == (200, 300) and geometry(lab)[:2] == (200, 320),
             what="picture and label moved together")
    # The record followed: restoring and iconifying again keeps the place.
    mod.command("Iconify", window=c.win.id)
    mod.command("Iconify", window=c.win.id)
    wait_state(session, c.win, ICONIC)
    wait_for(lambda: geometry(pic)[:2] == (200, 300), what="same place next time")


def test_icon_font_change_lays_labels_out_again(session):
    mod = session.module()
    session.start_wm()
    c = hinted_client(session, "fonted")
    session.wait_framed(c.win)
    mod.command("Iconify", window=c.win.id)
    lab = session.conn.create_resource_object("window", wait_state(session, c.win, ICONIC)[1])
    wait_for(lambda: geometry(lab)[2:] == (len("fonted") * CHAR_W + 6, LABEL_H),
             what="fixed label")
    mod.command("IconFont 9x15")
    wait_for(lambda: geometry(lab)[2:] == (len("fonted") * 9 + 6, 15 + 6), what="9x15 label")
