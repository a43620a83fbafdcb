"""Frame drawing read back from the X server: the raised relief of sides
and corners, the active and inactive title, the title-button pictures, the
title height that follows the window font, and settings given while
windows are on the screen."""

import os

import pytest
from Xlib import X

from capture_helpers import Client, geometry
from conftest import FONT_PATH, wait_for

# Title buttons: system menu (1) and button 3 on the left, 2, 4 and 6 on the
# right; each needs a binding to exist.
BUTTONS = "".join(f"Mouse 1 {n} A Nop\n" for n in (1, 3, 2, 4, 6))

SYSMENU = [
    "                ",
    "  ,,,,,,,,,,,   ",
    "  ,         ..  ",
    "   ,       ..   ",
    "    ,     ..    ",
    "     ,   ..     ",
    "      , ..      ",
    "       ,.       ",
    "                ",
    "                ",
    "  ,,,,,,,,,,,.  ",
    "  ,...........  ",
    "                ",
    "                ",
]
MAXIMIZE = ["                      ", "   ,,,,,,,,,,,,,,,.   ", "   ,              .   ",
            "   , ..........., .   "] + ["   , .          , .   "] * 10 + [
            "   , .,,,,,,,,,,, .   ", "   ,              .   ", "   ,...............   ",
            "                      "]
NORMALIZE = ["  ,,.            ,,.  "] + ["  , .            , .  "] * 3 + [
    "  , . ,,,,,,,,,. , .  ", "  , . ,        . , .  ", "  , . , ....., . , .  "] + [
    "  , . , .    , . , .  "] * 5 + [
    "  , . , .,,,,, . , .  ", "  , . ,        . , .  ", "  , . ,......... , .  ",
    "  , .            , .  ", "  , .            , .  ", "  ,..            ,..  "]
MINIMIZE = ["                      "] * 4 + [
    "      ,,,,,,,,,.      ", "      ,        .      ", "      , ....., .      "] + [
    "      , .    , .      "] * 4 + [
    "      , .,,,,, .      ", "      ,        .      ", "      ,.........      "] + [
    "                      "] * 4
CLOSE = ["                      ", "   ,,,,,,,,,,,,,,,.   ", "   ,              .   ",
         "   , .........    .   ", "   , .        ,   .   ", "   , .       , .  .   ",
         "   , .      , . , .   ", "   , .     , .  , .   ", "   , .    , .   , .   ",
         "   , .   , .    , .   ", "   , .  , .     , .   ", "   , . , .      , .   ",
         "   ,  , .       , .   ", "   ,   .        , .   ", "   ,    ,,,,,,,,, .   ",
         "   ,              .   ", "   ,...............   ", "                      "]


def pixels(win):
    """The window's pixels as rows of 0xRRGGBB (24-bit TrueColor server)."""
    g = win.get_geometry()
    data = win.get_image(0, 0, g.width, g.height, X.ZPixmap, 0xffffffff).data
    return [[int.from_bytes(data[(y * g.width + x) * 4:(y * g.width + x) * 4 + 3], "little")
             for x in range(g.width)] for y in range(g.height)]


