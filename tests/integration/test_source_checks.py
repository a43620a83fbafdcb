"""The source checks that `make test` runs before the tests: each passes on
the tree and fails, naming file and line, on a tree that breaks its rule."""

import json
import os
import shutil
import subprocess

import pytest

from conftest import SOURCE_DIR

CHECK_GRABS = os.path.join(SOURCE_DIR, "scripts", "check-grabs.sh")
CHECK_EVENTS = os.path.join(SOURCE_DIR, "scripts", "check-events.sh")


def run_check(root, script=CHECK_GRABS):
    return subprocess.run([script, str(root)], capture_output=True, text=True, timeout=60)


@pytest.mark.parametrize("script", [CHECK_GRABS, CHECK_EVENTS])
def test_call_checks_pass_on_the_tree(script):
    r = run_check(SOURCE_DIR, script)
    assert r.returncode == 0, r.stderr


def test_event_check_names_each_xlib_event_call_in_ortzen_only(tmp_path):
    for d in ("src/core", "src/ops", "modules"):
        (tmp_path / d).mkdir(parents=True)
    (tmp_path / "src" / "ops" / "ok.cc").write_text(
        "void f()\n{\n    QueueNextEvent(&ev);  // not XNextEvent(dpy, &ev)\n}\n")
    (tmp_path / "src" / "ops" / "raw.cc").write_text(
        "void f()\n{\n    if (XPending(dpy))\n        XCheckTypedEvent (dpy, Expose, &ev);\n}\n")
    (tmp_path / "src" / "core" / "event_queue.cc").write_text(
        "void r()\n{\n    XEventsQueued(dpy, m);\n    XQLength(dpy);\n}\n")  # one allowed
    # A module has a display of its own.
    (tmp_path / "modules" / "pager.cc").write_text("void g() { XNextEvent(d, &ev); }\n")
    r = run_check(tmp_path, CHECK_EVENTS)
    assert r.returncode == 1
    named = sorted(line.split(": ")[0] for line in r.stderr.splitlines())
    assert named == ["src/core/event_queue.cc", "src/core/event_queue.cc:3",
                     "src/core/event_queue.cc:4", "src/ops/raw.cc:3", "src/ops/raw.cc:4"]


def test_grab_check_names_each_raw_grab(tmp_path):
    # Not a git work tree: the check walks the files itself.
    (tmp_path / "src" / "ops").mkdir(parents=True)
    (tmp_path / "src" / "lib").mkdir()
    shutil.copy(os.path.join(SOURCE_DIR, "src", "lib", "xutil.h"), tmp_path / "src" / "lib")
    (tmp_path / "src" / "ops" / "ok.cc").write_text(
        "void f()\n{\n    ServerGrab grab;  // not XGrabServer(dpy)\n}\n")
    (tmp_path / "src" / "ops" / "raw.cc").write_text(
        "void f()\n{\n    XGrabServer(dpy);\n    g();\n    XUngrabServer (dpy);\n}\n")
    (tmp_path / "src" / "ops" / "xcb.cc").write_text("void f() { xcb_grab_server(c); }\n")
    r = run_check(tmp_path)
    assert r.returncode == 1
    named = sorted(line.split(": ")[0] for line in r.stderr.splitlines())
    assert named == ["src/ops/raw.cc:3", "src/ops/raw.cc:5", "src/ops/xcb.cc:1"]


def test_grab_check_counts_the_calls_of_allowed_files(tmp_path):
    (tmp_path / "src" / "lib").mkdir(parents=True)
    header = open(os.path.join(SOURCE_DIR, "src", "lib", "xutil.h")).read()
    (tmp_path / "src" / "lib" / "xutil.h").write_text(header + "\ninline void g() { XGrabServer(dpy); }\n")
    r = run_check(tmp_path)
    assert r.returncode == 1
    assert "src/lib/xutil.h: 3 such calls" in r.stderr


CHECK_FORMAT = os.path.join(SOURCE_DIR, "scripts", "check-format.sh")
CHECK_TIDY = os.path.join(SOURCE_DIR, "scripts", "check-tidy.sh")


