"""A managed client's life as modules see it: the announcements of a new
window, name changes, withdrawal and destruction, Recapture, and messages
for the frame that belong to the client."""

import os

import pytest
from Xlib import X, Xatom

from capture_helpers import Client, geometry
from conftest import P, wait_for


def for_window(win):
    return lambda p: p.body and p.body[0] == win.id


def test_new_window_is_announced_in_order(session):
    mod = session.module()
    session.start_wm(config="")
    c = Client(session, name="announce", wm_class=("annres", "AnnClass"))
    frame = session.wait_framed(c.win)
    mod.wait_packet(P.ResourceName, for_window(c.win))
    mine = [p for p in mod.packets() if p.body and p.body[0] == c.win.id]
    kinds = [p.type for p in mine]
    first = kinds.index(P.WindowAdded)
    assert kinds[first:first + 5] == [P.WindowAdded, P.WindowTitle, P.IconTitle,
                                      P.ResourceClass, P.ResourceName]
    texts = [p.text for p in mine[first + 1:first + 5]]
    # Without WM_ICON_NAME the resource name is the icon name.
    assert texts == ["announce", "annres", "AnnClass", "annres"]
    assert mine[first].body[1] == frame.id
    mod.wait_packet(P.WindowMapped, for_window(c.win))


XPM = ('/* XPM */\nstatic char *m[] = {\n"4 4 2 1",\n"o c #ff0000",\n"  c None",\n'
       '"oooo",\n"o  o",\n"o  o",\n"oooo"};\n')
# Each case: the style lines for the client, whether it is iconified before
# the window list is asked for, and the packets a window is announced with,
# at capture and in the window list (after its configuration packet).
ANNOUNCE_CASES = {
    "plain": ("", False,
              [P.WindowTitle, P.IconTitle, P.ResourceClass, P.ResourceName],
              [P.WindowTitle, P.IconTitle, P.ResourceClass, P.ResourceName]),
    "icon file and mini icon": (
        "Style annres Icon own.xpm, MiniIcon mini.xpm\n", False,
        [P.WindowTitle, P.IconTitle, P.IconFile, P.ResourceClass, P.ResourceName, P.MiniIcon],
        [P.WindowTitle, P.IconTitle, P.IconFile, P.ResourceClass, P.ResourceName, P.MiniIcon]),
    "iconified": (
        "Style annres Icon own.xpm, MiniIcon mini.xpm\n", True,
        [P.WindowTitle, P.IconTitle, P.IconFile, P.ResourceClass, P.ResourceName, P.MiniIcon],
        [P.WindowTitle, P.IconTitle, P.IconFile, P.ResourceClass, P.ResourceName,
         P.WindowIconified, P.MiniIcon]),
}


@pytest.mark.parametrize("case", ANNOUNCE_CASES)
def test_capture_and_window_list_announce_a_window_alike(session, case):
    style, iconify, at_capture, in_list = ANNOUNCE_CASES[case]
    pix = os.path.join(session.home, "pix")
    os.makedirs(pix)
    for name in ("own.xpm", "mini.xpm"):
        with open(os.path.join(pix, name), "w") as f:
            f.write(XPM)
    mod = session.module()
    session.start_wm(config=f"PixmapPath {pix}\nIconPath {pix}\n{style}")
    c = Client(session, name="announce", wm_class=("annres", "AnnClass"))
    session.wait_framed(c.win)
    mod.wait_packet(P.WindowMapped, for_window(c.win))
    if iconify:
        mod.command("Iconify", window=c.win.id)
        mod.wait_packet(P.WindowIconified, for_window(c.win))

    # The capture's packets follow each other with nothing in between.
    got = mod.packets()
    first = next(i for i, p in enumerate(got)
                 if p.type == P.WindowAdded and for_window(c.win)(p))
    captured = got[first:first + 1 + len(at_capture)]
    assert [p.type for p in captured] == [P.WindowAdded] + at_capture

    # The list: desk, page and focus, the one window, focus, the end.
    listed = mod.command("Send_WindowList")
    start = max(i for i, p in enumerate(listed) if p.type == P.DeskChanged)
    listed = listed[start + 3:]
    assert [p.type for p in listed] == ([P.WindowConfigured] + in_list +
                                        [P.FocusChanged, P.WindowListEnd])
    assert all(p.body[0] == c.win.id for p in listed[:-2])
    # The same names, icon file and mini icon both times.
    texts = [p.text for p in captured if p.text is not None]
    assert texts == ["announce", "annres", *(["own.xpm"] if style else []), "AnnClass", "annres"]
    assert [p.text for p in listed if p.text is not None] == texts
    assert [p.body for p in listed if p.type == P.MiniIcon] == \
        [p.body for p in captured if p.type == P.MiniIcon]


