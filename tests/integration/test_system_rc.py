"""The shipped system configuration: it reads without a single error, both
named with -f and found by the fall-back of a failed first read."""

import os
import signal

from conftest import ORTZEN, SOURCE_DIR, wait_for

SYSTEM_RC = os.path.join(SOURCE_DIR, "data", "system.ortzOS2rc")


def errors_after(wm, mark):
    """Errors and warnings logged after the first line containing mark (the
    built-in default lines before it are not the file's business)."""
    text = wm.stderr()
    tail = text[text.index(mark):].splitlines()[1:]
    return [l for l in tail if "<<ERROR>>" in l or "<<WARNING>>" in l]


# The file starts modules: in the build tree they are beside ortzen.
MODULE_PATH_LINE = f"ModulePath {os.path.dirname(ORTZEN)}\n"


def test_system_file_reads_cleanly(session):
    wm = session.start_wm(config=MODULE_PATH_LINE + f"StartOfTest\nRead {SYSTEM_RC}\n")
    assert errors_after(wm, "StartOfTest\n") == []


def test_system_file_found_by_the_fall_back(session):
    with open(SYSTEM_RC) as f, open(os.path.join(session.home, "system.ortzOS2rc"), "w") as out:
        out.write(MODULE_PATH_LINE + f.read())
    wm = session.start_wm(config=None)
    wm.expect_diag(None, "Read", "trying to read system rc file")
    assert errors_after(wm, "trying to read system rc file") == []


def test_system_file_terminal_key_starts_a_terminal(session):
    from Xlib import X
    from fake_input import tap
    wm = session.start_wm(args=["-f", SYSTEM_RC], config=None)
    conn = session.conn
    tap(conn, "Return", hold=("Alt_L",))
    term = session.find_client("XTerm", mapped=False)
    # The terminal is Ortzen's child, not the session's: end it by its id.
    pid = term.get_full_property(conn.intern_atom("_NET_WM_PID"), X.AnyPropertyType)
    if pid:
        os.kill(int(pid.value[0]), signal.SIGTERM)


def test_system_file_cycles_the_focus_with_alt_f6(session):
    from fake_input import tap
    from test_conditional import focus_id, start_named
    session.start_wm(args=["-f", SYSTEM_RC], config=None)
    ids = start_named(session, ["one", "two", "three"])
    conn = session.conn

    def alt_f6(*held):
        tap(conn, "F6", hold=("Alt_L", *held))

    # Through all the windows, the one left longest first; a window that
    # got the focus goes to the front of the list.
    for name in ("one", "two", "three", "one"):
        alt_f6()
        wait_for(lambda: focus_id(session) == ids[name], what=f"Alt+F6 to {name}")
    # Back to the window that had the focus before.
    alt_f6("Shift_L")
    wait_for(lambda: focus_id(session) == ids["three"], what="Shift+Alt+F6 back")
    alt_f6("Shift_L")
    wait_for(lambda: focus_id(session) == ids["one"], what="Shift+Alt+F6 back again")


def test_system_file_title_bar_double_click_maximizes(session):
    from test_complex import move, press, release
    from test_conditional import start_named
    session.start_wm(args=["-f", SYSTEM_RC], config=None)
    ids = start_named(session, ["other"], geometry={"other": "400x100+20+20"})
    conn = session.conn
    client = conn.create_resource_object("window", ids["other"])
    frame = session.frame_of(client)
    pos = conn.screen().root.translate_coords(client, 0, 0)
    # Just above the client, left of the middle: its title bar, clear of
    # the buttons.
    move(conn, pos.x + 150, pos.y - 4)
    width = frame.get_geometry().width
    for _ in range(2):
        press(conn, 1)
        release(conn, 1)
    wait_for(lambda: frame.get_geometry().width > 2 * width, what="the window maximized")
