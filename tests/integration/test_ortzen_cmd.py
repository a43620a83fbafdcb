"""ortzen-cmd from a shell: command lines run in the Ortzen of $DISPLAY
through the OrtzenCmd module, their errors printed, the window list, and a
clear failure when no Ortzen serves the display."""

import os
import re
import signal
import stat
import subprocess

import pytest
from Xlib import Xatom

from conftest import BUILD_DIR, MODULE_PATH, P, not_a_command, wait_for

CMD = os.path.join(BUILD_DIR, "ortzen-cmd")
SERVER = os.path.join(BUILD_DIR, "OrtzenCmd")


def shell(session, script, stdin=None, env=None):
    """Runs script with sh, in the environment a user of that Ortzen has."""
    full = {k: v for k, v in os.environ.items() if k != "XDG_RUNTIME_DIR"}
    full.update(DISPLAY=session.xserver.display, TMPDIR=session.home,
                PATH=BUILD_DIR + os.pathsep + full.get("PATH", ""))
    full.update(env or {})
    return subprocess.run(["sh", "-c", script], env=full, input=stdin, capture_output=True,
                          text=True, timeout=30)


def published_path(session):
    """The socket path the server names on the root window, or None."""
    conn = session.conn
    atom = conn.intern_atom("_ORTZEN_CMD_SOCKET", only_if_exists=True)
    prop = atom and conn.screen().root.get_full_property(atom, Xatom.STRING)
    return prop.value.decode() if prop else None


def socket_name(session):
    return "display-" + session.xserver.display.lstrip(":")


def start_with_server(session, config="", env=None):
    """Starts Ortzen with the command server; returns (wm, socket path)."""
    wm = session.start_wm(config=config + f"Module {SERVER}\n", env=env)

    def listening():
        path = published_path(session)
        return path if path and os.path.exists(path) else None

    return wm, wait_for(listening, what="the command socket")


def test_no_ortzen_on_the_display(session):
    r = shell(session, "ortzen-cmd Beep")
    assert r.returncode == 2
    assert f"no Ortzen is running on display {session.xserver.display}" in r.stderr
    # A display that has Ortzen but not the server says the same.
    session.start_wm(config="")
    r = shell(session, "ortzen-cmd Beep")
    assert r.returncode == 2 and "no Ortzen is running" in r.stderr


def test_commands_from_a_shell(session):
    wm, path = start_with_server(session)
    assert os.path.basename(path) == socket_name(session)
    st = os.lstat(os.path.dirname(path))
    assert stat.S_ISDIR(st.st_mode) and stat.S_IMODE(st.st_mode) == 0o700
    assert st.st_uid == os.getuid()

    r = shell(session, "ortzen-cmd Beep && echo fine")
    assert (r.returncode, r.stdout, r.stderr) == (0, "fine\n", "")

    # Words are joined into one command line; errors go to stderr, status 1.
    r = shell(session, "ortzen-cmd NoSuch Command here")
    assert r.returncode == 1
    assert r.stderr == f"[ORTZEN][executeModule]: <<ERROR>>  No such module {MODULE_PATH}NoSuch\n"
    wm.expect_diag("ERROR", "executeModule", not_a_command("NoSuch"))

    # Text a command sends to the server module is printed.
    r = shell(session, "ortzen-cmd SendToModule '*OrtzenCmd' hello there")
    assert (r.returncode, r.stdout) == (0, "hello there\n")

    # Without arguments the lines of stdin run in order.
    r = shell(session, "ortzen-cmd", stdin="Beep\nSendToModule *OrtzenCmd one\n\n"
                                           "SendToModule *OrtzenCmd two\nBadOne\n")
    assert r.stdout == "one\ntwo\n"
    assert r.stderr.endswith("module " + MODULE_PATH + "BadOne\n") and r.returncode == 1

    # Commands that would only act on the server are refused.
    r = shell(session, "ortzen-cmd set_mask 0; ortzen-cmd KillMe; ortzen-cmd Beep && echo alive")
    assert r.stderr.count("would only act on the command server") == 2
    assert r.stdout == "alive\n"


def test_window_list(session):
    start_with_server(session)
    r = shell(session, "ortzen-cmd --windows")
    assert (r.returncode, r.stdout, r.stderr) == (0, "", "")
    session.start_client("xlogo", "-name", "first", "-title", "First Logo", "-geometry", "+20+20")
    session.start_client("xlogo", "-name", "second", "-geometry", "+200+20")

    def listed():
        r = shell(session, "ortzen-cmd --windows")
        lines = r.stdout.splitlines()
        return lines if len(lines) == 2 else None

    lines = wait_for(listed, what="two windows in the list")
    rows = {f[4]: f for f in (line.split("\t") for line in lines)}
    first = session.find_client("first")
    assert rows["first"][0] == "0x%08x" % first.id
    assert rows["first"][2:] == ["0", "XLogo", "first", "First Logo"]
    assert re.fullmatch(r"\d+x\d+[+-]\d+[+-]\d+", rows["second"][1])


def test_server_goes_with_ortzen(session):
    wm, path = start_with_server(session)
    wm.stop()
    # Its directory and the name of its socket go too.
    wait_for(lambda: not os.path.exists(os.path.dirname(path)), what="the directory to go")
    wait_for(lambda: published_path(session) is None, what="the property to go")
    r = shell(session, "ortzen-cmd Beep")
    assert r.returncode == 2 and "no Ortzen is running" in r.stderr


