"""Configuration files: Read and PipeRead, the search order, the system-file
fall-back, line syntax, and bad input read to the end.

A line whose first word is no command is reported by the dispatcher with its
word; tests use such marker words to see which lines ran."""

import os
import random
import re
import shutil

import pytest

from conftest import DATADIR, P, not_a_command as unknown, read_when_written, wait_for

# The built-in defaults of the two picture paths.
ICON_PATH = PIXMAP_PATH = "/usr/include/X11/bitmaps:/usr/include/X11/pixmaps:/usr/share/pixmaps"


def ran(wm, word):
    return re.search(unknown(word), wm.stderr()) is not None


def write(path, text, mode="w"):
    os.makedirs(os.path.dirname(path), exist_ok=True)
    with open(path, mode) as f:
        f.write(text)


def test_comments_blank_lines_and_star_lines_are_not_run(session, bells):
    # Only the Beep runs; the star line is stored for modules.
    probe = session.module()
    wm = session.start_wm(config="# MarkComment\n\n   \n*MarkModule line\n  Beep\n")
    assert bells.wait_count(1) == [0]
    assert "MarkComment" not in wm.stderr() and "MarkModule" not in wm.stderr()
    stored = [p.text for p in probe.command("Send_ConfigInfo") if p.type == P.ConfigLine][3:]
    assert stored == ["*MarkModule line\n"]


def test_continuation_lines_and_carriage_returns(session):
    config = ("Mark\\\nJoined rest\n"
              "CrLf\\\r\nJoined\r\n"
              "Three\\\r\nPart\\\r\nLine\r\n"
              "AtEnd \\\n")  # a continuation at the end of input stays as it is
    wm = session.start_wm(config=config)
    wm.expect_diag("ERROR", "executeModule", unknown("MarkJoined"))
    wm.expect_diag("ERROR", "executeModule", unknown("CrLfJoined"))
    wm.expect_diag("ERROR", "executeModule", unknown("ThreePartLine"))
    wm.expect_diag("ERROR", "executeModule", unknown("AtEnd"))
    assert not ran(wm, "Mark") and not ran(wm, "Joined")


def test_one_character_lines(session):
    # "x" and its line feed is two characters: it runs. The last line "y"
    # without a line feed is one: it is ignored. A lone star is stored,
    # with or without its line feed.
    write(os.path.join(session.home, "last-star.rc"), "*")
    write(os.path.join(session.home, "last-y.rc"), "q\ny")
    probe = session.module()
    wm = session.start_wm(config="x\n  *\nz\nRead last-star.rc\nRead last-y.rc\n")
    wm.expect_diag("ERROR", "executeModule", unknown("x"))
    wm.expect_diag("ERROR", "executeModule", unknown("z"))
    wm.expect_diag("ERROR", "executeModule", unknown("q"))
    assert not ran(wm, "y") and not ran(wm, "*")
    stored = [p.text for p in probe.command("Send_ConfigInfo") if p.type == P.ConfigLine][3:]
    assert stored == ["*\n", "*"]


def test_search_order_cwd_then_home(session, tmp_path):
    home = str(tmp_path / "home")
    write(os.path.join(home, "probe.rc"), "FromHome\n")
    write(os.path.join(home, "only-home.rc"), "OnlyHome\n")
    write(os.path.join(session.home, "probe.rc"), "FromCwd\nRead only-home.rc\n")
    # The working directory is session.home; HOME points elsewhere.
    wm = session.start_wm(args=["-f", "probe.rc"], env={"HOME": home})
    wm.expect_diag("ERROR", "executeModule", unknown("FromCwd"))
    wm.expect_diag("ERROR", "executeModule", unknown("OnlyHome"))
    assert not ran(wm, "FromHome")


NOBODY = 65534

# (case, file mode, file owner (None: the test's user), working directory's
# mode (None: as made), read?)
CWD_FILES = [
    ("own", 0o644, None, None, True),
    ("own-in-sticky-dir", 0o600, None, 0o1777, True),
    ("root's", 0o644, 0, None, True),
    ("other-writable", 0o666, None, None, False),
    ("group-writable", 0o664, None, None, False),
    ("nobody's", 0o644, NOBODY, None, False),
    ("in-writable-dir", 0o600, None, 0o777, False),
]


@pytest.mark.parametrize("mode, owner, dir_mode, read", [c[1:] for c in CWD_FILES],
                         ids=[c[0] for c in CWD_FILES])