def test_format_check_passes_on_the_tree():
    r = subprocess.run([CHECK_FORMAT, SOURCE_DIR], capture_output=True, text=True, timeout=120)
    assert r.returncode == 0, r.stdout + r.stderr


def test_format_check_names_each_file_that_differs(tmp_path):
    shutil.copy(os.path.join(SOURCE_DIR, ".clang-format"), tmp_path)
    (tmp_path / "src").mkdir()
    (tmp_path / "src" / "ok.cc").write_text(
        "// A file as the tree writes it.\n#include \"ok.h\"\n\n"
        "static int Twice(int n) { return 2 * n; }\n\n"
        "int Sum(const int* v, int n)\n{\n    int s = 0;\n"
        "    for (int i = 0; i < n; ++i)\n        s += Twice(v[i]);  // why, briefly\n"
        "    return s;\n}\n")
    (tmp_path / "src" / "ok.h").write_text("#pragma once\n\nint Sum(const int* v, int n);\n")
    r = subprocess.run([CHECK_FORMAT, str(tmp_path)], capture_output=True, text=True, timeout=60)
    assert r.returncode == 0, r.stderr
    (tmp_path / "src" / "indent.cc").write_text("int f(int x)\n{\n  return x;\n}\n")
    (tmp_path / "src" / "brace.h").write_text("inline int g(int x) {\n    return x;\n}\n")
    r = subprocess.run([CHECK_FORMAT, str(tmp_path)], capture_output=True, text=True, timeout=60)
    assert r.returncode == 1
    named = sorted(line.split(": ")[0] for line in r.stderr.splitlines()[:-1])
    assert named == ["src/brace.h", "src/indent.cc"]


def test_tidy_check_names_each_finding(tmp_path):
    shutil.copy(os.path.join(SOURCE_DIR, ".clang-tidy"), tmp_path)
    for d in ("src", "bench", "fuzz", "build"):
        (tmp_path / d).mkdir()
    (tmp_path / "src" / "clean.cc").write_text(
        "#include <string>\n\nstd::string Greet(const std::string& who)\n{\n"
        "    return \"hello \" + who;\n}\n")
    (tmp_path / "src" / "faults.cc").write_text(
        "#include <string>\n#include <utility>\n\n"
        "int Clamp(int x)\n{\n    if (x > 9);\n        x = 9;\n    return x;\n}\n\n"
        "std::string Pair(std::string s)\n{\n    std::string t = std::move(s);\n"
        "    return s + t;\n}\n")
    # Not in the compile database: checked with the flags bench/ is built with.
    (tmp_path / "bench" / "loop.cc").write_text(
        "#include <string>\n#include <vector>\n\n"
        "unsigned long Total(const std::vector<std::string>& v)\n{\n"
        "    unsigned long n = 0;\n    for (std::string s : v)\n        n += s.size();\n"
        "    return n;\n}\n")
    (tmp_path / "fuzz" / "copy.cc").write_text(
        "#include <string>\n\nstd::string Keep(const std::string& s)\n{\n"
        "    const std::string t = s;\n    return t.substr(1);\n}\n")
    db = [{"directory": str(tmp_path), "file": str(tmp_path / "src" / name),
           "command": f"c++ -std=c++20 -c src/{name} -o /dev/null"}
          for name in ("clean.cc", "faults.cc")]
    (tmp_path / "build" / "compile_commands.json").write_text(json.dumps(db, indent=2))
    r = subprocess.run([CHECK_TIDY, str(tmp_path / "build"), str(tmp_path)],
                       capture_output=True, text=True, timeout=240)
    assert r.returncode == 1, r.stderr
    found = sorted(line.split(": ")[0].rsplit(":", 1)[0] + " " + line.split("[")[-1].split(",")[0]
                   for line in r.stderr.splitlines()[:-1])
    assert found == ["bench/loop.cc:7 performance-for-range-copy",
                     "fuzz/copy.cc:5 performance-unnecessary-copy-initialization",
                     "src/faults.cc:14 bugprone-use-after-move",
                     "src/faults.cc:6 bugprone-suspicious-semicolon"], r.stderr
