"""Menus: records made at start-up, quitting, and, with real pointer and
keyboard input through XTEST, the layout, placement and the menu loop."""

import os

import pytest
from Xlib import X

from conftest import wait_for
from fake_input import click, move, press, release, tap

SCREEN_W, SCREEN_H = 1024, 768


# ---------------------------------------------------------------- input helpers

# ---------------------------------------------------------------- menu helpers

def mapped_menus(conn):
    """Geometries (x, y, w, h) of the mapped menu windows, bottom to top.
    Menus are Ortzen's own save-under children of the root."""
    out = []
    conn.grab_server()  # one consistent picture of the stacking order
    try:
        for w in conn.screen().root.query_tree().children:
            a = w.get_attributes()
            if a.map_state == X.IsViewable and a.save_under:
                g = w.get_geometry()
                out.append((g.x, g.y, g.width, g.height))
    finally:
        conn.ungrab_server()
        conn.sync()
    return out


def wait_menus(conn, n):
    return wait_for(lambda: (m := mapped_menus(conn)) and len(m) == n and m,
                    what=f"{n} menu(s) on the screen")


def wait_no_menus(conn):
    wait_for(lambda: not mapped_menus(conn), what="menus to close")


class Font:
    """Metrics of the menu font as the server reports them."""

    def __init__(self, conn, name="fixed"):
        self.font = conn.open_font(name)
        info = self.font.query()
        self.ascent, self.height = info.font_ascent, info.font_ascent + info.font_descent
        self.entry_height = self.height + 4

    def width(self, text):
        return self.font.query_text_extents(text.encode()).overall_width if text else 0


def layout(font, items):
    """Window size and item (y, height) of a menu of plain text items, each
    (label, right, kind) with kind one of 'title', 'popup', 'item'; an item
    with both texts empty is a separator."""
    label_col = max(max(font.width(l) + (15 if k == "popup" else 0), 1) for l, r, k in items)
    right_col = max(font.width(r) for l, r, k in items)
    label_col += 15 if right_col else 10
    right_col += 15
    icon_col = 7
    y, rows = 2, []
    for label, right, kind in items:
        has_text = bool(label or right)
        if kind == "title":
            h = font.entry_height + 4 if has_text else 4
        else:
            h = font.entry_height if has_text else 4
        rows.append((y, h))
        y += h
    return icon_col + label_col + right_col, y + 3, rows


# F12 anywhere touches a file: once it exists, Ortzen is back in its main
# loop, past the wait for released buttons that ends every menu run.
SYNC = "Key F12 A A Exec touch $HOME/settled\n"


def start(session, config, args=()):
    return session.start_wm(args=list(args), config=SYNC + config)


def settle(session):
    path = os.path.join(session.home, "settled")
    if os.path.exists(path):
        os.unlink(path)
    tap(session.conn, "F12")
    wait_for(lambda: os.path.exists(path), what="ortzen back in its main loop")


# ---------------------------------------------------------------- tests

@pytest.mark.parametrize("command", ["Quit", "QuitScreen"])
def test_quit_commands_end_ortzen_with_status_zero(session, command):
    wm = session.start_wm(args=["-cmd", command], ready=False)
    assert wm.wait_exit() == 0
    # The built-in default menu lines ran before the start-up command.
    for keyword in ("AddToMenu", "+", command):
        assert f"command '{keyword}' is not available" not in wm.stderr()