def test_working_directory_file_must_be_safe(session, tmp_path, mode, owner, dir_mode, read):
    # Whoever can write a configuration file can make Ortzen run anything:
    # one in the working directory (session.home) is only read when nobody
    # else could have written it; otherwise HOME's is read instead.
    if owner is not None and os.geteuid() != 0:
        pytest.skip("needs root to give the file away")
    home = str(tmp_path / "home")
    write(os.path.join(home, "probe.rc"), "FromHome\n")
    here = os.path.join(session.home, "probe.rc")
    write(here, "FromCwd\n")
    os.chmod(here, mode)
    if owner is not None:
        os.chown(here, owner, owner)
    if dir_mode is not None:
        os.chmod(session.home, dir_mode)
    wm = session.start_wm(args=["-f", "probe.rc"], config=None, env={"HOME": home})
    wm.expect_diag("ERROR", "executeModule", unknown("FromCwd" if read else "FromHome"))
    assert ran(wm, "FromHome") != read
    refused = ("'probe.rc' in the current directory not read: "
               "it is not yours or others may write it")
    assert (refused in wm.stderr()) != read


def test_own_home_file_is_read_whatever_its_mode(session):
    # Started in HOME (as a session usually is): the working directory's
    # file is HOME's own, which a group-writable umask does not make foreign.
    rc = os.path.join(session.home, ".ortzOS2rc")
    write(rc, "GroupWritable\n")
    os.chmod(rc, 0o664)
    wm = session.start_wm(config=None)
    wm.expect_diag("ERROR", "executeModule", unknown("GroupWritable"))
    assert "not read: it is not yours" not in wm.stderr()


def test_missing_file_message_names_the_install_directory(session):
    wm = session.start_wm(config="Read no-such-file.rc\nRead\nAfter\n")
    wm.expect_diag("ERROR", "Read", re.escape(
        f"file 'no-such-file.rc' not found in $HOME or {DATADIR}"))
    wm.expect_diag("ERROR", "Read", "missing parameter")
    wm.expect_diag("ERROR", "executeModule", unknown("After"))
    # Only the first read falls back to the system file.
    assert "trying to read system rc file" not in wm.stderr()


def test_absolute_name_is_tried_only_as_given(session, tmp_path):
    write(os.path.join(session.home, "tmp", "abs.rc"), "WrongPlace\n")
    name = str(tmp_path / "tmp" / "abs.rc")  # does not exist
    wm = session.start_wm(config=f"Read {name}\n")
    wm.expect_diag("ERROR", "Read", re.escape(f"file '{name}' not found"))
    assert not ran(wm, "WrongPlace")


def test_install_directory_is_searched_last(session):
    d = DATADIR
    created = not os.path.isdir(d)
    try:
        os.makedirs(d, exist_ok=True)
        probe = os.path.join(d, f"ortz-test-{os.getpid()}-{id(session)}.rc")
        write(probe, "FromInstallDir\n")
    except OSError:
        pytest.skip(f"{d} is not writable here")
    try:
        wm = session.start_wm(config=f"Read {os.path.basename(probe)}\n")
        wm.expect_diag("ERROR", "executeModule", unknown("FromInstallDir"))
    finally:
        os.unlink(probe)
        if created:
            try:
                os.rmdir(d)
            except OSError:
                pass


@pytest.mark.parametrize("args, who", [
    (["-f", "missing.rc"], "Read"),
    (["-cmd", "Read"], "Read"),
    (["-cmd", "PipeRead"], "PipeRead"),
])
def test_failed_first_read_falls_back_to_the_system_file(session, args, who):
    write(os.path.join(session.home, "system.ortzOS2rc"), "FromSystemFile\n")
    wm = session.start_wm(args=args, config=None)
    wm.expect_diag("ERROR", "executeModule", unknown("FromSystemFile"))
    text = wm.stderr()
    fail = text.index(f"in function {who}: <<ERROR>> ")
    info = text.index(f"in function {who}: trying to read system rc file")
    done = text.index("FromSystemFile")
    assert fail < info < done


def test_start_up_completes_when_the_system_file_is_missing_too(session):
    wm = session.start_wm(args=["-f", "missing.rc"], config=None)
    wm.expect_diag(None, "Read", "trying to read system rc file")
    wm.expect_diag("ERROR", "Read", re.escape("file 'system.ortzOS2rc' not found"))
    assert wm.alive()


def test_nop_start_command_reads_nothing(session):
    write(os.path.join(session.home, "system.ortzOS2rc"), "FromSystemFile\n")
    wm = session.start_wm(args=["-cmd", "Nop"], config="FromUserFile\n")
    assert not ran(wm, "FromSystemFile") and not ran(wm, "FromUserFile")