class Colours:
    """Pixels the way the server allocates them, and the relief arithmetic."""

    def __init__(self, conn):
        self.cmap = conn.screen().default_colormap

    def named(self, name):
        return self.cmap.alloc_named_color(name).pixel

    def rgb(self, pixel):
        c = self.cmap.query_colors([pixel])[0]
        return c.red, c.green, c.blue

    def alloc(self, r, g, b):
        return self.cmap.alloc_color(r, g, b).pixel

    def shadow(self, back):
        return self.alloc(*(c * 60 // 100 for c in self.rgb(back)))

    def hilite(self, back):
        white = self.rgb(self.named("white"))
        lifted = [max(c, w // 5) for c, w in zip(self.rgb(back), white)]
        return self.alloc(*(min(w, c * 140 // 100) for c, w in zip(lifted, white)))


class Frame:
    """The decoration windows of a managed client, found by their place."""

    def __init__(self, session, client_win):
        self.frame = session.wait_framed(client_win)
        kids = self.frame.query_tree().children
        fx, fy, self.w, self.h = geometry(self.frame)
        parent = client_win.query_tree().parent
        self.parent = parent
        rest = [k for k in kids if k.id != parent.id]
        geo = {k.id: geometry(k) for k in rest}
        self.corners = rest[:4]
        self.title = rest[4]
        self.sides = rest[-4:]
        buttons = rest[5:-4]
        left = sorted((b for b in buttons if geo[b.id][0] < self.w // 2), key=lambda b: geo[b.id][0])
        right = sorted((b for b in buttons if geo[b.id][0] >= self.w // 2),
                       key=lambda b: -geo[b.id][0])
        self.left, self.right = left, right


def relief(kind, index, w, h, back, light, dark, black):
    """The expected picture of a side or corner of size w x h."""
    img = [[back] * w for _ in range(h)]

    def line(c, x1, y1, x2, y2):
        for y in range(min(y1, y2), max(y1, y2) + 1):
            for x in range(min(x1, x2), max(x1, x2) + 1):
                if 0 <= x < w and 0 <= y < h:
                    img[y][x] = c

    r, b = w - 1, h - 1
    if kind == "side":
        if index == 0:
            line(light, 0, 1, r, 1)
        elif index == 1:
            line(black, r, 0, r, b)
            line(dark, r - 1, 0, r - 1, b)
        elif index == 2:
            line(black, 0, b, r, b)
            line(dark, 0, b - 1, r, b - 1)
        else:
            line(light, 1, 0, 1, b)
    elif index == 0:
        line(light, 1, 1, 1, b)
        line(light, 1, 1, r, 1)
    elif index == 1:
        line(light, 0, 1, r - 1, 1)
        line(black, r, 0, r, b)
        line(dark, r - 1, 1, r - 1, b)
    elif index == 2:
        line(light, 1, 0, 1, b - 1)
        line(black, 0, b, r, b)
        line(dark, 1, b - 1, r, b - 1)
    else:
        line(black, r, 0, r, b)
        line(black, 0, b, r, b)
        line(dark, r - 1, 0, r - 1, b - 1)
        line(dark, 0, b - 1, r - 1, b - 1)
    return img


def button_picture(rows, win_w, win_h, back, colours, offset=1):
    table = {" ": back, ".": colours.named("#808080"), ",": colours.named("#f8fcf8")}
    img = [[back] * win_w for _ in range(win_h)]
    for y in range(win_h):
        for x in range(win_w):
            px, py = x - offset, y - offset
            # Only the button's own size is copied from the picture.
            if 0 <= py < len(rows) and 0 <= px < len(rows[0]) and px < 22 and py < 20:
                img[y][x] = table[rows[py][px]]
    return img


def shows(frame, pictures):
    """Whether each (decoration window, expected picture) pair shows its
    picture wherever the window is not covered by a sibling above it; read
    from the frame, as the screen shows it."""
    kids = frame.frame.query_tree().children
    ids = [k.id for k in kids]
    rects = [geometry(k) for k in kids]
    img = pixels(frame.frame)
    for win, want in pictures:
        wx, wy, w, h = geometry(win)
        above = rects[ids.index(win.id) + 1:]
        for y in range(h):
            for x in range(w):
                fx, fy = wx + x, wy + y
                covered = any(rx <= fx < rx + rw and ry <= fy < ry + rh
                              for rx, ry, rw, rh in above)
                if not covered and img[fy][fx] != want[y][x]:
                    return False
    return True


def wait_shows(frame, pictures, what):
    wait_for(lambda: shows(frame, pictures), what=what)


def check_relief(frame, colours, back):
    """Every visible pixel of the sides and corners."""
    light, dark = colours.hilite(back), colours.shadow(back)
    black = colours.named("black")
    pictures = []
    for kind, wins in (("corner", frame.corners), ("side", frame.sides)):
        for i, win in enumerate(wins):
            w, h = geometry(win)[2:]
            pictures.append((win, relief(kind, i, w, h, back, light, dark, black)))
    wait_shows(frame, pictures, "relief of sides and corners")


@pytest.mark.parametrize("back", ["grey", "#6080a0", "black", "white"])
def test_sides_and_corners_show_the_raised_relief(session, back):
    session.start_wm(config=f"DefaultColors black {back} grey white\n")
    colours = Colours(session.conn)
    frame = Frame(session, Client(session, name="relief", width=200, height=100).win)
    check_relief(frame, colours, colours.named(back))


def test_title_buttons_show_their_pictures(session):
    session.start_wm(config="DefaultColors black #6080a0 grey white\n" + BUTTONS)
    colours = Colours(session.conn)
    back = colours.named("#6080a0")
    frame = Frame(session, Client(session, name="buttons", width=200, height=100).win)
    assert [geometry(b)[2:] for b in frame.left] == [(16, 14), (22, 20)]
    assert [geometry(b)[2:] for b in frame.right] == [(22, 20)] * 3
    cases = [(frame.left[0], SYSMENU), (frame.left[1], NORMALIZE),
             (frame.right[0], MAXIMIZE), (frame.right[1], MINIMIZE), (frame.right[2], CLOSE)]
    wait_shows(frame, [(win, button_picture(rows, *geometry(win)[2:], back, colours))
                       for win, rows in cases], "built-in pictures")


def test_configured_button_style_survives_start_up(session):
    """A ButtonStyle of the configuration is still shown once start-up has
    made the built-in pictures a second time."""
    pix = os.path.join(session.home, "pix")
    os.makedirs(pix)
    rows = ['"' + ("o" * 13) + '",'] * 11
    with open(os.path.join(pix, "red.xpm"), "w") as f:
        f.write('/* XPM */\nstatic char *r[] = {\n"13 11 1 1",\n"o c #ff0000",\n' +
                "\n".join(rows) + "};\n")
    session.start_wm(config="PixmapPath $HOME/pix\nButtonStyle 2 red.xpm\nButtonStyle 1 red.xpm\n"
                     "DefaultColors black grey grey white\n" + BUTTONS)
    colours = Colours(session.conn)
    back, red = colours.named("grey"), colours.named("red")
    frame = Frame(session, Client(session, name="styled", width=200, height=100).win)
    def styled(win):
        w, h = geometry(win)[2:]
        return [[red if 1 <= x <= 13 and 1 <= y <= 11 else back for x in range(w)]
                for y in range(h)]

    # The others keep their built-in pictures.
    win4 = frame.right[1]
    wait_shows(frame, [(frame.right[0], styled(frame.right[0])),
                       (frame.left[0], styled(frame.left[0])),
                       (win4, button_picture(MINIMIZE, *geometry(win4)[2:], back, colours))],
               "configured pictures")


def test_active_title_is_a_sunken_field_and_inactive_is_flat(session):
    session.start_wm(config="DefaultColors black grey green #c0c0ff\n"
                     "HilightColors yellow navy\nWindowFont fixed\n"
                     "Mouse 1 1 A Nop\nMouse 1 2 A Nop\n")
    colours = Colours(session.conn)
    title_back, title_fore = colours.named("#c0c0ff"), colours.named("green")
    hi_back, hi_fore = colours.named("navy"), colours.named("yellow")
    first = Frame(session, Client(session, name="one", width=200, height=100).win)
    tw, th = geometry(first.title)[2:]
    lx, rw = 22, 22  # one button on each side

    def active_look():
        img = pixels(first.title)
        end = tw - rw  # the band of the name ends where the right buttons begin
        top = all(img[0][x] == title_back for x in range(lx, end - 1))
        left = all(img[y][lx] == title_back for y in range(th))
        bottom = all(img[th - 1][x] == 0xFFFFFF for x in range(lx + 1, end - 1))
        right = all(img[y][end - 1] == 0xFFFFFF for y in range(th))
        inside = {img[y][x] for y in range(1, th - 1) for x in range(lx + 1, end - 1)}
        return top and left and bottom and right and inside == {hi_back, hi_fore}

    wait_for(active_look, what="active title")

    # A second window takes the focus (click to focus on map): the first one
    # is drawn flat in its own colours.
    Frame(session, Client(session, x=400, y=300, name="two", width=200, height=100).win)

    def inactive_look():
        img = pixels(first.title)
        band = {img[y][x] for y in range(th) for x in range(lx, tw - rw)}
        return band == {title_back, title_fore}

    wait_for(inactive_look, what="inactive title")


def test_test_servers_have_only_the_installed_bitmap_fonts(conn):
    # Every directory must be there: Xvfb drops a missing one without a
    # word, and the font tests would then measure some other font.
    assert [str(p) for p in conn.get_font_path()] == FONT_PATH.split(",")


@pytest.mark.parametrize("font,height", [
    ("5x7", 22),
    ("-adobe-courier-medium-r-normal--29-*-*-*-*-*-iso8859-1", 33),
])
def test_window_font_sets_the_title_height(session, font, height):
    f = session.conn.open_font(font).query()
    assert max(f.font_ascent + f.font_descent + 3, 22) == height
    session.start_wm(config=f"WindowFont {font}\n")
    frame = Frame(session, Client(session, name="font", width=200, height=100).win)
    assert geometry(frame.title)[3] == height
    assert geometry(frame.parent)[1] == 7 + height


def test_settings_after_start_up_reach_the_screen(session):
    probe = session.module()
    session.start_wm(config="DefaultColors black grey grey white\n")
    colours = Colours(session.conn)
    client = Client(session, name="later", width=200, height=100)
    frame = Frame(session, client.win)
    check_relief(frame, colours, colours.named("grey"))

    probe.command("DefaultColors black #6080a0")
    check_relief(frame, colours, colours.named("#6080a0"))

    # The focused window takes new highlight colours at once.
    probe.command("HilightColors red #203040")
    inside = colours.named("#203040")
    wait_for(lambda: pixels(frame.title)[2][geometry(frame.title)[2] // 2] == inside,
             what="new highlight background")

    probe.command("WindowFont -adobe-courier-medium-r-normal--29-*-*-*-*-*-iso8859-1")
    wait_for(lambda: geometry(frame.title)[3] == 33, what="taller title")
    # The client keeps its size; the frame grows around it.
    assert geometry(client.win)[2:] == (200, 100)
    assert geometry(frame.frame)[3] == 100 + 33 + 2 * 7


def test_new_colours_reach_each_window_when_it_is_next_highlighted(session):
    """Focus changes leave sides and corners alone while their background is
    current; a window that still has the old one is restyled when it is
    highlighted, and keeps the new look when the focus moves on."""
    probe = session.module()
    session.start_wm(config="DefaultColors black grey grey white\n")
    colours = Colours(session.conn)
    grey, blue = colours.named("grey"), colours.named("#6080a0")
    first_client = Client(session, name="first", x=40, y=40, width=200, height=100)
    first = Frame(session, first_client.win)
    second_client = Client(session, name="second", x=400, y=300, width=200, height=100)
    second = Frame(session, second_client.win)
    probe.command("Focus", window=first_client.win.id)
    probe.command("Focus", window=second_client.win.id)
    check_relief(first, colours, grey)
    check_relief(second, colours, grey)

    probe.command("DefaultColors black #6080a0")
    check_relief(second, colours, blue)
    probe.command("Focus", window=first_client.win.id)
    check_relief(first, colours, blue)
    probe.command("Focus", window=second_client.win.id)
    check_relief(first, colours, blue)
    check_relief(second, colours, blue)


def test_mini_icon_shows_in_the_system_menu_button_through_its_mask(session):
    pix = os.path.join(session.home, "pix")
    os.makedirs(pix)
    rows = ["oooooooooooo", "o          o"] * 4 + ["oooooooooooo"] * 2
    with open(os.path.join(pix, "mini.xpm"), "w") as f:
        f.write('/* XPM */\nstatic char *m[] = {\n"12 10 2 1",\n"o c #ff0000",\n"  c None",\n' +
                ",\n".join(f'"{r}"' for r in rows) + "};\n")
    session.start_wm(config="PixmapPath $HOME/pix\nStyle \"*\" MiniIcon mini.xpm\n"
                     "DefaultColors black #6080a0 grey white\n" + BUTTONS)
    colours = Colours(session.conn)
    back, red = colours.named("#6080a0"), colours.named("red")
    frame = Frame(session, Client(session, name="mini", width=200, height=100).win)
    sysmenu = frame.left[0]
    assert geometry(sysmenu)[2:] == (12, 10)
    want = [[red if c == "o" else back for c in r] for r in rows]
    wait_shows(frame, [(sysmenu, want)], "mini icon")


def test_rightmost_button_of_a_maximized_window_shows_the_way_back(session):
    probe = session.module()
    session.start_wm(config="DefaultColors black #6080a0 grey white\n" + BUTTONS)
    colours = Colours(session.conn)
    back = colours.named("#6080a0")
    client = Client(session, name="max", width=200, height=100)
    frame = Frame(session, client.win)

    def rightmost(rows):
        win = frame.right[0]
        return [(win, button_picture(rows, *geometry(win)[2:], back, colours))]

    wait_shows(frame, rightmost(MAXIMIZE), "maximize picture")
    probe.command("Maximize", window=client.win.id)
    wait_for(lambda: geometry(frame.frame)[2] > 214, what="maximized frame")
    wait_shows(frame, rightmost(NORMALIZE), "picture of the maximized state")
    probe.command("Maximize", window=client.win.id)
    wait_for(lambda: geometry(frame.frame)[2] == 214, what="restored frame")
    wait_shows(frame, rightmost(MAXIMIZE), "maximize picture again")


def test_pressed_button_shows_its_picture_one_pixel_further(session):
    from Xlib.ext import xtest
    # The bound command waits for a window that the test maps later, so the
    # button stays pressed meanwhile.
    session.start_wm(config="DefaultColors black #6080a0 grey white\n"
                     "Mouse 1 2 A Wait go-on\nMouse 1 4 A Nop\n")
    colours = Colours(session.conn)
    back = colours.named("#6080a0")
    frame = Frame(session, Client(session, name="press", width=200, height=100).win)
    button = frame.right[0]

    def picture(offset):
        return [(button, button_picture(MAXIMIZE, *geometry(button)[2:], back, colours,
                                        offset=offset))]

    wait_shows(frame, picture(1), "released picture")
    t = button.translate_coords(session.conn.screen().root, 0, 0)
    session.conn.screen().root.warp_pointer(-t.x + 5, -t.y + 5)
    xtest.fake_input(session.conn, X.ButtonPress, 1)
    session.sync()
    wait_shows(frame, picture(2), "pressed picture")
    Client(session, x=500, y=400, name="go-on", width=50, height=50)
    xtest.fake_input(session.conn, X.ButtonRelease, 1)
    session.sync()
    wait_shows(frame, picture(1), "released again")


def test_active_title_is_flat_when_the_window_background_is_the_highlight(session):
    session.start_wm(config="DefaultColors black grey green navy\nHilightColors yellow navy\n")
    colours = Colours(session.conn)
    navy, yellow = colours.named("navy"), colours.named("yellow")
    frame = Frame(session, Client(session, name="flat", width=200, height=100).win)
    tw, th = geometry(frame.title)[2:]

    def flat():
        img = pixels(frame.title)
        return {img[y][x] for y in range(th) for x in range(tw - 22)} == {navy, yellow}

    wait_for(flat, what="flat active title")


# Motif function hints "all but" the named bits (with MWMFunctions).
def all_functions_but(bits):
    return {"_MOTIF_WM_HINTS": ("_MOTIF_WM_HINTS", 32, [1, 0x1 | bits, 0, 0])}


def placed_client(session, name, x=100, y=100, transient_for=None, props=None, delete=False):
    from Xlib import Xutil
    c = Client(session, x=x, y=y, name=name, width=200, height=100, props=props, map=False,
               hints={"flags": Xutil.PPosition, "x": x, "y": y})
    if transient_for is not None:
        c.win.set_wm_transient_for(transient_for)
    if delete:
        c.win.set_wm_protocols([c.atom("WM_DELETE_WINDOW")])
    c.win.map()
    c.d.flush()
    return c


# The right buttons left when a function is not allowed, from the right.
@pytest.mark.parametrize("props, dialog, pictures", [
    (all_functions_but(0x10), False, [MINIMIZE, CLOSE]),
    (all_functions_but(0x08), False, [MAXIMIZE, CLOSE]),
    (all_functions_but(0x20), False, [MAXIMIZE, MINIMIZE]),
    (None, True, [CLOSE]),  # a dialog can be neither minimized nor maximized
], ids=["no maximize", "no minimize", "no close", "dialog"])
def test_a_forbidden_function_takes_away_the_button_showing_it(session, props, dialog,
                                                               pictures):
    session.start_wm(config='Style "*" MWMFunctions, MWMDecor, DecorateTransient\n'
                     "DefaultColors black #6080a0 grey white\n" + BUTTONS)
    colours = Colours(session.conn)
    back = colours.named("#6080a0")
    main = placed_client(session, "main", props=None if dialog else props)
    c = placed_client(session, "dialog", x=300, transient_for=main.win) if dialog else main
    frame = Frame(session, c.win)
    assert len(frame.right) == len(pictures)
    wait_shows(frame, [(win, button_picture(rows, *geometry(win)[2:], back, colours))
                       for win, rows in zip(frame.right, pictures)], "the buttons left")


def test_system_file_buttons_close_a_dialog_and_minimize_a_window_without_maximize(session):
    from conftest import SOURCE_DIR
    from fake_input import click
    session.start_wm(args=["-f", os.path.join(SOURCE_DIR, "data", "system.ortzOS2rc")],
                     config=None)
    conn = session.conn

    def click_on(win):
        pos = win.translate_coords(conn.screen().root, 0, 0)
        w, h = geometry(win)[2:]
        click(conn, -pos.x + w // 2, -pos.y + h // 2)

    main = placed_client(session, "main", props=all_functions_but(0x10))
    dialog = placed_client(session, "dialog", x=400, y=300, transient_for=main.win, delete=True)
    delete = dialog.atom("WM_DELETE_WINDOW")
    dialog_frame = Frame(session, dialog.win)
    main_frame = Frame(session, main.win)

    # The dialog's one right button is its close button.
    assert len(dialog_frame.right) == 1
    click_on(dialog_frame.right[0])
    protocols = dialog.atom("WM_PROTOCOLS")

    def deleted():
        while dialog.d.pending_events():
            e = dialog.d.next_event()
            if (e.type == X.ClientMessage and e.client_type == protocols
                    and e.data[1][0] == delete):
                return True
        dialog.d.sync()
        return False
    wait_for(deleted, what="WM_DELETE_WINDOW at the dialog")

    # Without maximize the rightmost button minimizes.
    click_on(main_frame.right[0])
    state = conn.intern_atom("WM_STATE")
    wait_for(lambda: (lambda p: p and p.value[0] == 3)(
        main.win.get_full_property(state, state)), what="main window iconified")
