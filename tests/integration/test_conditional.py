"""Next, Prev and None: the search order from the focused window, the
conditions, the name pattern, and None's run only when nothing matches."""

import re

import pytest

from conftest import wait_for


def window_marks(wm):
    """The marks "$w" left, in order: window ids, or "$w" for none."""
    return re.findall(r"file 'ortz-mark-([^']*)' not found", wm.stderr())


def focus_id(session):
    f = session.conn.get_input_focus().focus
    return f if isinstance(f, int) else f.id


def start_named(session, names, geometry=None):
    """xlogo windows titled with the names, captured in this order (so the
    window list runs from the last to the first); returns name -> id."""
    ids = {}
    for i, name in enumerate(names):
        geo = (geometry or {}).get(name, f"100x100+{20 + 150 * i}+20")
        session.start_client("xlogo", "-name", name, "-title", name, "-geometry", geo)
        w = session.find_client(name)
        session.wait_framed(w)
        ids[name] = w.id
    wait_for(lambda: focus_id(session) == ids[names[-1]], what="the newest window focused")
    return ids


def run(wm, mod, line):
    """Runs a line from the module; returns the window it ran on (an id),
    "$w" when it ran with none, or None when it did not run."""
    before = len(window_marks(wm))
    mod.command(line)
    after = window_marks(wm)
    assert len(after) - before <= 1
    if len(after) == before:
        return None
    mark = after[-1]
    return mark if mark == "$w" else int(mark, 16)


def test_order_from_the_focused_window_and_the_skip_style(session):
    mod = session.module()
    wm = session.start_wm(config='Style "alpha" CirculateSkip\n')
    ids = start_named(session, ["alpha", "beta", "gamma", "delta"])
    # The list runs delta (focused), gamma, beta, alpha.
    cases = [
        ("Next [*]", "beta"),            # wraps to the end; alpha is skipped
        ("Next", "beta"),                # no list: no conditions
        ("Next [CirculateHit]", "alpha"),
        ("Prev [*]", "gamma"),
        ("Prev [beta]", "beta"),
        ("Next [delta]", "delta"),       # only the focused window qualifies
        ("Prev [alpha]", None),
        ("Prev [alpha CirculateHit]", "alpha"),
        ("Next [XLogo CurrentDesk !iconic]", "beta"),  # by class
        ("Next [g*]", "gamma"),
        ("Next [nomatch]", None),
        ("Next [!Visible gamma delta]", None),  # the last pattern wins
    ]
    for prefix, expected in cases:
        got = run(wm, mod, prefix + " Read ortz-mark-$w")
        assert got == (ids[expected] if expected else None), prefix


def test_none_runs_only_when_no_window_matches(session):
    mod = session.module()
    wm = session.start_wm(config="")
    start_named(session, ["alpha"])
    assert run(wm, mod, "None [alpha] Read ortz-mark-$w") is None
    # It runs without a window.
    assert run(wm, mod, "None [zeta] Read ortz-mark-$w") == "$w"
    assert run(wm, mod, "None [iconic] Read ortz-mark-$w") == "$w"


@pytest.mark.parametrize("command", ["Next", "Prev", "None"])
def test_missing_closing_brace_runs_nothing(session, command):
    mod = session.module()
    wm = session.start_wm(config="")
    start_named(session, ["alpha"])
    assert run(wm, mod, f"{command} [zeta Read ortz-mark-$w") is None
    wm.expect_diag("ERROR", "Circulate", r"Conditionals require closing brace")


def test_iconic_and_current_screen(session):
    mod = session.module()
    wm = session.start_wm(config="")
    ids = start_named(session, ["alpha", "beta", "gamma"],
                      geometry={"gamma": "100x100+2000+20"})
    mod.command("Iconify", window=ids["beta"])
    cases = [
        ("Next [iconic]", "beta"),
        ("Next [XL* iconic]", "beta"),      # by class
        ("Next [Untitled]", None),
        ("Next [alpha iconic]", None),
        ("Next [beta !iconic]", None),
        ("Next [gamma]", "gamma"),
        ("Next [gamma CurrentScreen]", None),
        ("Next [alpha CurrentScreen]", "alpha"),
    ]
    for prefix, expected in cases:
        got = run(wm, mod, prefix + " Read ortz-mark-$w")
        assert got == (ids[expected] if expected else None), prefix


def test_the_command_acts_on_the_window_found(session):
    mod = session.module()
    session.start_wm(config="")
    ids = start_named(session, ["alpha", "beta"], geometry={"alpha": "200x200+50+50",
                                                             "beta": "200x200+100+100"})
    root = session.conn.screen().root

    def frame_index(name):
        for i, w in enumerate(root.query_tree().children):
            if session.frame_of(session.conn.create_resource_object("window", ids[name])).id == w.id:
                return i
        return -1

    assert frame_index("beta") > frame_index("alpha")
    mod.command("Next [alpha] Raise")
    wait_for(lambda: frame_index("alpha") > frame_index("beta"), what="alpha raised")
