"""Small python-xlib clients for capture tests: a window with exactly the
hints a test wants, on a connection of its own (so Ortzen sees a separate
client), and the frame layout the window manager must produce."""

from Xlib import X, Xatom, Xutil, display as xdisplay


def program_placed(win):
    """Gives a window the program-position hint (PPosition): a window with no
    position hint is placed by the user, and no user is there in a test."""
    win.set_wm_normal_hints(flags=Xutil.PPosition)


class Client:
    """One client connection with one top-level window. The window's size
    hints carry `position` (PPosition by default; 0 for none) beside the
    flags of `hints`."""

    def __init__(self, session, x=100, y=80, width=200, height=120, border=0,
                 name="probe", wm_class=("probe", "Probe"), override=False, props=None,
                 map=True, hints=None, position=Xutil.PPosition):
        self.d = xdisplay.Display(session.xserver.display)
        root = self.d.screen().root
        self.win = root.create_window(x, y, width, height, border, X.CopyFromParent,
                                      X.InputOutput, X.CopyFromParent,
                                      override_redirect=override,
                                      event_mask=X.StructureNotifyMask | X.PropertyChangeMask)
        if name is not None:
            self.win.set_wm_name(name)
        if wm_class is not None:
            self.win.set_wm_class(*wm_class)
        if hints or position:
            hints = dict(hints or {})
            hints["flags"] = hints.get("flags", 0) | position
            self.win.set_wm_normal_hints(**hints)
        for prop, (ptype, fmt, data) in (props or {}).items():
            self.set_prop(prop, ptype, fmt, data)
        if map:
            self.win.map()
        self.d.flush()
        session.clients.append(self)

    def atom(self, name):
        return self.d.intern_atom(name)

    def set_prop(self, prop, ptype, fmt, data):
        p = self.atom(prop) if isinstance(prop, str) else prop
        t = self.atom(ptype) if isinstance(ptype, str) else ptype
        if fmt == 32:
            data = [v & 0xffffffff for v in data]
        # Big values go in pieces: a request is at most 256 KiB here.
        chunk = 1 << 16
        self.win.change_property(p, t, fmt, data[:chunk])
        for i in range(chunk, len(data), chunk):
            self.win.change_property(p, t, fmt, data[i:i + chunk], mode=X.PropModeAppend)
        self.d.flush()

    # Session.close() treats clients like processes.
    def poll(self):
        return None

    def kill(self):
        try:
            self.d.close()
        except Exception:
            pass

    def wait(self):
        return 0


def geometry(w):
    g = w.get_geometry()
    return (g.x, g.y, g.width, g.height)


def x_size(v):
    """Ortzen asks for at least 1 pixel where the layout computes less."""
    return max(1, v)


def expected_layout(fw, fh, hl, fb, th, title_font_height, title, handles, cw, ch):
    """The sub-window rectangles of a frame of size fw x fh, in stacking
    order from the bottom (corners, title, sides, client parent);
    title_font_height is the screen-wide title height."""
    out = []
    if handles:
        cs = title_font_height + fb + hl
        if fw < 2 * cs:
            cs = fw // 3
        if fh < 2 * cs:
            cs = fh // 3
        xw = fw - 2 * cs + fb
        xw = 2 if xw <= 1 else xw
        yh = fh - 2 * cs
        yh = 2 if yh <= 1 else yh
        corners = [(0, 0, cs, cs), (fw - cs + fb, 0, cs, cs), (0, fh - cs, cs, cs),
                   (fw - cs + fb, fh - cs, cs, cs)]
        sides = [(cs, 0, xw, hl), (fw - hl + fb, cs, hl, yh), (cs, fh - hl + fb, xw, hl + fb),
                 (0, cs, hl, yh)]
        out += [("corner", (c[0], c[1], x_size(c[2]), x_size(c[3]))) for c in corners]
    if title:
        tx = -10 if hl >= fw - hl else hl
        out.append(("title", (tx, hl, x_size(fw - 2 * hl + fb), x_size(th))))
    if handles:
        out += [("side", (s[0], s[1], x_size(s[2]), x_size(s[3]))) for s in sides]
    out.append(("client_parent", (hl - fb, hl + th - fb, cw, ch)))
    return out
