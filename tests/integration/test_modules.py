"""Modules over the real channel: launch and argument vector, the packets
and their lengths, command lines from modules, the mask, ending modules, and
bad or slow modules that must not hurt Ortzen or the other modules."""

import os
import re
import stat
import struct
import subprocess

import pytest

from conftest import MODULE_PATH, P, PROBE, not_a_command, read_when_written, wait_for


def pipe_dir(wm):
    """The module socket directory of a running Ortzen (from its children's
    environment is not reachable; it is the only ortzen-* under TMPDIR)."""
    dirs = [d for d in os.listdir(wm.home) if d.startswith("ortzen-")]
    assert len(dirs) == 1, dirs
    return os.path.join(wm.home, dirs[0])


def managed(mod, res_name):
    """The WindowConfigured packet Send_WindowList gives for the window with
    that resource name, or None."""
    got = mod.command("Send_WindowList")
    # A window captured while the command waited is announced first, with
    # WindowAdded in front of its names: look on to the list's own entry.
    for i, p in enumerate(got):
        if p.type == P.ResourceName and p.text == res_name:
            found = next((c for c in reversed(got[:i]) if c.type == P.WindowConfigured
                          and c.body[0] == p.body[0]), None)
            if found:
                return found
    return None


def test_argument_vector_and_serials(session):
    first = session.module("argv_probe", args=["alpha", '"two words"', "gamma"])
    second = session.module()
    wm = session.start_wm(config="")
    assert first.argv == [first.program, "1", "1", ".ortzOS2rc", "0", "8",
                          "alpha", "two words", "gamma"]
    assert second.argv == [second.program, "2", "2", ".ortzOS2rc", "0", "8"]
    d = pipe_dir(wm)
    assert (first.pipe, second.pipe) == (d + "/00000001.pip", d + "/00000002.pip")
    # Connected sockets leave no name behind; the directory is private.
    assert os.listdir(d) == []
    st = os.stat(d)
    assert stat.S_IMODE(st.st_mode) == 0o700 and st.st_uid == os.getuid()
    wm.stop()
    assert not os.path.exists(d)


def test_at_most_fourteen_arguments(session):
    words = [f"w{i}" for i in range(20)]
    mod = session.module(args=words)
    session.start_wm(config="")
    assert mod.argv[6:] == words[:14]


def test_module_from_the_module_path_and_by_full_path(session):
    probe_dir = os.path.dirname(session.probe_program("Finder"))
    session.probe_program("Exe.exe")
    wm = session.start_wm(config=f"ModulePath /nonexistent:{probe_dir}\n"
                                 "Module Finder\nModule Exe\n"
                                 "Module NoSuchThing\n")
    finder = session.attach_module(os.path.join(probe_dir, "Finder"))
    exe = session.attach_module(os.path.join(probe_dir, "Exe.exe"))
    assert finder.argv[1] == "1" and exe.argv[1] == "2"
    wm.expect_diag("ERROR", "executeModule",
                   re.escape(f"No such module /nonexistent:{probe_dir}NoSuchThing"))
    # A full path is used as it is, without the search or a check.
    full = session.module("elsewhere")
    assert full.argv[0] == full.program
    finder.command("Module /nonexistent/prog")
    wm.expect_diag("ERROR", "executeModule", "cannot start module /nonexistent/prog")
    assert wm.stderr().count("No such module") == 1  # only NoSuchThing


def test_command_runs_and_answers_command_done(session):
    mod = session.module()
    wm = session.start_wm(config="")
    got = mod.command("Beep")
    assert got == []
    # An error while running a module's command reaches every module.
    other = session.module()
    got = mod.command("NoSuchCommandXyz")
    wm.expect_diag("ERROR", "executeModule", not_a_command("NoSuchCommandXyz"))
    errors = [p for p in got if p.type == P.ErrorText]
    assert len(errors) == 1
    assert errors[0].text == ("[ORTZEN][executeModule]: <<ERROR>>  No such module "
                              f"{MODULE_PATH}NoSuchCommandXyz\n")
    assert errors[0].body[:3] == [0, 0, 0]
    other.wait_packet(P.ErrorText, lambda p: "NoSuchCommandXyz" in p.text)


