"""The install: `cmake --install` into a prefix other than the configured
one puts everything under that prefix, and the installed Ortzen, started
from its xsession file, finds its system file and modules there; the manual
pages render; module programs build against the installed library; the
Debian package holds exactly what the install holds."""

import os
import re
import shutil
import subprocess
import tempfile

import pytest

from conftest import BUILD_DIR, SOURCE_DIR, TIMEOUT, wait_for

INSTALLED = re.compile(r"^-- (?:Installing|Up-to-date): (.*)$", re.M)


def run(args, **kw):
    kw.setdefault("timeout", 240)
    r = subprocess.run(args, capture_output=True, text=True, **kw)
    assert r.returncode == 0, f"{args} failed:\n{r.stdout}\n{r.stderr}"
    return r


def libdir():
    r = run(["cmake", "-LA", "-N", BUILD_DIR])
    return re.search(r"^CMAKE_INSTALL_LIBDIR:PATH=(.*)$", r.stdout, re.M).group(1)


def sanitized():
    with open(os.path.join(BUILD_DIR, "CMakeCache.txt")) as f:
        return "ORTZ_SANITIZE:BOOL=ON" in f.read()


@pytest.fixture(scope="module")
def prefix():
    """An install of the build under test into a fresh prefix; yields the
    prefix and the paths the install wrote."""
    d = tempfile.mkdtemp(prefix="ortz-prefix-")
    r = run(["cmake", "--install", BUILD_DIR, "--prefix", d])
    yield d, INSTALLED.findall(r.stdout)
    shutil.rmtree(d, ignore_errors=True)


def test_install_stays_in_its_prefix_and_has_every_part(prefix):
    p, written = prefix
    lib = libdir()
    assert lib.startswith("lib/") and lib != "lib/", "multiarch library directory"
    outside = [w for w in written if not w.startswith(p + "/")]
    assert outside == []
    for rel in ["bin/ortzen", "bin/ortzen-cmd", "libexec/ortzen/OrtzenCmd",
                "libexec/ortzen/OrtzenPager", "libexec/ortzen/OrtzenTasks",
                "share/man/man1/OrtzenPager.1", "share/man/man1/OrtzenTasks.1",
                "share/ortzen/system.ortzOS2rc", "share/xsessions/ortzen.desktop",
                "share/man/man1/ortzen.1", "share/man/man1/ortzen-cmd.1",
                "share/man/man5/ortzenrc.5", "share/doc/ortzen/commands.md",
                "share/doc/ortzen/modules.md", "include/ortzen/module.h",
                f"{lib}/libortzmod.a", f"{lib}/pkgconfig/ortzmod.pc",
                f"{lib}/cmake/ortzmod/ortzmodConfig.cmake"]:
        assert os.path.join(p, rel) in written, rel
    assert not os.path.exists(os.path.join(p, "share/ortzen/OrtzenCmd"))


def test_desktop_from_the_xsession_file_finds_its_system_file_and_modules(prefix, xserver, home):
    p, _ = prefix
    with open(os.path.join(p, "share/xsessions/ortzen.desktop")) as f:
        entry = f.read()
    assert "[Desktop Entry]" in entry
    exec_line = re.search(r"^Exec=(.*)$", entry, re.M).group(1)
    assert exec_line == os.path.join(p, "bin/ortzen")

    # A user without a configuration of their own, as a display manager
    # starts the session: the Exec line through a shell, from anywhere.
    env = {k: v for k, v in os.environ.items() if k != "XDG_RUNTIME_DIR"}
    env.update(DISPLAY=xserver.display, HOME=home, TMPDIR=home,
               ASAN_OPTIONS="detect_leaks=0")
    log_path = os.path.join(home, "session.log")
    with open(log_path, "wb") as log:
        wm = subprocess.Popen(["sh", "-c", exec_line], env=env, cwd="/", stdout=log,
                              stderr=subprocess.STDOUT, stdin=subprocess.DEVNULL)
    cmd = os.path.join(p, "bin/ortzen-cmd")
    try:
        # ortzen-cmd answers once the system file has started OrtzenCmd.
        wait_for(lambda: wm.poll() is None and
                 subprocess.run([cmd, "Beep"], env=env, capture_output=True,
                                timeout=TIMEOUT).returncode == 0,
                 what="the installed ortzen-cmd to be served")
        r = subprocess.run([cmd, "Quit"], env=env, capture_output=True, text=True,
                           timeout=TIMEOUT)
        assert (r.returncode, r.stderr) == (0, "")
        assert wm.wait(TIMEOUT) == 0
    finally:
        if wm.poll() is None:
            wm.kill()
            wm.wait()
    with open(log_path) as f:
        log = f.read()
    # The messages name the install's own data directory.
    assert f"'.ortzOS2rc' not found in $HOME or {p}/share/ortzen\n" in log
    assert "trying to read system rc file" in log
    assert log.count("not found") == 1 and "No such module" not in log


def keywords():
    """Every keyword of the command table."""
    with open(os.path.join(SOURCE_DIR, "src/config/functions.cc")) as f:
        return re.findall(r'^\s*\{ "([^"]+)",', f.read(), re.M)


