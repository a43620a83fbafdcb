"""The source checks that `make test` runs before the tests: each passes on
the tree and fails, naming file and line, on a tree that breaks its rule."""

import os
import shutil
import subprocess

from conftest import SOURCE_DIR

CHECK_GRABS = os.path.join(SOURCE_DIR, "scripts", "check-grabs.sh")


def run_check(root):
    return subprocess.run([CHECK_GRABS, str(root)], capture_output=True, text=True, timeout=60)


def test_grab_check_passes_on_the_tree():
    r = run_check(SOURCE_DIR)
    assert r.returncode == 0, r.stderr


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
    assert "src/lib/xutil.h: 3 grab calls" in r.stderr