@pytest.mark.parametrize("text,words", [("abc", 8), ("abcd", 9), ("abcdefg", 9), ("abcdefgh", 10)])
def test_text_packet_lengths(session, text, words):
    mod = session.module("Target")
    session.start_wm(config="")
    mod.command(f"SendToModule */Target {text}")
    p = mod.wait_packet(P.ModuleString)
    assert (p.length, p.text, p.body[:3]) == (words, text, [0, 0, 0])
    assert len(p.body) + 4 == words


def test_send_to_module_matches_names(session):
    a = session.module("PagerA")
    b = session.module("PagerB")
    c = session.module("Other")
    session.start_wm(config="")
    a.command("SendToModule */Pager*   keeps  inner  spaces")
    for m in (a, b):
        assert m.wait_packet(P.ModuleString).text == "  keeps  inner  spaces"
    c.command("Nop")
    assert c.packets(P.ModuleString) == []


def test_set_mask(session):
    mod = session.module()
    session.start_wm(config="")
    # The mask applies at once, to the command's own CommandDone too.
    mod.send(f"set_mask {P.PageChanged}")
    mod.send("Send_WindowList")
    mod.wait_packet(P.PageChanged)
    mod.send("set_mask 0")
    mod.send("Send_WindowList")
    mod.send("NoSuchCommandWhileSilent")
    mod.send(f"set_mask {P.CommandDone | P.PageChanged}")
    mod.send("Beep")
    wait_for(lambda: len(mod.packets(P.CommandDone)) == 3, what="two more CommandDone")
    assert [p.type for p in mod.packets()] == [P.CommandDone, P.PageChanged,
                                               P.CommandDone, P.CommandDone]


def test_module_config_lines_and_kill_me(session):
    mod = session.module()
    session.start_wm(config="")
    mod.send("*Pager: Rows 2")
    got = mod.command("Beep")
    assert got == []
    assert [p.type for p in mod.packets()].count(P.CommandDone) == 2  # Nop, Beep
    mod.send("KillMe")
    mod.wait_closed()


def test_module_that_never_writes_gets_nothing(session):
    quiet = session.module(speak=False)
    talker = session.module()
    session.start_wm(config="")
    talker.command("NoSuchCommandAtAll")
    talker.command("Send_WindowList")
    assert quiet.packets() == []
    assert not quiet.closed()


def test_kill_module_by_pattern(session):
    probe_dir = os.path.dirname(session.probe_program("Pager1"))
    session.probe_program("Pager2")
    session.probe_program("Other")
    session.start_wm(config=f"ModulePath {probe_dir}\nModule Pager1\nModule Pager2\nModule Other\n")
    mods = [session.attach_module(os.path.join(probe_dir, n)) for n in ("Pager1", "Pager2", "Other")]
    mods[2].command("KillModule Pag*")
    mods[0].wait_closed()
    mods[1].wait_closed()
    assert not mods[2].closed()
    mods[2].command("Beep")


def test_too_many_modules(session):
    config = "Module /bin/true\n" * 256 + "Module /bin/true\n"
    wm = session.start_wm(config=config)
    wm.expect_diag("ERROR", "executeModule", "Too many Accessories!")
    assert wm.stderr().count("Too many Accessories!") == 1
    d = pipe_dir(wm)
    assert len(os.listdir(d)) == 256
    wm.stop()
    assert not os.path.exists(d)


def test_long_message_is_cut_and_the_stream_stays_in_step(session):
    mod = session.module()
    wm = session.start_wm(config="")
    word = "W" * 300
    mod.command(word)
    wm.expect_diag("ERROR", "HandleModuleInput", re.escape("Module command is too big (300)"))
    wm.expect_diag("ERROR", "executeModule", not_a_command("W" * 255))
    # The 45 bytes beyond the first 255 were skipped, not read as the next message.
    assert mod.command("Beep") == []
    assert "too big" not in wm.stderr().split("(300)", 1)[1]


