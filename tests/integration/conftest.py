"""Fixtures for integration tests: a private Xvfb per test, Ortzen started on
it with a configuration written by the test, real clients, and polling
helpers. Nothing here sleeps a fixed time: every wait polls a condition with
a time-out."""

import json
import os
import platform
import re
import select
import shutil
import signal
import socket
import struct
import subprocess
import sys
import tempfile
import threading
import time

import pytest
from Xlib import X, Xatom, display as xdisplay, error as xerror
from Xlib.ext import xtest

HERE = os.path.dirname(os.path.abspath(__file__))
SOURCE_DIR = os.environ.get("ORTZ_SOURCE_DIR", os.path.abspath(os.path.join(HERE, "..", "..")))
BUILD_DIR = os.environ.get("ORTZ_BUILD_DIR", os.path.join(SOURCE_DIR, "build"))
ORTZEN = os.environ.get("ORTZEN_BIN", os.path.join(BUILD_DIR, "ortzen"))
LSAN_SUPP = os.path.join(SOURCE_DIR, "tests", "lsan.supp")
PROBE = os.path.join(HERE, "probe_module.py")

# The scripts' Xvfb start-up, here with the tests' own font path.
sys.path.insert(0, os.path.join(SOURCE_DIR, "scripts"))
import xvfb_helper  # noqa: E402

TIMEOUT = float(os.environ.get("ORTZ_TEST_TIMEOUT", "20"))

# A shell starts background jobs with SIGINT and SIGQUIT ignored, and Ortzen
# keeps a termination signal it inherits ignored. Give the Ortzens under test
# the dispositions of an interactive start wherever the suite was run from.
if signal.getsignal(signal.SIGINT) == signal.SIG_IGN:
    signal.signal(signal.SIGINT, signal.default_int_handler)
for _sig in (signal.SIGHUP, signal.SIGQUIT):
    if signal.getsignal(_sig) == signal.SIG_IGN:
        signal.signal(_sig, signal.SIG_DFL)


def _cached_dir(name, default):
    """A directory the build compiled into the Ortzen under test: what a
    binary that is not installed uses."""
    for d in (os.path.dirname(ORTZEN), BUILD_DIR):
        try:
            with open(os.path.join(d, "CMakeCache.txt")) as f:
                for line in f:
                    if line.startswith(name + ":"):
                        return line.split("=", 1)[1].strip()
        except OSError:
            continue
    return default


DATADIR = _cached_dir("ORTZ_DEFAULT_DATADIR", "/usr/local/share/ortzen")
MODULE_PATH = _cached_dir("ORTZ_DEFAULT_MODULEDIR", "/usr/local/libexec/ortzen")


def not_a_command(word):
    """Regex of the error (from "executeModule") for a line whose first word
    is no command, complex function or module program. Tests write such
    words as markers to see which lines ran."""
    return r"No such module " + re.escape(MODULE_PATH) + re.escape(word) + r"\n"


def wait_for(condition, timeout=TIMEOUT, interval=0.01, what="condition"):
    """Polls condition() until it returns a true value, which is returned."""
    deadline = time.monotonic() + timeout
    while True:
        value = condition()
        if value:
            return value
        if time.monotonic() > deadline:
            raise AssertionError(f"timed out waiting for {what}")
        time.sleep(interval)
        interval = min(interval * 1.5, 0.1)


def read_when_written(path):
    """The text of a file some command writes, once it ends in a newline."""
    def content():
        if os.path.exists(path):
            with open(path) as f:
                text = f.read()
            return text if text.endswith("\n") else None
        return None
    return wait_for(content, what=f"{path} written")


def wait_event(conn, predicate, timeout=TIMEOUT, what="event"):
    """Reads conn's events until one satisfies predicate(event), which is
    returned. It sends no request while it waits: the server holds back a
    request that is waiting when another client grabs the server, even an
    impervious client's, until that grab ends."""
    deadline = time.monotonic() + timeout
    while True:
        while conn.pending_events():
            event = conn.next_event()
            if predicate(event):
                return event
        remaining = deadline - time.monotonic()
        if remaining <= 0:
            raise AssertionError(f"timed out waiting for {what}")
        select.select([conn], [], [], remaining)