@pytest.mark.parametrize("page, wanted", [
    ("man1/ortzen.1", ["ORTZEN(1)", "--help", "--version", "SIGUSR1"]),
    ("man1/ortzen-cmd.1", ["ORTZEN-CMD(1)", "--windows", "EXIT STATUS", "Restart"]),
    ("man1/OrtzenPager.1", ["ORTZENPAGER(1)", "BalloonDelay", "EXIT STATUS"]),
    ("man1/OrtzenTasks.1", ["ORTZENTASKS(1)", "ButtonWidth", "_NET_WM_STRUT_PARTIAL"]),
    ("man5/ortzenrc.5", ["ORTZENRC(5)", "Mouse and key bindings", "Window styles",
                         "Menus and the window list", "Complex functions", "Modules"]),
])
def test_man_pages_render(prefix, page, wanted):
    p, _ = prefix
    r = subprocess.run(["man", "-l", os.path.join(p, "share/man", page)], capture_output=True,
                       text=True, timeout=60, env=dict(os.environ, MANWIDTH="80", MAN_KEEP_FORMATTING=""))
    # Rendered to a pipe, the page has page breaks that one long table cell
    # of the command chapters crosses; a terminal shows it whole.
    problems = [l for l in r.stderr.splitlines()
                if not re.fullmatch(r"warning: page \d+: table text block will not fit on one page", l)]
    assert (r.returncode, problems) == (0, [])
    text = re.sub(r".\x08", "", r.stdout)
    for w in wanted:
        assert w in text, w
    if page.endswith("ortzenrc.5"):
        table = text.split("\nCOMMANDS\n", 1)[1].split("\nFILES\n", 1)[0]
        rows = re.findall(r"^       (\S+)", table, re.M)
        assert len(keywords()) == 73
        assert [k for k in keywords() if k not in rows] == []


MODULE_SOURCE = """
#include <ortzen/module.h>
int main(int argc, char** argv)
{
    ortzen::Module m = ortzen::Module::OpenOrExit(argc, argv);
    return m.Send("Beep") ? 0 : 1;
}
"""


@pytest.mark.parametrize("way", ["pkg-config", "cmake"])
def test_module_builds_against_the_installed_library(prefix, tmp_path, way):
    p, _ = prefix
    (tmp_path / "mod.cc").write_text(MODULE_SOURCE)
    flags = ["-fsanitize=address,undefined"] if sanitized() else []
    if way == "pkg-config":
        env = dict(os.environ, PKG_CONFIG_PATH=os.path.join(p, libdir(), "pkgconfig"))
        pc = run(["pkg-config", "--cflags", "--libs", "ortzmod"], env=env).stdout.split()
        run(["c++", "-std=c++20", *flags, str(tmp_path / "mod.cc"), "-o", str(tmp_path / "mod"),
             *pc])
    else:
        (tmp_path / "CMakeLists.txt").write_text(
            "cmake_minimum_required(VERSION 3.16)\nproject(mod CXX)\n"
            "set(CMAKE_CXX_STANDARD 20)\nfind_package(ortzmod REQUIRED)\n"
            "add_executable(mod mod.cc)\ntarget_link_libraries(mod PRIVATE ortzmod::ortzmod)\n")
        run(["cmake", "-S", str(tmp_path), "-B", str(tmp_path / "b"), f"-DCMAKE_PREFIX_PATH={p}",
             f"-DCMAKE_CXX_FLAGS={' '.join(flags)}"])
        run(["cmake", "--build", str(tmp_path / "b")])
        assert (tmp_path / "b" / "mod").exists()
    # Without Ortzen it says why, as every module does.
    exe = tmp_path / "mod" if way == "pkg-config" else tmp_path / "b" / "mod"
    r = subprocess.run([str(exe), "1"], capture_output=True, text=True, timeout=TIMEOUT,
                       env=dict(os.environ, ORTZ_PIPE_DIR=str(tmp_path), ASAN_OPTIONS="detect_leaks=0"))
    assert r.returncode == 1 and r.stderr.strip()


def test_package_holds_what_the_install_holds(tmp_path):
    out = tmp_path / "pkg"
    run(["cpack", "--config", os.path.join(BUILD_DIR, "CPackConfig.cmake"), "-B", str(out)],
        cwd=BUILD_DIR)
    debs = list(out.glob("ortzen_*.deb"))
    assert len(debs) == 1
    listing = run(["dpkg-deb", "--contents", str(debs[0])]).stdout
    packaged = {line.split()[-1].lstrip(".") for line in listing.splitlines()
                if line.startswith("-")}

    stage = tmp_path / "stage"
    run(["cmake", "--install", BUILD_DIR, "--prefix", "/usr"],
        env=dict(os.environ, DESTDIR=str(stage)))
    installed = {"/" + str(f.relative_to(stage)) for f in stage.rglob("*")
                 if f.is_file() or f.is_symlink()}
    assert packaged == installed
    assert "/usr/bin/ortzen" in packaged and "/usr/share/xsessions/ortzen.desktop" in packaged

    depends = run(["dpkg-deb", "--field", str(debs[0]), "Depends"]).stdout
    for lib in ["libc6", "libx11-6", "libxpm4"]:
        assert lib in depends, depends