def test_continue_word_zero_runs_the_command_then_ends_the_module(session):
    mod = session.module()
    other = session.module()
    wm = session.start_wm(config="")
    mod.send("RunBeforeEnd", cont=0)
    mod.wait_closed()
    wm.expect_diag("ERROR", "executeModule", not_a_command("RunBeforeEnd"))
    other.wait_packet(P.ErrorText, lambda p: "RunBeforeEnd" in p.text)
    assert mod.packets(P.CommandDone)[1:] == []


# A module that writes one command and closes its end at once, either
# completely or only for writing, reading on until Ortzen ends it; it writes
# to HOME/reply whether a CommandDone came. It connects only once HOME/go
# exists and makes HOME/sent when it has written and closed.
LAST_WORDS = r"""
import os, socket, struct, sys
home = os.environ["HOME"]
while not os.path.exists(os.path.join(home, "go")):
    pass
s = socket.socket(socket.AF_UNIX, socket.SOCK_STREAM)
s.connect(os.path.join(os.environ["ORTZ_PIPE_DIR"], "%.8x.pip" % int(sys.argv[1])))
close, cont, text = sys.argv[6], int(sys.argv[7]), " ".join(sys.argv[8:]).encode()
s.sendall(struct.pack("=Ii", 0, len(text)) + text + struct.pack("=I", cont))
s.shutdown(socket.SHUT_WR if close == "write" else socket.SHUT_RDWR)
open(os.path.join(home, "sent"), "w").close()
got = b""
while close == "write":
    chunk = s.recv(4096)
    if not chunk:
        break
    got += chunk
types = []
while len(got) >= 12:
    _, kind, length = struct.unpack_from("=III", got)
    types.append(kind)
    got = got[4 * length:]
with open(os.path.join(home, "reply"), "w") as f:
    f.write("done\n" if 0x800000 in types else "none\n")
"""

# (how the module closes, continue word, whether it gets a CommandDone)
LAST_WORDS_CASES = [
    ("both", 1, "none"),
    ("both", 0, "none"),
    ("write", 1, "done"),   # it is still reading: the answer reaches it
    ("write", 0, "none"),   # it said it ends: its slot is free before the answer
]


@pytest.mark.parametrize("close,cont,reply", LAST_WORDS_CASES,
                         ids=[f"{c[0]}-cont{c[1]}" for c in LAST_WORDS_CASES])
def test_last_command_of_a_closing_module_runs_and_is_answered(session, close, cont, reply):
    watcher = session.module("Watcher")
    session.start_wm(config="")
    program = os.path.join(session.home, "lastwords")
    with open(program, "w") as f:
        f.write("#!/usr/bin/python3\n" + LAST_WORDS)
    os.chmod(program, 0o755)
    home = session.home
    # Ortzen reads nothing while the PipeRead runs: the module has written and
    # closed before Ortzen sees its message.
    watcher.send(f"Module {program} {close} {cont} SendToModule *Watcher said")
    watcher.command(f'PipeRead "touch {home}/go; for i in $(seq 3000); do '
                    f'[ -e {home}/sent ] && break; sleep 0.01; done"')
    watcher.wait_packet(P.ModuleString, lambda p: p.text == "said")
    assert read_when_written(os.path.join(home, "reply")) == reply + "\n"


BAD_INPUT = [
    # (what, bytes written in one piece, diagnostic expected or None)
    ("negative length", struct.pack("=Ii", 0, -5) + b"Beep", "Module command has a negative length \\(-5\\)"),
    ("huge length", struct.pack("=Ii", 0, 0x7fffffff) + b"Beep" + b"\0" * 4, "Module command is too big \\(2147483647\\)"),
    ("truncated text", struct.pack("=Ii", 0, 40) + b"Beep", None),
    ("no continue word", struct.pack("=Ii", 0, 4) + b"Beep", None),
    ("no length", struct.pack("=I", 0), None),
    ("cut-off window word", b"\x01\x02", None),
    ("garbage", bytes(range(256)) * 3, "Module command is too big \\(117835012\\)"),
]


