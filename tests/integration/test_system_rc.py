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
    from Xlib import X, XK
    from Xlib.ext import xtest
    wm = session.start_wm(args=["-f", SYSTEM_RC], config=None)
    conn = session.conn
    alt = conn.keysym_to_keycode(XK.XK_Alt_L)
    ret = conn.keysym_to_keycode(XK.XK_Return)
    xtest.fake_input(conn, X.KeyPress, alt)
    xtest.fake_input(conn, X.KeyPress, ret)
    xtest.fake_input(conn, X.KeyRelease, ret)
    xtest.fake_input(conn, X.KeyRelease, alt)
    conn.sync()
    term = session.find_client("XTerm", mapped=False)
    # The terminal is Ortzen's child, not the session's: end it by its id.
    pid = term.get_full_property(conn.intern_atom("_NET_WM_PID"), X.AnyPropertyType)
    if pid:
        os.kill(int(pid.value[0]), signal.SIGTERM)
