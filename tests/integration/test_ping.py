"""_NET_WM_PING with python-xlib clients that list it: when Ortzen pings,
what the ping carries, the window list's mark for a client that does not
answer, its end on a late answer, and replies that must not count."""

import socket
import threading

import pytest
from Xlib import X
from Xlib.protocol import event as xevent

from capture_helpers import Client
from conftest import wait_for
from fake_input import tap
from test_ewmh import send_message
from test_menus import SYNC, Font, layout, settle, wait_menus, wait_no_menus

# Short enough that a test waits little for a client that does not answer.
ENV = {"ORTZ_PING_TIMEOUT": "300"}
MARK = " (not responding)"


def is_ping(d, ev):
    return (ev.type == X.ClientMessage and ev.client_type == d.intern_atom("WM_PROTOCOLS")
            and ev.data[1][0] == d.intern_atom("_NET_WM_PING"))


def reply(session, data):
    """A ping reply to the root, as a client sends it, with the data given
    (any connection can send one: Ortzen cannot tell who did)."""
    conn = session.conn
    root = conn.screen().root
    data = list(data) + [0] * (5 - len(data))
    ev = xevent.ClientMessage(window=root, client_type=conn.intern_atom("WM_PROTOCOLS"),
                              data=(32, [v & 0xffffffff for v in data]))
    root.send_event(ev, event_mask=X.SubstructureNotifyMask | X.SubstructureRedirectMask)
    conn.flush()


class PingClient(Client):
    """A framed window whose WM_PROTOCOLS lists WM_DELETE_WINDOW and, with
    ping, _NET_WM_PING. Its pings are collected (with answer, answered at
    once on a thread of its own, as a toolkit's main loop does); it never
    closes. `view` is the window on the test's connection: with the thread,
    the client's own connection is the thread's alone."""

    def __init__(self, session, name, ping=True, answer=True, **kw):
        super().__init__(session, name=name, wm_class=(name, "Ping"), map=False, **kw)
        protocols = ["WM_DELETE_WINDOW"] + (["_NET_WM_PING"] if ping else [])
        self.win.set_wm_protocols([self.atom(p) for p in protocols])
        self.win.map()
        self.d.flush()
        self.view = session.conn.create_resource_object("window", self.win.id)
        session.wait_framed(self.view)
        self.pings = []  # data words of each ping received
        self.lock = threading.Lock()
        self.answer = answer
        self.thread = threading.Thread(target=self._serve, daemon=True) if answer else None
        if self.thread:
            self.thread.start()

    def kill(self):
        # The thread's read ends first: the connection is not shared.
        if self.thread:
            try:
                self.d.display.socket.shutdown(socket.SHUT_RDWR)
            except OSError:
                pass
            self.thread.join(timeout=5)
        super().kill()

    def _serve(self):
        try:
            root = self.d.screen().root
            while True:
                ev = self.d.next_event()
                if is_ping(self.d, ev):
                    back = xevent.ClientMessage(window=root, client_type=ev.client_type,
                                                data=ev.data)
                    root.send_event(back, event_mask=X.SubstructureNotifyMask |
                                    X.SubstructureRedirectMask)
                    # Seen by the test only once the server has passed it on.
                    self.d.sync()
                    with self.lock:
                        self.pings.append(list(ev.data[1]))
        except Exception:
            return  # the connection closed at the end of the test

    def received(self):
        """The pings so far; without the thread, read from the connection."""
        if not self.answer:
            while self.d.pending_events():
                ev = self.d.next_event()
                if is_ping(self.d, ev):
                    self.pings.append(list(ev.data[1]))
        with self.lock:
            return list(self.pings)

    def wait_pings(self, n):
        return wait_for(lambda: (p := self.received()) and len(p) >= n and p,
                        what=f"{n} ping(s) to {self.win.id:#x}")


def list_size(session):
    """The window list's size, opened and closed again by its key."""
    tap(session.conn, "F3")
    [menu] = wait_menus(session.conn, 1)
    tap(session.conn, "Escape")
    wait_no_menus(session.conn)
    return menu[2:]


def listed(session, labels):
    """The size of a window list of these entries."""
    w, h, _ = layout(Font(session.conn), [("CurrentDesk: 0", "", "title")] +
                     [(f"{i + 1}.  {label}", "", "item") for i, label in enumerate(labels)])
    return w, h


def wait_list(session, labels):
    want = listed(session, labels)
    wait_for(lambda: list_size(session) == want, what=f"window list {labels}")


@pytest.mark.parametrize("moment", ["Focus", "Close", "Delete", "_NET_ACTIVE_WINDOW"])
def test_ortzen_pings_a_client_that_lists_it(session, moment):
    mod = session.module()
    session.start_wm(env=ENV)
    # Away from the pointer: nothing focuses them before the test does.
    silent = PingClient(session, "silent", ping=False, answer=False, x=600, y=500)
    pinged = PingClient(session, "pinged", x=100, y=80)

    def act(c):
        if moment == "_NET_ACTIVE_WINDOW":
            send_message(session, c.win.id, "_NET_ACTIVE_WINDOW", [2, X.CurrentTime, 0])
            session.sync()
        else:
            mod.command(moment, window=c.win.id)

    # The one that does not list the protocol first: whatever it would have
    # been sent is on its connection before the other's ping.
    act(silent)
    act(pinged)
    [(kind, stamp, window, *_)] = pinged.wait_pings(1)[:1]
    assert kind == session.conn.intern_atom("_NET_WM_PING")
    assert stamp != X.CurrentTime  # a real server time
    assert window == pinged.win.id
    silent.d.sync()
    assert silent.received() == []
    # Answered, the client may be pinged again (here: focused anew).
    if moment == "Focus":
        mod.command("Focus", window=silent.win.id)
        mod.command("Focus", window=pinged.win.id)
        pinged.wait_pings(2)


def test_window_list_marks_a_client_that_does_not_answer_until_it_does(session):
    session.start_wm(config=SYNC + "Key F3 A A WindowList\n", env=ENV)
    answers = PingClient(session, "answers", x=100, y=80)
    hangs = PingClient(session, "hangs", answer=False, x=400, y=80)
    assert list_size(session) == listed(session, ["hangs", "answers"])

    # Both are asked to close; neither does. One answers the ping.
    for c in (answers, hangs):
        send_message(session, c.win.id, "_NET_CLOSE_WINDOW", [X.CurrentTime, 2])
    answers.wait_pings(1)
    [held] = hangs.wait_pings(1)
    # Past the later deadline only the silent one is marked.
    wait_list(session, ["hangs" + MARK, "answers"])

    # Replies that must not count: another time stamp; a window Ortzen does
    # not manage as a client (none, the root, the frame); a managed client
    # with no ping outstanding; another protocol.
    ping, stamp, window = held[:3]
    frame = session.frame_of(hangs.view).id
    for forged in ([ping, stamp + 1, window], [ping, stamp - 1, window], [ping, 0, window],
                   [ping, stamp, 0], [ping, stamp, session.conn.screen().root.id],
                   [ping, stamp, frame], [ping, stamp, answers.win.id],
                   [session.conn.intern_atom("WM_TAKE_FOCUS"), stamp, window]):
        reply(session, forged)
    settle(session)  # handled by now: they came before the key
    assert list_size(session) == listed(session, ["hangs" + MARK, "answers"])

    # The answer, late: the mark goes.
    reply(session, held[:3])
    wait_list(session, ["hangs", "answers"])
