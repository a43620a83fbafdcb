"""Many windows mapped or released at once, as a session start or a closing
application does it: what clients, a second X client and the modules see
afterwards (focus, the focus-click grabs, stacking, the packets and their
order) must be what handling the events one by one gives."""

import signal
import threading

import pytest
from Xlib import X, Xatom, error as xerror
from Xlib.ext import record

from capture_helpers import program_placed
from conftest import P, RecordWatcher, wait_for

# Packets that name a window in their first word.
WINDOW_PACKETS = {P.WindowAdded, P.WindowRaised, P.WindowLowered, P.WindowConfigured,
                  P.FocusChanged, P.WindowIconified, P.WindowDeiconified, P.WindowTitle,
                  P.IconTitle, P.ResourceClass, P.ResourceName, P.IconMoved, P.WindowMapped,
                  P.IconFile, P.MiniIcon}


class Burst:
    """n top-level windows of one client connection, apart from each other in
    the upper left of the screen, mapped in one burst."""

    def __init__(self, session, n):
        self.session = session
        self.conn = session.xserver.connect()
        root = self.conn.screen().root
        self.wins = []
        for i in range(n):
            w = root.create_window(10 + 60 * (i % 6), 10 + 90 * (i // 6), 50, 40, 0,
                                   self.conn.screen().root_depth,
                                   background_pixel=self.conn.screen().white_pixel,
                                   event_mask=X.StructureNotifyMask)
            w.set_wm_name(f"burst {i}")
            w.set_wm_class(f"burst{i}", "Burst")
            program_placed(w)
            self.wins.append(w)
        self.conn.sync()
        for w in self.wins:
            w.map()
        self.conn.flush()

    def release(self, indices, how):
        """In one burst: unmaps the windows ("withdraw"), unmaps and then
        destroys them ("unmap+destroy"), or destroys them ("destroy")."""
        if how != "destroy":
            for i in indices:
                self.wins[i].unmap()
        if how != "withdraw":
            for i in indices:
                self.wins[i].destroy()
        self.conn.flush()

    def close(self):
        self.conn.close()


@pytest.fixture
def burst(session):
    made = []

    def make(n):
        b = Burst(session, n)
        made.append(b)
        return b

    yield make
    for b in made:
        b.close()


def frame_of(session, win):
    """The child of the root that holds the client window, or None."""
    w = session.conn.create_resource_object("window", win.id)
    try:
        top = session.frame_of(w)
    except xerror.XError:
        return None
    return None if top.id == w.id else top


def framed(session, wins):
    return all(frame_of(session, w) is not None and
               w.get_attributes().map_state == X.IsViewable for w in wins)


def focused(session):
    f = session.conn.get_input_focus().focus
    return None if isinstance(f, int) else f.id


def grabbed_by_another(session, frame):
    """The focus-click grabs a second client finds on the frame: each
    (button, modifiers) it cannot grab itself because someone holds it."""
    other = session.xserver.connect()
    try:
        held = set()
        win = other.create_resource_object("window", frame.id)
        for button in (1, 2, 3):
            for mods in (0, X.LockMask):
                catch = xerror.CatchError(xerror.BadAccess)
                win.grab_button(button, mods, True, X.ButtonPressMask, X.GrabModeAsync,
                                X.GrabModeAsync, X.NONE, X.NONE, onerror=catch)
                other.sync()
                if catch.get_error():
                    held.add((button, mods))
                else:
                    win.ungrab_button(button, mods)
        other.sync()
        return held
    finally:
        other.close()


ALL_GRABS = {(b, m) for b in (1, 2, 3) for m in (0, X.LockMask)}


def settled(session, mod, client):
    """Ortzen has handled everything queued (a module command is read only
    once the X events before it are done) and the focus is on client."""
    mod.command("Nop")
    return focused(session) == client.id


def stacking(session):
    return [w.id for w in session.conn.screen().root.query_tree().children]


def check_result(session, mod, kept, focus):
    """The state a second client and the modules see: the focus on `focus`,
    the focus-click grabs on every other kept frame and none on its own, the
    last FocusChanged naming it."""
    wait_for(lambda: settled(session, mod, focus), what=f"focus settled on {focus.id:#x}, not {focused(session)}")
    for w in kept:
        frame = frame_of(session, w)
        assert frame is not None
        expected = set() if w.id == focus.id else ALL_GRABS
        assert grabbed_by_another(session, frame) == expected, w.get_wm_name()
    last = mod.packets(P.FocusChanged)[-1]
    assert last.body[0] == focus.id


def test_map_burst_focuses_the_last_window_and_grabs_the_others(session, burst):
    mod = session.module()
    session.start_wm(config="")
    b = burst(10)
    wait_for(lambda: framed(session, b.wins), what="every window framed")
    check_result(session, mod, b.wins, b.wins[-1])
    added = [p.body[0] for p in mod.packets(P.WindowAdded)]
    assert added == [w.id for w in b.wins]
    # Each new frame goes on top of the ones before it.
    order = stacking(session)
    frames = [frame_of(session, w).id for w in b.wins]
    assert sorted(frames, key=order.index) == frames


# (windows, released in this order, how): the focused window last or first,
# the windows after it in the list released before it, or not focused; the
# focused window's successors released right after it. A destruction that
# the server has carried out before Ortzen looks at the unmap leaves the
# record in the list until its DestroyNotify, so the focused window's
# successor is kept where windows are destroyed alone.
CASES = {
    "focused-last": (10, [1, 3, 5, 7, 9], "unmap+destroy"),
    "focused-first": (10, [9, 7, 5, 3, 1], "unmap+destroy"),
    "focused-first-destroyed": (10, [9, 7, 5, 3, 1], "destroy"),
    "focused-then-its-successors": (10, [9, 8, 7, 2], "unmap+destroy"),
    "focused-then-its-successors-withdrawn": (10, [9, 8, 7, 2], "withdraw"),
    "all-but-the-first-withdrawn": (8, [1, 2, 3, 4, 5, 6, 7], "withdraw"),
    "unfocused-only": (8, [0, 2, 4, 6], "unmap+destroy"),
    "unfocused-withdrawn": (8, [6, 4, 2, 0], "withdraw"),
}
# When the releases come: once Ortzen has handled the whole map burst, or
# as soon as every window is framed, while the notifications of the maps
# (each a focus change) still wait in its queue ahead of the releases; and
# each of those with Ortzen stopped while the server carries out the whole
# burst, so that the DestroyNotify events are read with the unmaps, before
# any of them is handled.
WHEN = ["settled", "framed", "settled-stopped", "framed-stopped"]


class BadWindowWatcher(RecordWatcher):
    """Counts the BadWindow errors the server sends to any client: the
    requests made on windows gone."""

    def __init__(self, xserver):
        self.opcodes = []
        self._lock = threading.Lock()
        super().__init__(xserver, errors=(X.BadWindow, X.BadWindow))

    def taken(self, category, data):
        if category != record.FromServer:
            return
        for at in range(0, len(data) - 31, 32):
            if data[at] == 0 and data[at + 1] == X.BadWindow:
                with self._lock:
                    self.opcodes.append(data[at + 10])

    def seen(self):
        """The major opcodes of the failed requests so far."""
        self._flush()
        with self._lock:
            return list(self.opcodes)


@pytest.mark.parametrize("when", WHEN)
@pytest.mark.parametrize("case", CASES, ids=list(CASES))
def test_release_burst_leaves_focus_grabs_stacking_and_packets(session, burst, case, when):
    n, released, how = CASES[case]
    mod = session.module()
    wm = session.start_wm(config="")
    b = burst(n)
    wait_for(lambda: framed(session, b.wins), what="every window framed")
    if when.startswith("settled"):
        wait_for(lambda: settled(session, mod, b.wins[-1]), what="last window focused")
    before = stacking(session)
    frames = {w.id: frame_of(session, w).id for w in b.wins}
    since = len(mod.packets())

    stopped = when.endswith("stopped")
    errors = BadWindowWatcher(session.xserver) if stopped else None
    if stopped:
        wm.signal(signal.SIGSTOP)
    b.release(released, how)
    if stopped:
        b.conn.sync()
        wm.signal(signal.SIGCONT)
    gone = [b.wins[i] for i in released]
    kept = [w for i, w in enumerate(b.wins) if i not in released]
    wait_for(lambda: len(mod.packets(P.WindowDestroyed)) == len(released),
             what="every release announced")

    # The focus goes to the first window after the focused one in the
    # window list (newest focus first) that the burst left; else it stays.
    if n - 1 in released:
        order = list(reversed(range(n)))
        nxt = next(i for i in order[order.index(n - 1) + 1:] if i not in released)
        focus = b.wins[nxt]
        # The hand-over happens at the next event with a time stamp: a
        # property change of a kept window is one.
        kept[0].change_property(b.conn.intern_atom("_TEST_TICK"), Xatom.STRING, 8, b"")
        b.conn.flush()
    else:
        focus = b.wins[-1]
    check_result(session, mod, kept, focus)

    after = mod.packets()[since:]
    destroyed = [p.body[0] for p in after if p.type == P.WindowDestroyed]
    assert destroyed == [w.id for w in gone]
    for w in gone:
        at = next(i for i, p in enumerate(after)
                  if p.type == P.WindowDestroyed and p.body[0] == w.id)
        assert not [p for p in after[at + 1:] if p.type in WINDOW_PACKETS and p.body[0] == w.id]
    # The kept frames keep their order; the released ones are gone, and a
    # withdrawn client is back on the root.
    now = stacking(session)
    assert [f for f in now if f in before] == \
        [f for f in before if f not in {frames[w.id] for w in gone}]
    if how == "withdraw":
        assert all(w.id in now and w.get_attributes().map_state == X.IsUnmapped for w in gone)
    if stopped:
        # Every destruction was read before its unmap was handled: nothing
        # was asked of a window that is gone.
        try:
            assert errors.seen() == []
        finally:
            errors.close()


def wm_state(session, win):
    w = session.conn.create_resource_object("window", win.id)
    atom = session.conn.intern_atom("WM_STATE")
    prop = w.get_full_property(atom, atom)
    return None if prop is None else prop.value[0]


@pytest.mark.parametrize("how", ["withdraw", "reparent", "destroy"])
def test_one_release_by_each_way(session, burst, how):
    """A client that withdraws goes back to the root with WM_STATE Withdrawn
    and its border; one that another client takes into a window of its own
    stays there (with its border back); one destroyed just loses its frame."""
    mod = session.module()
    session.start_wm(config="")
    b = burst(2)
    wait_for(lambda: framed(session, b.wins), what="both windows framed")
    c = b.wins[1]
    c.configure(border_width=3)
    b.conn.sync()
    frame = frame_of(session, c)
    other = session.xserver.connect()
    try:
        holder = other.screen().root.create_window(
            600, 400, 100, 100, 0, other.screen().root_depth, override_redirect=True)
        holder.map()
        other.sync()
        if how == "reparent":
            other.create_resource_object("window", c.id).reparent(holder, 5, 5)
            other.sync()
        else:
            b.release([1], "withdraw" if how == "withdraw" else "destroy")
        mod.wait_packet(P.WindowDestroyed, lambda p: p.body[0] == c.id)
        mod.command("Nop")
        root = session.conn.screen().root
        assert frame.id not in stacking(session)
        if how == "destroy":
            return
        parent = session.conn.create_resource_object("window", c.id).query_tree().parent
        assert parent.id == (holder.id if how == "reparent" else root.id)
        assert c.get_geometry().border_width == 3
        assert wm_state(session, c) == 0
    finally:
        other.close()