# The test servers' fonts: the bitmap fonts scripts/install-deps.sh installs,
# in the order Xvfb would take them, and nothing else. Fonts other software
# puts in the server's default path (Type 1 fonts, say) would change which
# font an XLFD pattern names, and so title heights and text widths.
X11_FONTS = "/usr/share/fonts/X11"
FONT_PATH = ",".join([f"{X11_FONTS}/misc", f"{X11_FONTS}/100dpi/:unscaled",
                      f"{X11_FONTS}/75dpi/:unscaled", f"{X11_FONTS}/100dpi",
                      f"{X11_FONTS}/75dpi", "built-ins"])


# pselect6 on x86_64 and aarch64; select on x86_64.
SLEEP_SYSCALLS = {"x86_64": {"270", "23"}, "aarch64": {"72"}}


def in_short_sleep(pid):
    """Whether the process waits on no descriptors at all: the short sleeps
    of Ortzen's polling loops, not the event wait (which has descriptors)."""
    words = open(f"/proc/{pid}/syscall").read().split()
    return len(words) > 1 and words[0] in SLEEP_SYSCALLS[platform.machine()] and words[1] == "0x0"


def pointer_held(conn):
    """Whether another client holds the pointer grabbed."""
    root = conn.screen().root
    status = root.grab_pointer(False, 0, X.GrabModeAsync, X.GrabModeAsync, X.NONE, X.NONE,
                               X.CurrentTime)
    if status == X.GrabSuccess:
        conn.ungrab_pointer(X.CurrentTime)
        conn.sync()
    return status == X.AlreadyGrabbed


def hold_until_mapped(conn, button):
    """Presses a button that is never released, then waits for the window
    the modal loop it starts maps (position window, menu) and returns it.
    No request goes out after the press: the loop may hold the server
    grabbed."""
    conn.screen().root.change_attributes(event_mask=X.SubstructureNotifyMask)
    conn.sync()
    xtest.fake_input(conn, X.ButtonPress, button)
    conn.flush()
    return wait_event(conn, lambda e: e.type == X.MapNotify, what="the loop to start").window


class XServer:
    """A private Xvfb with the fonts of FONT_PATH and nothing else."""

    def __init__(self, screens=1, size="1024x768x24", dpi=None):
        args = ["-fp", FONT_PATH]
        if dpi:
            args += ["-dpi", str(dpi)]
        for i in range(screens):
            args += ["-screen", str(i), size]
        self.proc, self.display = xvfb_helper.start_xvfb(*args)

    def connect(self):
        return xdisplay.Display(self.display)

    def stop(self):
        xvfb_helper.stop(self.proc)