def test_piperead_runs_the_output_of_a_command(session):
    script = os.path.join(session.home, "gen.sh")
    write(script, "#!/bin/sh\nprintf 'Piped%s\\n' One Two\nprintf '# comment\\n'\n")
    os.chmod(script, 0o755)
    wm = session.start_wm(config='PipeRead "sh gen.sh"\nAfterPipe\n')
    for word in ("PipedOne", "PipedTwo", "AfterPipe"):
        wm.expect_diag("ERROR", "executeModule", unknown(word))
    text = wm.stderr()
    assert text.index("PipedTwo") < text.index("AfterPipe")


def test_nested_reads_run_in_place(session):
    write(os.path.join(session.home, "inner.rc"), "Inner\n")
    wm = session.start_wm(config="Before\nRead inner.rc\nAfter\n")
    wm.expect_diag("ERROR", "executeModule", unknown("After"))
    text = wm.stderr()
    assert text.index("Before\n") < text.index("Inner\n") < text.index("After\n")


def test_diagnostics_say_where_their_line_is(session):
    # Line numbers count physical lines: a continued line is where it
    # begins. A line causing two messages is placed once, after the first;
    # a nested file and a command's output speak for their own lines.
    # Names are those the search opened: Ortzen runs in its HOME here.
    write(os.path.join(session.home, "inner.rc"), "\nInnerMark\n")
    wm = session.start_wm(config=(
        "# comment\n"
        "Style \"x\" \\\n  Bogus, Worse\n"
        "GotoPage 1\n"
        "Read inner.rc\n"
        "PipeRead \"echo Nop; echo PipedMark\"\n"
        "GotoPage 1p 2\n"
        "AddToFunc Twice I GotoPage 1\n"
        "+ I GotoPage 2\n"
        "Twice\n"
        "TwiceDone\n"))
    wm.expect_diag("ERROR", "executeModule", unknown("TwiceDone"))
    place = re.compile(r"Ortzen: in function (\w+): (\(.*, line \d+\))$")
    lines = wm.stderr().splitlines()
    # Each place line follows a message of the same routine.
    places = []
    for before, line in zip(lines, lines[1:]):
        m = place.match(line)
        if m:
            assert before.startswith(f"Ortzen: in function {m[1]}: ")
            places.append((m[1], m[2]))
    assert places == [
        ("ProcessNewStyle", "(file .ortzOS2rc, line 2)"),
        ("goto_page_func", "(file .ortzOS2rc, line 4)"),
        ("executeModule", "(file inner.rc, line 2)"),
        ("executeModule", "(output of 'echo Nop; echo PipedMark', line 2)"),
        ("goto_page_func", "(file .ortzOS2rc, line 7)"),
        ("goto_page_func", "(file .ortzOS2rc, line 10)"),
        ("executeModule", "(file .ortzOS2rc, line 11)"),
    ]
    assert sum("GotoPage requires two arguments" in line for line in lines) == 3


def test_a_file_that_reads_itself_ends(session):
    wm = session.start_wm(config="Loop\nRead .ortzOS2rc\n")
    wm.expect_diag("ERROR", "Read", r"'\.ortzOS2rc' not read: reads nested more than \d+ deep")
    assert wm.alive()


BUDGET_STOP = r"'%s' stopped: more than 10000 nested reads and function calls"

# (configuration, top-level line that runs away); each would run for
# minutes under the depth limits alone, doubling at every level.
RUNAWAY_CONFIGS = [
    ("Read .ortzOS2rc\nRead .ortzOS2rc\n", "Read .ortzOS2rc"),
    ("Read .ortzOS2rc\nRead .ortzOS2rc\nRead .ortzOS2rc\n", "Read .ortzOS2rc"),
    ("AddToFunc InitFunction I Twice\nAddToFunc Twice I Twice\n+ I Twice\n",
     "Function InitFunction"),
]


@pytest.mark.parametrize("config, line", RUNAWAY_CONFIGS, ids=["reads-2", "reads-3", "function"])
def test_runaway_recursion_is_stopped_and_reported_once(session, config, line):
    wm = session.start_wm(config=config, ready=False)
    wm.expect_diag("ERROR", "ExecuteFunction", BUDGET_STOP % re.escape(line), timeout=120)
    wm.wait_ready(session.conn)
    # The depth limits still speak, but the work behind them is bounded.
    assert re.search(r"nested more than \d+ deep", wm.stderr())
    assert wm.stderr().count("stopped: more than") == 1