STRANGER = """
import socket, sys
s = socket.socket(socket.AF_UNIX, socket.SOCK_STREAM)
s.connect(sys.argv[1])
s.settimeout(20)
try:
    s.sendall(b"run\\nBeep\\n")
    s.shutdown(socket.SHUT_WR)
    print(repr(s.recv(4096)))
except (BrokenPipeError, ConnectionResetError):  # closed before reading the request
    print(repr(b""))
"""


@pytest.mark.skipif(os.getuid() != 0, reason="needs root to connect as another user")
def test_another_user_is_not_served(session):
    _, path = start_with_server(session)
    os.chmod(session.home, 0o711)
    os.chmod(os.path.dirname(path), 0o711)
    os.chmod(path, 0o777)
    r = subprocess.run(["/usr/bin/python3", "-c", STRANGER, path], user=65534,
                       capture_output=True, text=True, timeout=30)
    assert r.stdout == "b''\n", r.stderr
    # ortzen-cmd itself will not use a directory others can reach.
    r = shell(session, "ortzen-cmd Beep")
    assert r.returncode == 2 and "not a private directory" in r.stderr
    os.chmod(os.path.dirname(path), 0o700)
    assert shell(session, "ortzen-cmd Beep").returncode == 0


def test_server_comes_back_after_a_restart(session):
    wm, _ = start_with_server(session)
    assert shell(session, "ortzen-cmd Beep").returncode == 0
    wm.signal(signal.SIGUSR1)
    # The old server leaves with the old channel; the new Ortzen starts a
    # new one on the same socket.
    wait_for(lambda: shell(session, "ortzen-cmd Beep").returncode == 0,
             what="ortzen-cmd to work after the restart")
    r = shell(session, "ortzen-cmd NoSuchAfterRestart")
    assert r.returncode == 1 and "NoSuchAfterRestart" in r.stderr


def test_commands_for_a_window(session):
    watcher = session.module()
    start_with_server(session)
    session.start_client("xlogo", "-name", "aimed", "-geometry", "+20+20")
    client = session.find_client("aimed")
    wait_for(lambda: "aimed" in shell(session, "ortzen-cmd --windows").stdout,
             what="xlogo to be managed")
    r = shell(session, f"ortzen-cmd -w {client.id:#x} Lower")
    assert (r.returncode, r.stderr) == (0, "")
    watcher.wait_packet(P.WindowLowered, lambda p: p.body[0] == client.id)
    r = shell(session, "ortzen-cmd -w nonsense Lower")
    assert r.returncode == 64 and "not a window id" in r.stderr


@pytest.mark.parametrize("command", ["Quit", "QuitScreen", "Restart"])
def test_command_that_ends_ortzen_succeeds(session, command):
    wm, _ = start_with_server(session)
    r = shell(session, f"ortzen-cmd {command}")
    assert (r.returncode, r.stdout, r.stderr) == (0, "", "")
    if command == "Restart":
        # The same process, executed again, serves commands again.
        wait_for(lambda: shell(session, "ortzen-cmd Beep").returncode == 0,
                 what="the restarted server")
        assert wm.alive()
    else:
        assert wm.wait_exit() == 0


def plant(session, kind):
    """Something another user could have put at the name the command
    server once used in the temporary directory."""
    name = os.path.join(session.home, f"ortzen-cmd-{os.getuid()}")
    if kind == "open directory":
        os.mkdir(name)
        os.chmod(name, 0o777)
    elif kind == "symlink":
        target = os.path.join(session.home, "elsewhere")
        os.mkdir(target, 0o700)
        os.symlink(target, name)
    else:  # a stranger's own directory
        os.mkdir(name, 0o700)
        os.chown(name, 65534, 65534)
    return name


@pytest.mark.parametrize("kind", [
    "open directory", "symlink",
    pytest.param("stranger's directory", marks=pytest.mark.skipif(
        os.getuid() != 0, reason="needs root to make another user's directory")),
])
def test_a_planted_directory_stops_nothing(session, kind):
    planted = plant(session, kind)
    before = sorted(os.listdir(planted))
    _, path = start_with_server(session)
    assert not path.startswith(planted + "/")
    r = shell(session, "ortzen-cmd Beep && echo fine")
    assert (r.returncode, r.stdout, r.stderr) == (0, "fine\n", "")
    assert sorted(os.listdir(planted)) == before


def test_the_runtime_directory_is_used(session):
    run = os.path.join(session.home, "run")
    os.mkdir(run, 0o700)
    _, path = start_with_server(session, env={"XDG_RUNTIME_DIR": run})
    assert path == os.path.join(run, f"ortzen-cmd-{os.getuid()}", socket_name(session))
    r = shell(session, "ortzen-cmd Beep && echo fine", env={"XDG_RUNTIME_DIR": run})
    assert (r.returncode, r.stdout) == (0, "fine\n")
    # A shell without it finds the socket through the display.
    r = shell(session, "ortzen-cmd Beep && echo fine")
    assert (r.returncode, r.stdout) == (0, "fine\n")