class Ortzen:
    """One Ortzen process with its own HOME, configuration and stderr log."""

    def __init__(self, xserver, home, args=(), config=None, env=None):
        self.xserver = xserver
        self.home = home
        if config is not None:
            with open(os.path.join(home, ".ortzOS2rc"), "w") as f:
                f.write(config)
        self.log_path = os.path.join(home, "ortzen.stderr")
        self.log = open(self.log_path, "wb")
        full_env = dict(os.environ)
        full_env.update({
            "DISPLAY": xserver.display,
            "HOME": home,
            "ASAN_OPTIONS": "detect_leaks=1:abort_on_error=0:exitcode=23",
            "LSAN_OPTIONS": f"suppressions={LSAN_SUPP}:print_suppressions=0",
            "UBSAN_OPTIONS": "print_stacktrace=1:halt_on_error=1:exitcode=24",
        })
        full_env.pop("XDG_RUNTIME_DIR", None)
        full_env["TMPDIR"] = home
        if env:
            full_env.update(env)
        self.proc = subprocess.Popen([ORTZEN, *args], stdin=subprocess.DEVNULL,
                                     stdout=self.log, stderr=subprocess.STDOUT, env=full_env,
                                     cwd=home)

    @property
    def pid(self):
        return self.proc.pid

    def stderr(self):
        with open(self.log_path, "rb") as f:
            return f.read().decode(errors="replace")

    def alive(self):
        return self.proc.poll() is None

    def wait_ready(self, conn):
        """Ready once Ortzen has made its 10x10 no-focus window: the focus sits
        on it, or, when a click-to-focus window was captured at start-up and
        took the focus from it, it is among the root's children and the
        supporting-manager window is this Ortzen's."""
        root = conn.screen().root
        check_atom = conn.intern_atom("_NET_SUPPORTING_WM_CHECK")
        pid_atom = conn.intern_atom("_NET_WM_PID")

        def is_nofocus(win):
            g = win.get_geometry()
            return (g.x, g.y, g.width, g.height) == (-10, -10, 10, 10)

        def ours():
            check = root.get_full_property(check_atom, Xatom.WINDOW)
            if not check or not check.value:
                return False
            pid = conn.create_resource_object("window", check.value[0]).get_full_property(
                pid_atom, Xatom.CARDINAL)
            return bool(pid) and list(pid.value) == [self.pid]

        def focused_on_nofocus():
            if not self.alive():
                raise AssertionError("ortzen exited early:\n" + self.stderr())
            try:
                focus = conn.get_input_focus().focus
                if not isinstance(focus, int) and is_nofocus(focus):
                    return True
                return ours() and any(is_nofocus(w) for w in root.query_tree().children)
            except xerror.XError:
                return False

        try:
            wait_for(focused_on_nofocus, what="ortzen to take the focus")
        except AssertionError as e:
            focus = conn.get_input_focus().focus
            where = focus if isinstance(focus, int) else hex(focus.id)
            raise AssertionError(f"{e}; the focus is on {where}; ortzen said:\n"
                                 + self.stderr()) from None
        return self

    def wait_exit(self, timeout=TIMEOUT):
        try:
            return self.proc.wait(timeout)
        except subprocess.TimeoutExpired:
            raise AssertionError("ortzen did not exit:\n" + self.stderr())

    def signal(self, sig):
        self.proc.send_signal(sig)

    def stop(self):
        """SIGTERM; returns the exit status."""
        if self.alive():
            self.proc.send_signal(signal.SIGTERM)
        status = self.wait_exit()
        self.log.close()
        return status

    def expect_diag(self, level, routine, pattern, timeout=TIMEOUT):
        """Waits for a diagnostic of the given level (None, 'WARNING',
        'ERROR', 'DEBUG') from routine whose message matches pattern."""
        prefix = f"<<{level}>> " if level else ""
        rx = re.compile(r"Ortzen: in function " + re.escape(routine) + ": " +
                        re.escape(prefix) + pattern)
        return wait_for(lambda: rx.search(self.stderr()), timeout=timeout,
                        what=f"diagnostic {routine}: {pattern}")

    def internal_errors(self):
        return [l for l in self.stderr().splitlines()
                if "*** internal error ***" in l or "Request " in l and "Error " in l
                or "runtime error:" in l or "AddressSanitizer" in l]


# ---------------------------------------------------------------- the bell


class RecordWatcher:
    """Watches what the server records of every client (the RECORD
    extension) for the ranges given, on a thread of its own; a subclass
    takes each recorded block in `taken(category, data)`."""

    def __init__(self, xserver, **ranges):
        from Xlib.ext import record
        self._record = record
        self.ctl = xserver.connect()
        self.data = xserver.connect()
        wanted = {"core_requests": (0, 0), "core_replies": (0, 0),
                  "ext_requests": (0, 0, 0, 0), "ext_replies": (0, 0, 0, 0),
                  "delivered_events": (0, 0), "device_events": (0, 0), "errors": (0, 0),
                  "client_started": False, "client_died": False}
        wanted.update(ranges)
        self.ctx = self.ctl.record_create_context(0, [record.AllClients], [wanted])
        self.ctl.sync()
        self._started = threading.Event()
        self._thread = threading.Thread(target=self._run, daemon=True)
        self._thread.start()
        # What clients sent before recording began is not seen: wait for it.
        assert self._started.wait(TIMEOUT), "recording did not start"

    def _run(self):
        self.data.record_enable_context(self.ctx, self._got)

    def _got(self, reply):
        if reply.category == self._record.StartOfData:
            self._started.set()
        else:
            self.taken(reply.category, bytes(reply.data))

    def taken(self, category, data):
        raise NotImplementedError

    def _flush(self):
        """The server passes recorded data on only when it next writes to
        some client; a round trip makes it write, and what it recorded
        before the reply comes on the data connection ahead of the reply."""
        self.ctl.sync()

    def close(self):
        try:
            self.ctl.record_disable_context(self.ctx)
            self.ctl.sync()
            self._thread.join(TIMEOUT)
            self.ctl.record_free_context(self.ctx)
            self.ctl.sync()
        finally:
            for d in (self.ctl, self.data):
                try:
                    d.close()
                except Exception:
                    pass


