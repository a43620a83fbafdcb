"""`make run`'s script (scripts/run.sh) as a user meets it: on a display
of its own, beside another window manager (nested in Xephyr), and with no
display at all (a headless demo and its screenshot). Its output says where
Ortzen runs and how to stop it, and shows nothing that reads like a failure."""

import os
import signal
import subprocess
import threading

import pytest
from Xlib import X

from conftest import ORTZEN, SOURCE_DIR, TIMEOUT, wait_for

RUN = os.path.join(SOURCE_DIR, "scripts", "run.sh")


class Run:
    """scripts/run.sh in a process group of its own, its output collected."""

    def __init__(self, home, display=None, env=None):
        full = dict(os.environ, HOME=home, TMPDIR=home, **(env or {}))
        full.pop("DISPLAY", None)
        if display:
            full["DISPLAY"] = display
        self.proc = subprocess.Popen([RUN, ORTZEN], stdin=subprocess.DEVNULL,
                                     stdout=subprocess.PIPE, stderr=subprocess.STDOUT,
                                     env=full, cwd=home, start_new_session=True)
        self.text = ""
        self._lock = threading.Lock()
        self._reader = threading.Thread(target=self._read, daemon=True)
        self._reader.start()

    def _read(self):
        for raw in self.proc.stdout:
            with self._lock:
                self.text += raw.decode(errors="replace")

    def output(self):
        with self._lock:
            return self.text

    def stop(self):
        if self.proc.poll() is None:
            os.killpg(self.proc.pid, signal.SIGTERM)
        try:
            self.proc.wait(TIMEOUT)
        except subprocess.TimeoutExpired:
            os.killpg(self.proc.pid, signal.SIGKILL)
            self.proc.wait()
        self._reader.join(TIMEOUT)
        return self.output()


def clean(text):
    for bad in ("Traceback", "BadAccess", "Error", "error:"):
        assert bad not in text, text


@pytest.mark.parametrize("other_wm", [False, True], ids=["own display", "beside evilwm"])
def test_run_on_a_display_says_where_and_how_to_stop(session, other_wm):
    if other_wm:
        session.start_client("evilwm")
        wait_for(lambda: _redirected(session), what="evilwm to manage the display")
    run = Run(session.home, display=session.xserver.display)
    try:
        wait_for(lambda: "Ortzen runs on display" in run.output(), what="the run script")
        text = run.output()
        if other_wm:
            assert "nested Xephyr" in text
        else:
            assert f"Ortzen runs on display {session.xserver.display};" in text
        assert "to stop it" in text
    finally:
        clean(run.stop())


def _redirected(session):
    """Whether some client holds the root's substructure redirection."""
    d = session.xserver.connect()
    failed = []
    d.screen().root.change_attributes(event_mask=X.SubstructureRedirectMask,
                                      onerror=lambda e, *a: failed.append(e))
    d.sync()
    d.close()
    return bool(failed)


def test_run_without_a_display_shows_a_demo_and_its_screenshot(session):
    shot = os.path.join(session.home, "demo.png")
    run = Run(session.home, env={"ORTZ_SCREENSHOT": shot})
    try:
        assert run.proc.wait(TIMEOUT * 3) == 0
    finally:
        text = run.stop()
    clean(text)
    assert "No display: running Ortzen on a headless Xvfb" in text
    assert f"Screenshot of the demo session: {shot}" in text
    with open(shot, "rb") as f:
        assert f.read(8) == b"\x89PNG\r\n\x1a\n"
