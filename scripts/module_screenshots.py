#!/usr/bin/python3
"""Writes PNGs of the pager and the task list as the system configuration
shows them: a private Xvfb, Ortzen with the system file and the modules of
the build, four xterms (one iconified, one on desk 1, one on another page),
and the parts of the screen that hold the two modules.

    scripts/module_screenshots.py build docs/pager.png docs/tasks.png"""

import os
import subprocess
import sys
import tempfile
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from xvfb_helper import (find_class, picture_root, session_env, shot, start_xvfb,  # noqa: E402
                         stop, wait)

SOURCE = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))


def main():
    build, pager_out, tasks_out = (os.path.abspath(a) for a in sys.argv[1:4])
    xvfb, name = start_xvfb("-screen", "0", "1024x768x24")
    home = tempfile.mkdtemp(prefix="ortz-shot-")
    with open(os.path.join(SOURCE, "data", "system.ortzOS2rc")) as f:
        system = f.read()
    with open(os.path.join(home, ".ortzOS2rc"), "w") as f:
        f.write(f"ModulePath {build}\n" + system)
    env = session_env(name, home, PS1="$ ")
    procs = [xvfb]
    try:
        d, root = picture_root(name)
        procs.append(subprocess.Popen([os.path.join(build, "ortzen")], env=env,
                                      stderr=subprocess.DEVNULL))
        pager = wait(lambda: find_class(root, "OrtzenPager", viewable=True), "the pager")
        tasks = wait(lambda: find_class(root, "OrtzenTasks", viewable=True), "the task list")
        cmd = os.path.join(build, "ortzen-cmd")
        for geometry, title in [("80x24+40+100", "mail"), ("80x30+450+200", "editor"),
                                ("50x10+300+420", "notes"), ("80x24+100+300", "shell")]:
            procs.append(subprocess.Popen(["xterm", "-geometry", geometry, "-T", title,
                                           "-e", "/bin/sh"], env=env, cwd=home,
                                          stderr=subprocess.DEVNULL))
            wait(lambda: find_class(root, "xterm", viewable=True) and
                 subprocess.run([cmd, "--windows"], env=env, capture_output=True,
                                text=True).stdout.count("\t" + title + "\n"), title)
        listing = subprocess.run([cmd, "--windows"], env=env, capture_output=True,
                                 text=True).stdout.splitlines()
        ids = {line.split("\t")[-1]: line.split("\t")[0] for line in listing}
        subprocess.run([cmd, "-w", ids["notes"], "Iconify"], env=env, check=True)
        subprocess.run([cmd, "-w", ids["mail"], "WindowsDesk 1"], env=env, check=True)
        subprocess.run([cmd, "-w", ids["shell"], "Move 1124p 868p"], env=env, check=True)
        subprocess.run([cmd, "-w", ids["editor"], "Focus"], env=env, check=True)
        time.sleep(1)  # let the xterms draw; this is a picture, not a test
        g = pager.get_geometry()
        px, py = root.translate_coords(pager, 0, 0).x, root.translate_coords(pager, 0, 0).y
        shot(root, pager_out, max(px - 20, 0), py, min(g.width + 20, 1024 - max(px - 20, 0)),
             g.height + 20)
        tx, ty = root.translate_coords(tasks, 0, 0).x, root.translate_coords(tasks, 0, 0).y
        tg = tasks.get_geometry()
        shot(root, tasks_out, tx, max(ty - 20, 0), min(tg.width, 560), tg.height + 20)
    finally:
        for p in reversed(procs):
            stop(p)


if __name__ == "__main__":
    main()