class BellWatcher(RecordWatcher):
    """Counts the Bell requests clients send to the server, with their
    volume percentages. Ortzen rings the bell where it refuses a command."""

    X_Bell = 104

    def __init__(self, xserver):
        self.volumes = []
        self._cond = threading.Condition()
        super().__init__(xserver, core_requests=(self.X_Bell, self.X_Bell))

    def taken(self, category, data):
        if category != self._record.FromClient:
            return
        while len(data) >= 4:
            opcode, percent, length = struct.unpack("=BbH", data[:4])
            if opcode == self.X_Bell:
                with self._cond:
                    self.volumes.append(percent)
                    self._cond.notify_all()
            data = data[max(4, 4 * length):]

    def count(self):
        """The bells rung so far (those the server received before now)."""
        self._flush()
        with self._cond:
            return len(self.volumes)

    def wait_count(self, n, timeout=TIMEOUT):
        """Waits until at least n bells have rung; returns the volumes."""
        deadline = time.monotonic() + timeout
        while True:
            self._flush()
            with self._cond:
                if len(self.volumes) >= n:
                    return list(self.volumes)
                left = deadline - time.monotonic()
                if left <= 0:
                    raise AssertionError(f"timed out waiting for bell {n}; rang {len(self.volumes)}")
                self._cond.wait(min(left, 0.2))


@pytest.fixture
def bells(xserver):
    """A BellWatcher on the test's X server."""
    w = BellWatcher(xserver)
    yield w
    w.close()


# ---------------------------------------------------------------- modules


class P:
    """Packet type bits, as Ortzen sends them."""
    PageChanged = 0x1
    DeskChanged = 0x2
    WindowAdded = 0x4
    WindowRaised = 0x8
    WindowLowered = 0x10
    WindowConfigured = 0x20
    FocusChanged = 0x40
    WindowDestroyed = 0x80
    WindowIconified = 0x100
    WindowDeiconified = 0x200
    WindowTitle = 0x400
    IconTitle = 0x800
    ResourceClass = 0x1000
    ResourceName = 0x2000
    WindowListEnd = 0x4000
    IconMoved = 0x8000
    WindowMapped = 0x10000
    ErrorText = 0x20000
    ConfigLine = 0x40000
    ConfigEnd = 0x80000
    IconFile = 0x100000
    DefaultIcon = 0x200000
    ModuleString = 0x400000
    CommandDone = 0x800000
    MiniIcon = 0x1000000
    EdgePointer = 0x2000000

    TEXT = {WindowTitle, IconTitle, ResourceClass, ResourceName, ErrorText, ConfigLine,
            IconFile, DefaultIcon, ModuleString}

    @classmethod
    def name(cls, bit):
        for k, v in vars(cls).items():
            if v == bit and isinstance(v, int):
                return k
        return hex(bit)


class Packet:
    """One packet: type bit, length in words, time stamp, body words (ints);
    `raw` for the text types (the bytes before the NUL) and `text` (them
    decoded)."""

    def __init__(self, words):
        self.type, self.length, self.time = words[1], words[2], words[3]
        self.body = list(words[4:])
        self.text = self.raw = None
        if self.type in P.TEXT and len(self.body) >= 3:
            raw = struct.pack(f"={len(self.body) - 3}I", *self.body[3:])
            self.raw = raw.split(b"\0", 1)[0]
            self.text = self.raw.decode(errors="replace")

    @property
    def signed(self):
        """The body as signed 32-bit values (coordinates may be negative)."""
        return [w - (1 << 32) if w & 0x80000000 else w for w in self.body]

    def __repr__(self):
        extra = f" {self.text!r}" if self.text is not None else f" {self.body}"
        return f"<{P.name(self.type)} len={self.length}{extra}>"