@pytest.mark.parametrize("what,data,diag", BAD_INPUT, ids=[c[0] for c in BAD_INPUT])
def test_bad_input_ends_the_module_and_nothing_else(session, what, data, diag):
    bad = session.module()
    good = session.module()
    wm = session.start_wm(config="")
    bad.send_raw(data)
    bad.wait_closed()
    if diag:
        wm.expect_diag("ERROR", "HandleModuleInput", diag)
    assert wm.alive()
    good.command("Beep")
    if diag:
        good.wait_packet(P.ErrorText, lambda p: "[HandleModuleInput]" in p.text)
    # A new module gets the freed slot and works, and new clients are still
    # managed.
    again = session.module()
    again.command("Beep")
    session.start_client("xlogo", "-name", "fresh", "-geometry", "+20+20")
    wait_for(lambda: managed(again, "fresh"), what="the fresh client to be managed")


def test_module_that_exits_is_released(session):
    mod = session.module()
    other = session.module()
    wm = session.start_wm(config="")
    os.kill(mod.pid, 9)
    mod.wait_closed()
    # Every slot but the other probe's is free again: 256 launches fit.
    other.command("Nop")
    for _ in range(255):
        other.send("Module /bin/true")
    other.command("Module /bin/true")
    wm.expect_diag("ERROR", "executeModule", "Too many Accessories!")
    assert wm.stderr().count("Too many Accessories!") == 1


def test_module_that_stops_reading_is_ended_at_the_bound(session):
    stuck = session.module("Stuck")
    sender = session.module("Sender")
    wm = session.start_wm(config="")
    stuck.pause()
    # Each round queues a ModuleString of about 250 bytes for the stuck module;
    # a few MiB ends it. The sender is answered throughout.
    text = "x" * 240
    batch = b"".join(sender.message(f"SendToModule */Stuck {text}") for _ in range(200))
    rounds = 0
    while "does not read its messages" not in wm.stderr():
        rounds += 1
        assert rounds < 400, "the stuck module was never ended"
        done = len(sender.packets(P.CommandDone))
        sender.send_raw(batch)
        wait_for(lambda: len(sender.packets(P.CommandDone)) >= done + 200, what="a batch")
    wm.expect_diag("ERROR", "PositiveWrite", r"module \S*Stuck \(slot 0\) does not read its messages")
    stuck.wait_closed()
    assert sender.command("Beep") == []
    sender.wait_packet(P.ErrorText, lambda p: "does not read its messages" in p.text)
    assert wm.alive()


def test_restart_removes_the_socket_directory(session):
    session.module()
    wm = session.start_wm(config="")
    old = pipe_dir(wm)
    wm.signal(__import__("signal").SIGUSR1)
    wait_for(lambda: not os.path.exists(old), what="the old socket directory to go")
    # The restarted Ortzen reads the configuration again and starts the
    # module again, in a new directory.
    again = session.attach_module(session.probe_program("probe1"))
    again.command("Beep")
    assert pipe_dir(wm) != old


def test_send_config_info(session):
    mod = session.module()
    session.start_wm(config="IconPath /icons\nPixmapPath /pix:/more\nClickTime 321\n")
    got = mod.command("Send_ConfigInfo")
    assert [(p.type, p.text) for p in got] == [
        (P.ConfigLine, "IconPath /icons\n"), (P.ConfigLine, "PixmapPath /pix:/more\n"),
        (P.ConfigLine, "ClickTime 321\n"), (P.ConfigEnd, None)]
    assert got[-1].length == 4
    # Lines the module stores come back as they were sent, after those of
    # the configuration file; other modules' stored lines too.
    other = session.module()
    other.send("*Pager: Rows 2")
    other.command("Nop")
    mod.send("*Pager: Columns 3")
    got = mod.command("Send_ConfigInfo")
    assert [p.text for p in got[3:-1]] == ["*Pager: Rows 2", "*Pager: Columns 3"]
    assert all(p.body[:3] == [0, 0, 0] for p in got[:-1])


def test_send_config_info_from_the_configuration_sends_nothing(session):
    mod = session.module()
    wm = session.start_wm(config="Send_ConfigInfo\nSend_WindowList\nset_mask 0\n")
    mod.command("Beep")
    assert mod.packets(P.ConfigEnd) == [] and mod.packets(P.WindowListEnd) == []
    assert "not available" not in wm.stderr()