def test_untitled_window_is_announced_as_untitled(session):
    mod = session.module()
    session.start_wm(config="")
    c = Client(session, name=None, wm_class=None)
    session.wait_framed(c.win)
    p = mod.wait_packet(P.WindowTitle, for_window(c.win))
    assert p.text == "Untitled"


def test_name_changes_reach_the_modules_and_a_deleted_name_keeps_the_title(session):
    mod = session.module()
    session.start_wm(config="")
    c = Client(session, name="first")
    session.wait_framed(c.win)
    mod.wait_packet(P.WindowTitle, lambda p: for_window(c.win)(p) and p.text == "first")
    c.win.set_wm_name("second")
    c.d.flush()
    mod.wait_packet(P.WindowTitle, lambda p: for_window(c.win)(p) and p.text == "second")

    since = len(mod.packets())
    c.win.delete_property(Xatom.WM_NAME)
    c.win.set_wm_icon_name("marker")  # a later change to know the deletion was seen
    c.d.flush()
    mod.wait_packet(P.IconTitle, lambda p: for_window(c.win)(p) and p.text == "marker",
                    since=since)
    assert [p for p in mod.packets(P.WindowTitle)[0:] if for_window(c.win)(p)
            and mod.packets().index(p) >= since] == []

    c.win.set_wm_name("")
    c.d.flush()
    mod.wait_packet(P.WindowTitle, lambda p: for_window(c.win)(p) and p.text == "Untitled",
                    since=since)


def test_withdrawal_and_destruction_are_announced(session):
    mod = session.module()
    session.start_wm(config="")
    a = Client(session, name="withdraws")
    b = Client(session, name="dies")
    session.wait_framed(a.win)
    session.wait_framed(b.win)
    a.win.unmap()
    b.win.destroy()
    a.d.flush()
    b.d.flush()
    mod.wait_packet(P.WindowDestroyed, for_window(a.win))
    mod.wait_packet(P.WindowDestroyed, for_window(b.win))


def test_configure_request_is_announced(session):
    mod = session.module()
    session.start_wm(config="")
    c = Client(session)
    frame = session.wait_framed(c.win)
    c.win.configure(x=300, width=250)
    c.d.flush()
    p = mod.wait_packet(P.WindowConfigured,
                        lambda p: for_window(c.win)(p) and p.signed[3] == 300)
    assert p.body[1] == frame.id
    assert geometry(frame)[0] == 300


def test_recapture_frames_every_window_anew_in_place(session):
    mod = session.module()
    session.start_wm(config="")
    clients = [Client(session, x=40 + 100 * i, y=30 + 50 * i, name=f"r{i}") for i in range(3)]
    old = [session.wait_framed(c.win) for c in clients]
    where = [geometry(f) for f in old]
    mod.command("Recapture")
    new = [session.wait_framed(c.win) for c in clients]
    assert {f.id for f in new}.isdisjoint({f.id for f in old})
    assert [geometry(f) for f in new] == where
    top = {w.id for w in session.top_level_windows()}
    assert top.isdisjoint({f.id for f in old})


def test_client_message_to_the_frame_is_forwarded_to_the_client(session):
    session.start_wm(config="")
    c = Client(session)
    frame = session.wait_framed(c.win)
    from Xlib.protocol import event
    atom = session.conn.intern_atom("ORTZ_TEST_PING")
    ev = event.ClientMessage(window=frame, client_type=atom, data=(32, [7, 8, 9, 0, 0]))
    frame.send_event(ev, event_mask=X.SubstructureRedirectMask)
    session.sync()

    def got_ping():
        while c.d.pending_events():
            e = c.d.next_event()
            if e.type == X.ClientMessage and e.client_type == atom:
                return e
        return None

    e = wait_for(got_ping, what="forwarded client message")
    assert e.window.id == c.win.id
    assert list(e.data[1][:3]) == [7, 8, 9]