class ModuleProbe:
    """The test's end of one running probe module (probe_module.py).

    command(text)   sends a command line and waits for its CommandDone, then
                    syncs the test's X connection; returns the packets that
                    came in between.
    send(text, window=0, cont=1)   one message, without waiting.
    send_raw(bytes) bytes written to Ortzen in one piece (for bad input).
    packets(type)   every packet received so far (of that type).
    listed(window, type)   the window list's packet of the type for a client.
    wait_packet(type, pred)        the first packet of the type, received
                    after `since` (an index into packets(), default 0), for
                    which pred(packet) holds.
    pause()/resume() stop and restart reading from Ortzen.
    closed(), wait_closed()        whether Ortzen ended the module.
    argv, pid       what the module was started with; pipe: the socket path
                    it connected to."""

    def __init__(self, session, sock, hello, rest):
        self.session = session
        self.sock = sock
        self.argv = hello["argv"]
        self.pid = hello["pid"]
        self.pipe = hello["pipe"]
        self._buf = bytearray(rest)
        self._packets = []
        self._eof = False
        self._cond = threading.Condition()
        self._reading = threading.Event()
        self._reading.set()
        self._parse()
        self._thread = threading.Thread(target=self._reader, daemon=True)
        self._thread.start()

    def _parse(self):
        while len(self._buf) >= 12:
            start, _type, length = struct.unpack_from("=III", self._buf)
            if start != 0xffffffff or length < 4:
                raise AssertionError(f"bad packet header {start:#x} {length}")
            if len(self._buf) < 4 * length:
                break
            words = struct.unpack_from(f"={length}I", self._buf)
            del self._buf[:4 * length]
            self._packets.append(Packet(words))

    def _reader(self):
        while True:
            self._reading.wait()
            try:
                data = self.sock.recv(65536)
            except OSError:
                data = b""
            with self._cond:
                if not data:
                    self._eof = True
                    self._cond.notify_all()
                    return
                self._buf += data
                self._parse()
                self._cond.notify_all()

    def _wait(self, condition, what, timeout=TIMEOUT):
        deadline = time.monotonic() + timeout
        with self._cond:
            while True:
                value = condition()
                if value:
                    return value
                left = deadline - time.monotonic()
                if left <= 0:
                    raise AssertionError(f"timed out waiting for {what}; got {self._packets[-8:]}")
                self._cond.wait(min(left, 0.2))

    @staticmethod
    def message(text, window=0, cont=1):
        data = text.encode() if isinstance(text, str) else text
        return struct.pack("=Ii", window, len(data)) + data + struct.pack("=I", cont)

    def send_raw(self, data):
        self.sock.sendall(struct.pack("=I", len(data)) + data)

    def send(self, text, window=0, cont=1):
        self.send_raw(self.message(text, window, cont))

    def command(self, text, window=0, timeout=TIMEOUT):
        with self._cond:
            since = len(self._packets)
            done = sum(1 for p in self._packets if p.type == P.CommandDone)
        self.send(text, window)
        self._wait(lambda: sum(1 for p in self._packets if p.type == P.CommandDone) > done,
                   f"CommandDone of {text!r}", timeout)
        self.session.sync()
        with self._cond:
            got = self._packets[since:]
            cut = next(i for i, p in enumerate(got) if p.type == P.CommandDone)
            return got[:cut]

    def listed(self, window_id, type=None):
        """The packet of `type` (WindowConfigured by default) that
        Send_WindowList gives for a client window; None when it is not
        listed. The listing's own packet is the last one: a broadcast sent
        before the command may still arrive ahead of it."""
        type = P.WindowConfigured if type is None else type
        found = [p for p in self.command("Send_WindowList")
                 if p.type == type and p.body[0] == window_id]
        return found[-1] if found else None

    def packets(self, type=None):
        with self._cond:
            return [p for p in self._packets if type is None or p.type == type]

    def wait_packet(self, type, pred=None, since=0, timeout=TIMEOUT):
        def find():
            for p in self._packets[since:]:
                if p.type == type and (pred is None or pred(p)):
                    return p
            return None

        return self._wait(find, f"a {P.name(type)} packet", timeout)

    def pause(self):
        self._reading.clear()

    def resume(self):
        self._reading.set()

    def closed(self):
        with self._cond:
            return self._eof

    def wait_closed(self, timeout=TIMEOUT):
        self.resume()
        self._wait(lambda: self._eof, "Ortzen to end the module", timeout)

    def close(self):
        self.resume()
        try:
            self.sock.shutdown(socket.SHUT_RDWR)
        except OSError:
            pass
        self.sock.close()