def test_window_list(session):
    mod = session.module()
    session.start_wm(config="")
    session.start_client("xlogo", "-name", "listed", "-geometry", "120x90+30+40")
    config = wait_for(lambda: managed(mod, "listed"), what="xlogo to be managed")
    client = session.find_client("listed", mapped=True)
    assert config.length == 28 and len(config.body) == 24
    assert config.body[0] == client.id
    got = mod.command("Send_WindowList")
    types = [p.type for p in got]
    assert types[:3] == [P.DeskChanged, P.PageChanged, P.FocusChanged]
    assert types[-2:] == [P.FocusChanged, P.WindowListEnd]
    # The new window has the focus, so the FocusChanged packets name it too.
    per_window = [p for p in got if p.body and p.body[0] == client.id
                  and p.type != P.FocusChanged]
    assert [p.type for p in per_window][:2] == [P.WindowConfigured, P.WindowTitle]
    texts = {p.type: p.text for p in per_window if p.text is not None}
    assert texts[P.ResourceName] == "listed" and texts[P.ResourceClass] == "XLogo"
    # Every packet carries the window words of its window.
    frame = config.body[1]
    assert all(p.body[1] == frame for p in per_window)


def test_module_command_runs_for_its_window(session):
    mod = session.module()
    session.start_wm(config="")
    session.start_client("xlogo", "-name", "target", "-geometry", "+20+20")
    wait_for(lambda: managed(mod, "target"), what="xlogo to be managed")
    client = session.find_client("target")
    # A Module command from a module names the window and the context it ran
    # for in the new module's arguments.
    cases = [(client.id, "%x" % client.id, "1"),  # the client window: context window
             (0, "0", "8"),                       # no window: root
             (0x7ffffff, "0", "8")]               # an unknown window: no window either
    for i, (window, arg_window, arg_context) in enumerate(cases):
        program = session.probe_program(f"ctx{i}")
        mod.command(f"Module {program}", window=window)
        child = session.attach_module(program)
        assert child.argv[4:6] == [arg_window, arg_context], window


STRANGER = """
import socket, sys
s = socket.socket(socket.AF_UNIX, socket.SOCK_STREAM)
s.connect(sys.argv[1])
s.settimeout(20)
print("closed" if s.recv(1) == b"" else "served")
"""


@pytest.mark.skipif(os.getuid() != 0, reason="needs root to connect as another user")
def test_a_strangers_connection_is_refused(session):
    go = os.path.join(session.home, "go")
    program = session.probe_program("late")
    wm = session.start_wm(config=f"Module {program}\n", env={"ORTZ_PROBE_WAIT_FOR": go})
    d = pipe_dir(wm)
    sock = os.path.join(d, "00000001.pip")
    wait_for(lambda: os.path.exists(sock), what="the listening socket")
    # Open the way for another user, as a mistake might.
    os.chmod(session.home, 0o711)
    os.chmod(d, 0o711)
    os.chmod(sock, 0o777)
    r = subprocess.run(["/usr/bin/python3", "-c", STRANGER, sock], user=65534,
                       capture_output=True, text=True, timeout=30)
    assert r.stdout == "closed\n", r.stderr
    # The slot still waits for its own module.
    assert os.path.exists(sock)
    open(go, "w").close()
    mod = session.attach_module(program, speak=True)
    mod.command("Beep")
    assert not os.path.exists(sock)


def test_no_socket_directory_fails_the_launch(session):
    mod = session.module()
    wm = session.start_wm(config="")
    d = pipe_dir(wm)
    os.rmdir(d)
    mod.command(f"Module {session.probe_program('never')}")
    wm.expect_diag("ERROR", "executeModule", "Failed to open pipe to module!")
    # The serial stays used: the next launch, once the directory is back, is 3.
    os.mkdir(d, 0o700)
    mod.command(f"Module {session.probe_program('next')}")
    assert session.attach_module(session.probe_program("next")).argv[1] == "3"