def test_budget_is_per_top_level_line(session):
    probe = session.module()
    wm = session.start_wm(config="AddToFunc Twice I Twice\n+ I Twice\n")
    probe.command("Twice", timeout=120)
    wm.expect_diag("ERROR", "ExecuteFunction", BUDGET_STOP % "Twice")
    # The next line starts with a whole budget, and what follows runs.
    probe.command("Function Twice", timeout=120)
    wm.expect_diag("ERROR", "ExecuteFunction", BUDGET_STOP % "Function Twice")
    probe.command("AfterBudget")
    wm.expect_diag("ERROR", "executeModule", unknown("AfterBudget"))
    assert wm.stderr().count("stopped: more than") == 2


def test_long_real_configuration_is_within_the_budget(session):
    # A large file of commands, and many reads and function calls of real
    # size, run to their end. (Read from a module: a user's lines would each
    # wait for the buttons to be up, which only makes the test slow.)
    write(os.path.join(session.home, "big.rc"), "Nop\n" * 100000 + "AfterBig\n")
    write(os.path.join(session.home, "small.rc"), "Nop\n")
    write(os.path.join(session.home, "many.rc"),
          "Read small.rc\n" * 500 + "AddToFunc Leaf I Nop\n" + "AddToFunc Many I Leaf\n" +
          "+ I Leaf\n" * 500 + "Many\nEndOfMany\n")
    probe = session.module()
    wm = session.start_wm()
    probe.command("Read big.rc", timeout=120)
    wm.expect_diag("ERROR", "executeModule", unknown("AfterBig"))
    probe.command("Read many.rc", timeout=120)
    wm.expect_diag("ERROR", "executeModule", unknown("EndOfMany"))
    assert "stopped: more than" not in wm.stderr()


def proc_gone(pid):
    return not os.path.exists(f"/proc/{pid}")


def not_running(pid):
    # Gone, or a zombie of some other parent than Ortzen (a grandchild is
    # init's to reap).
    try:
        with open(f"/proc/{pid}/stat") as f:
            return f.read().rsplit(")", 1)[1].split()[0] == "Z"
    except FileNotFoundError:
        return True


# (script; message; whether its pid file names Ortzen's own child)
ENDLESS_COMMANDS = [
    ("echo $$ > piped.pid; echo PipedFirst; exec sleep 100000",
     r"killed: still running after 5 seconds", True),
    ("sleep 100000 & echo $! > piped.pid; echo PipedFirst",  # its child keeps the pipe
     r"killed: still running after 5 seconds", False),
    ("echo $$ > piped.pid; echo PipedFirst; exec yes 'Nop " + "x" * 500 + "'",
     r"killed: more than 4194304 bytes of output", True),
]


@pytest.mark.parametrize("script, message, own_child", ENDLESS_COMMANDS,
                         ids=["sleeps", "grandchild-sleeps", "writes"])
def test_piperead_command_that_never_ends_is_killed(session, script, message, own_child):
    write(os.path.join(session.home, "piped.sh"), script + "\n")
    probe = session.module()
    wm = session.start_wm()
    probe.command('PipeRead "sh piped.sh"', timeout=120)
    wm.expect_diag("ERROR", "PipeRead", re.escape("command 'sh piped.sh' ") + message)
    # What it wrote before the end ran; its process is gone and reaped.
    wm.expect_diag("ERROR", "executeModule", unknown("PipedFirst"))
    pid = int(read_when_written(os.path.join(session.home, "piped.pid")))
    wait_for(lambda: (proc_gone if own_child else not_running)(pid), what="command killed")
    probe.command("AfterPipe")
    wm.expect_diag("ERROR", "executeModule", unknown("AfterPipe"))


def test_module_and_modules_open_files_are_close_on_exec(session):
    # A program started from inside a read must not inherit the file.
    out = os.path.join(session.home, "fds")
    write(os.path.join(session.home, "fds.rc"),
          f'PipeRead "ls -l /proc/self/fd > {out}"\n')
    wm = session.start_wm(config="Read fds.rc\n")
    wait_for(lambda: os.path.exists(out) and open(out).read(), what="fd listing")
    listing = open(out).read()
    assert "fds.rc" not in listing and ".ortzOS2rc" not in listing