class _PendingProbe(ModuleProbe):
    """A ModuleProbe whose program has been asked for but may not have
    connected yet; _attach waits for it."""

    def __init__(self, session, program, speak):
        self.session = session
        self.program = program
        self.speak = speak

    def _attach(self):
        hello, sock, rest = self.session.relay.claim(self.program)
        ModuleProbe.__init__(self, self.session, sock, hello, rest)
        self.session.probes.append(self)
        if self.speak:
            self.command("Nop")


class ProbeRelay:
    """The socket probe modules connect back to (ORTZ_PROBE_RELAY)."""

    def __init__(self, path):
        self.path = path
        self.listener = socket.socket(socket.AF_UNIX, socket.SOCK_STREAM)
        self.listener.bind(path)
        self.listener.listen(64)
        self.arrived = []  # (hello, sock, rest) not yet claimed
        self.cond = threading.Condition()
        threading.Thread(target=self._accept, daemon=True).start()

    def _accept(self):
        while True:
            try:
                sock, _ = self.listener.accept()
            except OSError:
                return
            threading.Thread(target=self._hello, args=(sock,), daemon=True).start()

    def _hello(self, sock):
        data = b""
        while b"\n" not in data:
            chunk = sock.recv(4096)
            if not chunk:
                sock.close()
                return
            data += chunk
        line, rest = data.split(b"\n", 1)
        with self.cond:
            self.arrived.append((json.loads(line), sock, rest))
            self.cond.notify_all()

    def claim(self, program, timeout=TIMEOUT):
        """The next probe started as `program` (its argv[0])."""
        deadline = time.monotonic() + timeout
        with self.cond:
            while True:
                for i, (hello, sock, rest) in enumerate(self.arrived):
                    if hello["argv"][0] == program:
                        del self.arrived[i]
                        return hello, sock, rest
                left = deadline - time.monotonic()
                if left <= 0:
                    raise AssertionError(f"module {program} did not connect")
                self.cond.wait(min(left, 0.2))

    def close(self):
        self.listener.close()


@pytest.fixture
def home():
    d = tempfile.mkdtemp(prefix="ortz-test-")
    yield d
    shutil.rmtree(d, ignore_errors=True)


@pytest.fixture
def xserver(request):
    # Tests may ask for another resolution through indirect parametrization:
    # @pytest.mark.parametrize("xserver", [{"dpi": 192}], indirect=True)
    server = XServer(**getattr(request, "param", {}))
    yield server
    server.stop()


@pytest.fixture
def conn(xserver):
    c = xserver.connect()
    yield c
    try:
        c.close()
    except Exception:
        pass


