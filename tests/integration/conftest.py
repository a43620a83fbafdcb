"""Fixtures for integration tests: a private Xvfb per test, Ortzen started on
it with a configuration written by the test, real clients, and polling
helpers. Nothing here sleeps a fixed time: every wait polls a condition with
a time-out."""

import os
import re
import shutil
import signal
import subprocess
import tempfile
import time

import pytest
from Xlib import X, display as xdisplay, error as xerror

HERE = os.path.dirname(os.path.abspath(__file__))
SOURCE_DIR = os.environ.get("ORTZ_SOURCE_DIR", os.path.abspath(os.path.join(HERE, "..", "..")))
BUILD_DIR = os.environ.get("ORTZ_BUILD_DIR", os.path.join(SOURCE_DIR, "build"))
ORTZEN = os.environ.get("ORTZEN_BIN", os.path.join(BUILD_DIR, "ortzen"))
LSAN_SUPP = os.path.join(SOURCE_DIR, "tests", "lsan.supp")

TIMEOUT = float(os.environ.get("ORTZ_TEST_TIMEOUT", "20"))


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


class XServer:
    """A private Xvfb; -displayfd picks a free display number for us."""

    def __init__(self, screens=1, size="1024x768x24"):
        r, w = os.pipe()
        args = ["Xvfb", "-displayfd", str(w), "-nolisten", "tcp", "-noreset"]
        for i in range(screens):
            args += ["-screen", str(i), size]
        self.proc = subprocess.Popen(args, pass_fds=(w,), stdout=subprocess.DEVNULL,
                                     stderr=subprocess.DEVNULL)
        os.close(w)
        data = b""
        with os.fdopen(r, "rb") as f:
            while not data.endswith(b"\n"):
                chunk = f.read(1)
                if not chunk:
                    raise RuntimeError("Xvfb did not start")
                data += chunk
        self.display = ":" + data.decode().strip()

    def connect(self):
        return xdisplay.Display(self.display)

    def stop(self):
        if self.proc.poll() is None:
            self.proc.terminate()
            try:
                self.proc.wait(10)
            except subprocess.TimeoutExpired:
                self.proc.kill()
                self.proc.wait()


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
        """Ready once the focus sits on Ortzen's 10x10 no-focus window."""

        def focused_on_nofocus():
            if not self.alive():
                raise AssertionError("ortzen exited early:\n" + self.stderr())
            try:
                focus = conn.get_input_focus().focus
                if isinstance(focus, int):
                    return False
                g = focus.get_geometry()
                return (g.x, g.y, g.width, g.height) == (-10, -10, 10, 10)
            except xerror.XError:
                return False

        wait_for(focused_on_nofocus, what="ortzen to take the focus")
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


@pytest.fixture
def home():
    d = tempfile.mkdtemp(prefix="ortz-test-")
    yield d
    shutil.rmtree(d, ignore_errors=True)


@pytest.fixture
def xserver():
    server = XServer()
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

    def start_wm(self, args=(), config="", env=None, ready=True):
        wm = Ortzen(self.xserver, self.home, args=args, config=config, env=env)
        self.wms.append(wm)
        if ready:
            wm.wait_ready(self.conn)
        return wm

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

    def find_client(self, name_or_class, mapped=True):
        """Polls for a window whose WM_NAME or WM_CLASS contains the text,
        anywhere in the tree; returns it."""

        def search():
            stack = [self.conn.screen().root]
            while stack:
                w = stack.pop()
                try:
                    name = w.get_wm_name()
                    cls = w.get_wm_class()
                    if (name and name_or_class in str(name)) or (cls and name_or_class in cls):
                        if not mapped or w.get_attributes().map_state == X.IsViewable:
                            return w
                    stack.extend(w.query_tree().children)
                except xerror.XError:
                    continue
            return None

        return wait_for(search, what=f"client window {name_or_class}")

    def close(self):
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
        assert not problems, "\n".join(problems)


@pytest.fixture
def session(xserver, conn, home):
    s = Session(xserver, conn, home)
    yield s
    s.close()