BAD_INPUTS = {
    # Random bytes, but the same each run; the empty line ends a backslash
    # continuation that the last of them might begin.
    "binary": lambda: (bytes(range(256)) * 64 + random.Random(7).randbytes(8192) +
                       b"\n\nAfterGarbage\n"),
    "many-lines": lambda: b"# filler\n" * 50000 + b"  \n" * 50000 + b"AfterMany\n",
    "long-line": lambda: b"LongWord" + b"x" * 5000 + b" " + b"y" * 20000 + b"\nAfterLong\n",
    "long-continued": lambda: (b"Cont\\\n" * 3000) + b"\nAfterCont\n",
    "quotes": lambda: b'"unterminated quote\n"\n\\"x\nAfterQuotes "open\n',
}


@pytest.mark.parametrize("kind", sorted(BAD_INPUTS))
def test_bad_input_is_read_to_the_end(session, kind):
    data = BAD_INPUTS[kind]()
    marker = re.search(rb"After\w+", data[-40:]).group().decode()
    write(os.path.join(session.home, "bad.rc"), data, mode="wb")
    wm = session.start_wm(config="Read bad.rc\nEndOfConfig\n")
    wm.expect_diag("ERROR", "executeModule", unknown(marker))
    wm.expect_diag("ERROR", "executeModule", unknown("EndOfConfig"))


def config_reply(probe):
    got = probe.command("Send_ConfigInfo")
    return [(p.type, p.text) for p in got if p.type in (P.ConfigLine, P.ConfigEnd)]


def test_module_configuration_lines_reach_a_module(session):
    probe = session.module()
    session.start_wm(config=(
        "*PagerBack grey\n"
        "  *PagerFore black\n"
        "*IconBoxGeometry 10x10+0-0\n"
        "AddModuleConfig *Added  by command\n"
        "DestroyModuleConfig Pager*\n"
        "ClickTime 300\n"
        "*\n"))
    reply = config_reply(probe)
    assert reply[:3] == [(P.ConfigLine, f"IconPath {ICON_PATH}\n"),
                         (P.ConfigLine, f"PixmapPath {PIXMAP_PATH}\n"),
                         (P.ConfigLine, "ClickTime 300\n")]
    assert reply[3:] == [(P.ConfigLine, "*IconBoxGeometry 10x10+0-0\n"),
                         (P.ConfigLine, "*Added  by command\n"),
                         (P.ConfigLine, "*\n"),
                         (P.ConfigEnd, None)]

    # With nothing stored: the three settings and the end, four in all.
    probe.command("DestroyModuleConfig *")
    assert [t for t, _ in config_reply(probe)] == [P.ConfigLine] * 3 + [P.ConfigEnd]


def framed(session, win):
    parent = win.query_tree().parent
    return parent.id != session.conn.screen().root.id


@pytest.mark.parametrize("args, captures", [
    (["-f", "missing.rc"], True),   # the first read failed; the system file is empty
    (["-cmd", "PipeRead true"], True),
    (["-cmd", "Nop"], False),       # no read at all: no start-up capture
])
def test_start_up_capture_follows_the_first_read(session, args, captures):
    write(os.path.join(session.home, "system.ortzOS2rc"), "")
    session.start_client("xlogo", "-geometry", "60x60+10+10")
    logo = session.find_client("xlogo")
    wm = session.start_wm(args=args, config=None, ready=not captures)
    if captures:
        session.wait_framed(logo)
    else:
        # Ready: start-up is over, and the window was left alone.
        assert not framed(session, logo)
        assert "trying to read system rc file" not in wm.stderr()


def test_lines_of_a_file_read_for_a_module_answer_that_module(session):
    # The lines run with the origin of the Read: a module's Read of a file
    # that asks for the configuration sends it to that module.
    write(os.path.join(session.home, "ask.rc"), "*AskLine kept\nSend_ConfigInfo\n")
    mod = session.module()
    other = session.module()
    session.start_wm(config="")
    got = mod.command("Read ask.rc")
    assert [p.text for p in got if p.type == P.ConfigLine][3:] == ["*AskLine kept\n"]
    assert [p.type for p in got if p.type == P.ConfigEnd] == [P.ConfigEnd]
    other.command("Nop")
    assert other.packets(P.ConfigEnd) == []


def test_long_paths_reach_a_module_whole(session):
    # Longer than a configuration line can be: through a variable.
    long_path = ":".join(f"/opt/icons/set{i:04d}" for i in range(300))
    mod = session.module()
    session.start_wm(config="IconPath $ORTZ_LONG_PATH\n", env={"ORTZ_LONG_PATH": long_path})
    lines = [p.text for p in mod.command("Send_ConfigInfo") if p.type == P.ConfigLine]
    assert lines[0] == f"IconPath {long_path}\n"