class Session:
    """What a test gets: the X server, a test connection, and helpers to
    start Ortzen and clients. Everything is torn down at the end; an Ortzen
    still running must exit 0 on SIGTERM and must not have logged an
    unexpected X error or a sanitizer report."""

    def __init__(self, xserver, conn, home):
        self.xserver = xserver
        self.conn = conn
        self.home = home
        self.wms = []
        self.clients = []
        self.relay = ProbeRelay(os.path.join(home, "probe-relay.sock"))
        self.probes = []
        self._pending = []  # (program, line) for the next start_wm

    def start_wm(self, args=(), config="", env=None, ready=True):
        pending, self._pending = self._pending, []
        if pending and config is not None:
            config = config + ("" if config.endswith("\n") or not config else "\n")
            config += "".join(line + "\n" for _, line in pending)
        full_env = {"ORTZ_PROBE_RELAY": self.relay.path}
        full_env.update(env or {})
        wm = Ortzen(self.xserver, self.home, args=args, config=config, env=full_env)
        self.wms.append(wm)
        if ready:
            wm.wait_ready(self.conn)
        for handle, _ in pending:
            handle._attach()
        return wm

    def probe_program(self, name):
        """The path of a probe module program called `name` (a link to
        probe_module.py in the session's module directory, which a test
        may use as its ModulePath)."""
        d = os.path.join(self.home, "modules")
        os.makedirs(d, exist_ok=True)
        path = os.path.join(d, name)
        if not os.path.exists(path):
            os.symlink(PROBE, path)
        return path

    def module(self, name=None, args=(), speak=True):
        """A probe module, started with "Module <path> args...".

        Before start_wm the Module line is added to the end of the
        configuration; start_wm then waits for the module to connect. With
        Ortzen running it is started through the first earlier probe still
        running (whose mask must still let CommandDone through).
        With speak, the probe first sends "Nop": Ortzen sends a module
        nothing until it has heard from it. Returns a ModuleProbe (its
        methods work once start_wm has returned)."""
        name = name or f"probe{len(self.probes) + len(self._pending) + 1}"
        program = self.probe_program(name)
        line = " ".join(["Module", program, *args])
        handle = _PendingProbe(self, program, speak)
        if not self.wms or not self.wms[-1].alive():
            self._pending.append((handle, line))
            return handle
        starters = [p for p in self.probes if not p.closed()]
        if not starters:
            raise AssertionError("no probe module to start another from: "
                                 "call session.module() before session.start_wm()")
        starters[0].command(line)
        handle._attach()
        return handle

    def attach_module(self, program, speak=False):
        """The ModuleProbe of a probe the test's own configuration started
        (program: the argv[0] it was started under)."""
        handle = _PendingProbe(self, program, speak)
        handle._attach()
        return handle

    def start_client(self, *argv):
        env = dict(os.environ, DISPLAY=self.xserver.display)
        p = subprocess.Popen(list(argv), env=env, stdout=subprocess.DEVNULL,
                             stderr=subprocess.DEVNULL, stdin=subprocess.DEVNULL)
        self.clients.append(p)
        return p

    def sync(self):
        self.conn.sync()

    def top_level_windows(self):
        return self.conn.screen().root.query_tree().children

    def find_window(self, match, mapped=True, what="a window"):
        """Polls for a window anywhere in the tree for which match(window)
        holds (and that is mapped, unless mapped is false); returns it."""

        def search():
            stack = [self.conn.screen().root]
            while stack:
                w = stack.pop()
                try:
                    if match(w) and (not mapped or
                                     w.get_attributes().map_state == X.IsViewable):
                        return w
                    stack.extend(w.query_tree().children)
                except xerror.XError:
                    continue
            return None

        return wait_for(search, what=what)

    def find_client(self, name_or_class, mapped=True):
        """Polls for a window whose WM_NAME or WM_CLASS contains the text."""

        def match(w):
            name, cls = w.get_wm_name(), w.get_wm_class()
            return bool((name and name_or_class in str(name)) or (cls and name_or_class in cls))

        return self.find_window(match, mapped, f"client window {name_or_class}")

    def frame_of(self, window):
        """The top-level ancestor of a window (its frame once managed), or
        the window itself when it sits on the root."""
        root = self.conn.screen().root
        w = window
        while True:
            parent = w.query_tree().parent
            if parent == root or parent.id == root.id:
                return w
            w = parent

    def wait_framed(self, window):
        """Polls until the window has been reparented into a mapped frame;
        returns the frame."""

        def framed():
            try:
                frame = self.frame_of(window)
                if frame.id != window.id and frame.get_attributes().map_state == X.IsViewable:
                    return frame
            except xerror.XError:
                return None
            return None

        return wait_for(framed, what="window to be framed")

    def close(self):
        for probe in self.probes:
            probe.resume()
        for p in self.clients:
            if p.poll() is None:
                p.kill()
                p.wait()
        problems = []
        for wm in self.wms:
            was_running = wm.alive()
            status = wm.stop()
            if wm.internal_errors():
                problems.append("\n".join(wm.internal_errors()))
            if was_running and status != 0:
                problems.append(f"ortzen exited with status {status} on SIGTERM:\n{wm.stderr()}")
        for probe in self.probes:
            probe.close()
        self.relay.close()
        assert not problems, "\n".join(problems)


@pytest.fixture
def session(xserver, conn, home):
    s = Session(xserver, conn, home)
    yield s
    s.close()
