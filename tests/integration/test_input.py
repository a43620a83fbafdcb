"""Input and focus events that need no frames: queued FocusIn events, the
focus of unmanaged windows, keys on the root."""

import signal

from Xlib import X

from conftest import P


def test_queued_focus_in_events_count_once(session):
    probe = session.module()
    wm = session.start_wm(config="")
    conn = session.conn
    screen = conn.screen()
    nofocus = conn.get_input_focus().focus
    other = screen.root.create_window(0, 0, 10, 10, 0, screen.root_depth,
                                      override_redirect=True)
    other.map()
    probe.command("Nop")
    before = len(probe.packets(P.FocusChanged))

    # While Ortzen is stopped the focus comes back to its no-focus window
    # three times; it then finds the three FocusIn events queued together.
    wm.signal(signal.SIGSTOP)
    try:
        for _ in range(3):
            other.set_input_focus(X.RevertToParent, X.CurrentTime)
            nofocus.set_input_focus(X.RevertToParent, X.CurrentTime)
        conn.sync()
    finally:
        wm.signal(signal.SIGCONT)
    probe.command("Nop")

    changes = probe.packets(P.FocusChanged)[before:]
    assert len(changes) == 1, changes
    assert changes[0].body[:3] == [0, 0, 0]