def test_default_root_menu_on_button_1_and_exit_ends_ortzen(session):
    conn = session.conn
    wm = start(session, "")
    font = Font(conn)
    width, height, rows = layout(font, [("Default Menu", "", "title"), ("Exit", "", "item")])
    move(conn, 100, 100)
    press(conn)
    [(x, y, w, h)] = wait_menus(conn, 1)
    assert (x, y, w, h) == (102, 100, width, height)
    exit_y, exit_h = rows[1]
    move(conn, x + w // 2, y + exit_y + exit_h // 2)
    release(conn)
    assert wm.wait_exit() == 0


def marker(session, name):
    return os.path.join(session.home, name)


def touched(session, name):
    wait_for(lambda: os.path.exists(marker(session, name)), what=f"{name} touched")


def row_centre(menu, row, dx=None):
    """Root position of the middle of a row of a mapped menu."""
    x, y, w, h = menu
    ry, rh = row
    return x + (w // 2 if dx is None else dx), y + ry + rh // 2


LAYOUT_ITEMS = [
    ("Tools", "", "title"),
    ("Terminal", "Alt+T", "item"),
    ("", "", "item"),
    ("Editors", "", "popup"),
    ("Log out", "", "item"),
]


def test_menu_window_size_and_item_rows_follow_the_layout(session):
    conn = session.conn
    s = session.home
    start(session, f"""
AddToMenu tools "Tools" Title
+ "Terminal\tAlt+T" Exec touch {s}/terminal
+ "" Nop
+ "Editors" Popup editors
+ "Log out" Exec touch {s}/logout
AddToMenu editors "Vi" Exec touch {s}/vi
Mouse 1 R N Popup tools
""")
    font = Font(conn)
    width, height, rows = layout(font, LAYOUT_ITEMS)
    assert rows[2][1] == 4  # the separator
    move(conn, 200, 150)
    press(conn)
    [menu] = wait_menus(conn, 1)
    assert menu == (202, 150, width, height)
    # Releasing in the middle of the last row chooses that row's item.
    move(conn, *row_centre(menu, rows[4]))
    release(conn)
    touched(session, "logout")
    settle(session)
    # The first text row, just inside its top edge.
    move(conn, 200, 150)
    press(conn)
    [menu] = wait_menus(conn, 1)
    move(conn, menu[0] + 20, menu[1] + rows[1][0])
    release(conn)
    touched(session, "terminal")
    assert not os.path.exists(marker(session, "vi"))


def submenu_config(s, parent_binding):
    return f"""
AddToMenu parent "Parent" Title
+ "First" Exec touch {s}/first
+ "More" Popup child
AddToMenu child "Child" Title
+ "Deep item" Exec touch {s}/deep
Mouse 1 R N {parent_binding}
"""


@pytest.mark.parametrize("where", ["middle", "right-edge"])
def test_submenu_opens_on_hover(session, where):
    conn = session.conn
    start(session, submenu_config(session.home, "Popup parent"))
    font = Font(conn)
    pw, ph, prow = layout(font, [("Parent", "", "title"), ("First", "", "item"),
                                 ("More", "", "popup")])
    cw, ch, crow = layout(font, [("Child", "", "title"), ("Deep item", "", "item")])
    px = 300 if where == "middle" else SCREEN_W - 20
    move(conn, px, 200)
    press(conn)
    [parent] = wait_menus(conn, 1)
    move(conn, *row_centre(parent, prow[2]))
    [below, child] = wait_menus(conn, 2)
    assert below == parent
    assert child[2:] == (cw, ch)
    assert child[1] == parent[1] + prow[2][0]
    if where == "middle":
        assert child[0] == px + 2 + pw - 3
    else:
        # No room on the right: the sub-menu opens to the left, 2 pixels over.
        assert parent[0] == SCREEN_W - pw - 2
        assert child[0] + cw == parent[0] + 2
    if where == "middle":
        # Back over the opening item and let go: nothing is highlighted in
        # the sub-menu, and a release over its parent keeps both open.
        move(conn, *row_centre(parent, prow[2], dx=10))
        release(conn)
        tap(conn, "j")  # handled after the release: the loop is still running
        wait_for(lambda: conn.screen().root.query_pointer().root_y ==
                 row_centre(parent, prow[2])[1] + font.entry_height, what="pointer steered")
        assert mapped_menus(conn) == [parent, child]
        click(conn, *row_centre(child, crow[1]))
    else:
        move(conn, *row_centre(child, crow[1]))
        release(conn)
    touched(session, "deep")
    wait_no_menus(conn)


def test_backing_out_of_nested_submenus_gives_each_menu_its_place_back(session):
    """Three menus deep, then out one at a time: each menu a sub-menu closed
    over finds the items under the pointer again, and keeps its own
    sub-menu open while the pointer is on the item that opened it."""
    conn, s = session.conn, session.home
    start(session, f"""
AddToMenu parent "Parent" Title
+ "First" Exec touch {s}/first
+ "More" Popup child
AddToMenu child "Child" Title
+ "Second" Exec touch {s}/second
+ "Deeper" Popup grandchild
AddToMenu grandchild "Grandchild" Title
+ "Deepest" Exec touch {s}/deepest
Mouse 1 R N Popup parent
""")
    font = Font(conn)
    _, _, prow = layout(font, [("Parent", "", "title"), ("First", "", "item"),
                               ("More", "", "popup")])
    _, _, crow = layout(font, [("Child", "", "title"), ("Second", "", "item"),
                               ("Deeper", "", "popup")])
    move(conn, 200, 200)
    press(conn)
    [parent] = wait_menus(conn, 1)
    move(conn, *row_centre(parent, prow[2]))
    [_, child] = wait_menus(conn, 2)
    move(conn, *row_centre(child, crow[2]))
    wait_menus(conn, 3)
    # Back onto another item of the child: the grandchild goes.
    move(conn, *row_centre(child, crow[1]))
    assert wait_menus(conn, 2) == [parent, child]
    # Over the item that opened the child, the child stays; the pointer
    # steered off the menus below it shows the loop went past that move.
    more_x, more_y = row_centre(parent, prow[2])
    move(conn, more_x, more_y)
    tap(conn, "j")
    wait_for(lambda: conn.screen().root.query_pointer().root_y == more_y + font.entry_height,
             what="pointer steered")
    assert mapped_menus(conn) == [parent, child]
    # Onto the parent's other item: the child goes and the parent chooses.
    move(conn, *row_centre(parent, prow[1]))
    assert wait_menus(conn, 1) == [parent]
    move(conn, *row_centre(parent, prow[1], dx=10))
    release(conn)
    touched(session, "first")
    wait_no_menus(conn)
    assert not any(os.path.exists(marker(session, n)) for n in ("second", "deepest"))


def test_fixed_positions_minus_one_and_minus_two_land_on_the_same_spot(session):
    conn = session.conn
    start(session, """
AddToMenu Root "Root" Title
+ "Item" Nop
Mouse 1 R N PopUp Root -1 -1
Mouse 3 R N PopUp Root -2 -2
Mouse 2 R N PopUp Root 10 20
""")
    font = Font(conn)
    w, h, _ = layout(font, [("Root", "", "title"), ("Item", "", "item")])
    seen = []
    for button in (1, 3, 2):
        move(conn, 100, 100)
        press(conn, button)
        [menu] = wait_menus(conn, 1)
        seen.append(menu)
        tap(conn, "Escape")
        release(conn, button)
        settle(session)
    expected = (SCREEN_W - w - 2, SCREEN_H - h - 2, w, h)
    assert seen == [expected, expected, (10, 20, w, h)]


def test_hot_keys_choose_items_and_a_doubled_ampersand_is_shown_once(session):
    conn = session.conn
    s = session.home
    start(session, f"""
AddToMenu keys "Keys" Title
+ "&&Only" Exec touch {s}/only
+ "Sa&ve" Exec touch {s}/save
+ "Open\tCtrl+&O" Exec touch {s}/open
Mouse 1 R N Popup keys
""")
    font = Font(conn)
    # "&&Only" measures as "&Only"; the other marks are gone.
    w, h, _ = layout(font, [("Keys", "", "title"), ("&Only", "", "item"), ("Save", "", "item"),
                            ("Open", "Ctrl+O", "item")])
    for key, chosen in (("v", "save"), ("o", "open")):
        move(conn, 100, 100)
        press(conn)
        [menu] = wait_menus(conn, 1)
        assert menu[2:] == (w, h)
        tap(conn, key)
        touched(session, chosen)
        release(conn)
        settle(session)
    assert not os.path.exists(marker(session, "only"))


def test_escape_closes_without_running_anything(session):
    conn = session.conn
    s = session.home
    start(session, f"""
AddToMenu m "M" Title
+ "Item" Exec touch {s}/item
+ "After" Exec touch {s}/after
Mouse 1 R N Popup m
""")
    w, h, rows = layout(Font(conn), [("M", "", "title"), ("Item", "", "item"),
                                     ("After", "", "item")])
    move(conn, 100, 100)
    press(conn)
    [menu] = wait_menus(conn, 1)
    move(conn, *row_centre(menu, rows[1]))
    tap(conn, "Escape")
    wait_no_menus(conn)
    release(conn)
    settle(session)
    # A later choice proves the loop went on; the first item never ran.
    move(conn, 100, 100)
    press(conn)
    [menu] = wait_menus(conn, 1)
    move(conn, *row_centre(menu, rows[2]))
    release(conn)
    touched(session, "after")
    assert not os.path.exists(marker(session, "item"))


def test_menu_stays_up_after_a_click_and_a_double_click_runs_its_command(session):
    conn = session.conn
    s = session.home
    start(session, f"""
AddToMenu m "M" Title
+ "Item" Exec touch {s}/item
Mouse 1 R N Menu m "Exec touch {s}/double"
""")
    w, h, rows = layout(Font(conn), [("M", "", "title"), ("Item", "", "item")])
    click(conn, 100, 100)
    [menu] = wait_menus(conn, 1)
    # A second click on an item chooses it: the menu was still up.
    x, y = row_centre(menu, rows[1])
    click(conn, x, y)
    touched(session, "item")
    settle(session)
    assert not mapped_menus(conn)
    assert not os.path.exists(marker(session, "double"))
    # A quick double click outside any menu runs the double-click command.
    click(conn, 500, 500)
    click(conn, 500, 500)
    touched(session, "double")
    wait_no_menus(conn)


def test_keyboard_steers_the_pointer_through_the_menu(session):
    conn = session.conn
    s = session.home
    start(session, f"""
AddToMenu m "M" Title
+ "One" Exec touch {s}/one
+ "Two" Exec touch {s}/two
Mouse 1 R N Menu m
""")
    font = Font(conn)
    w, h, rows = layout(font, [("M", "", "title"), ("One", "", "item"), ("Two", "", "item")])
    click(conn, 100, 100)
    [menu] = wait_menus(conn, 1)
    # Onto "One" by hand, then one entry down with j and choose with Return.
    move(conn, *row_centre(menu, rows[1]))
    tap(conn, "j")
    wait_for(lambda: conn.screen().root.query_pointer().root_y ==
             row_centre(menu, rows[1])[1] + font.entry_height, what="pointer moved")
    tap(conn, "Return")
    touched(session, "two")
    assert not os.path.exists(marker(session, "one"))


def write_xpm(path, width, height):
    rows = ["." * width] * height
    with open(path, "w") as f:
        f.write("/* XPM */\nstatic char *pic[] = {\n")
        f.write(f'"{width} {height} 2 1",\n"  c None",\n". c red",\n')
        f.write(",\n".join(f'"{r}"' for r in rows) + "\n};\n")


def test_item_pictures_and_mini_icons_size_their_items(session):
    conn = session.conn
    write_xpm(marker(session, "box.xpm"), 20, 10)
    write_xpm(marker(session, "tall.xpm"), 8, 20)
    start(session, f"""
PixmapPath {session.home}
AddToMenu pics "Pics" Title
+ "*box.xpm*Boxed" Nop
+ "%tall.xpm%Mini" Nop
+ "*none.xpm*Missing" Nop
Mouse 1 R N Popup pics
""")
    font = Font(conn)
    e = font.entry_height
    # A picture that does not load leaves its label exactly as written.
    label_col = max(font.width("Pics"), font.width("Boxed"), 20, font.width("Mini"),
                    font.width("*none.xpm*Missing")) + 10
    icon_col = 8 + 3 + 7
    width = icon_col + label_col + 15
    height = 2 + (e + 4) + (e + 10) + max(e, 20 + 4) + e + 3
    move(conn, 100, 100)
    press(conn)
    [menu] = wait_menus(conn, 1)
    assert menu == (102, 100, width, height)
    tap(conn, "Escape")
    release(conn)


@pytest.mark.parametrize("where", ["title", "left-button", "right-button"])
def test_menu_from_the_title_bar_hangs_below_it(session, where):
    from capture_helpers import Client, geometry
    conn = session.conn
    start(session, """
AddToMenu m "Window operations" Title
+ "A fairly long item label" Nop
Mouse 1 T A Popup m
Mouse 1 1 A Popup m
Mouse 1 2 A Popup m
""")
    c = Client(session, name="titled", x=100, y=100, width=400, height=200)
    frame = session.wait_framed(c.win)
    settle(session)
    fx, fy, fw, fh = geometry(frame)
    px, py = geometry(c.win.query_tree().parent)[:2]
    hl, th = px, py - px
    mw, mh, _ = layout(Font(conn), [("Window operations", "", "title"),
                                    ("A fairly long item label", "", "item")])
    buttons = [geometry(k) for k in frame.query_tree().children
               if hl <= geometry(k)[1] < hl + th and geometry(k)[2] < th + 4]
    if where == "title":
        at = (fx + fw // 2 + 40, fy + hl + th // 2)
        # Pulled left so that the menu ends with the title bar.
        want_x = fx + hl + (fw - 2 * hl) - mw
    elif where == "left-button":
        bx, by, bw, bh = min(buttons)
        at = (fx + bx + bw // 2, fy + by + bh // 2)
        want_x = fx + hl + 1
    else:
        bx, by, bw, bh = max(buttons)
        at = (fx + bx + bw // 2, fy + by + bh // 2)
        want_x = fx + fw - hl - mw + 1
    move(conn, *at)
    press(conn)
    [menu] = wait_menus(conn, 1)
    assert menu == (want_x, fy + hl + th, mw, mh)
    tap(conn, "Escape")
    release(conn)


@pytest.mark.parametrize("line,routine,shown", [
    ("PopUp nothere 10 20", "popup_func", "nothere 10 20"),
    ("Menu nothere Beep", "staysup_func", "nothere"),
])
def test_unknown_menus_are_reported(session, line, routine, shown):
    wm = session.start_wm(args=["-cmd", line])
    wm.expect_diag("ERROR", routine, "No such menu " + shown + r"\n")
    assert not mapped_menus(session.conn)


@pytest.mark.parametrize("side_height,widened", [(20, True), (400, False)])
def test_side_picture_widens_the_menu_unless_it_is_too_tall(session, side_height, widened):
    conn = session.conn
    write_xpm(marker(session, "side.xpm"), 10, side_height)
    start(session, f"""
PixmapPath {session.home}
AddToMenu "Side@side.xpm@^red^" "Side" Title
+ "One" Nop
+ "Two" Nop
Mouse 1 R N Popup Side
""")
    w, h, _ = layout(Font(conn), [("Side", "", "title"), ("One", "", "item"), ("Two", "", "item")])
    move(conn, 100, 100)
    press(conn)
    [menu] = wait_menus(conn, 1)
    assert menu[2:] == ((w + 10 + 3) if widened else w, h)
    tap(conn, "Escape")
    release(conn)


def test_escape_closes_a_menu_opened_by_a_module_while_a_client_has_the_focus(session):
    # No recent event gives the menu a fresh time stamp here: the keyboard
    # must still come to the menu, not stay with the focused client.
    conn = session.conn
    mod = session.module()
    start(session, 'AddToMenu m "M" Title\n+ "Item" Nop\n')
    session.start_client("xterm", "-geometry", "30x8+200+200")
    term = session.find_client("xterm")
    session.wait_framed(term)
    mod.command("Focus", window=term.id)
    wait_for(lambda: conn.get_input_focus().focus.id == term.id, what="xterm focused")
    for _ in range(3):
        move(conn, 60, 60)
        mod.send("PopUp m")
        wait_menus(conn, 1)
        tap(conn, "Escape")
        wait_no_menus(conn)
