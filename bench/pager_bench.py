#!/usr/bin/python3
"""The pager benchmark: Ortzen with OrtzenPager and N windows spread over
the 3 x 3 pages of desk 0, on a fresh Xvfb; then page changes through
ortzen-cmd. For each it measures

  - ortzen: how long `ortzen-cmd GotoPage c r` takes, less the time of
    `ortzen-cmd Nop` (what starting ortzen-cmd and its round trip cost):
    Ortzen's own work for the page change, every WindowConfigured packet
    queued;
  - pager after: from ortzen-cmd's return until the pager shows the new page
    highlighted (its pixels, read by polling);
  - pager CPU per packet: the pager's run time (/proc/PID/schedstat) over the
    page changes, divided by the packets Ortzen sent it (N + 1 each).

Usage: pager_bench.py BUILD_DIR [--windows 2000] [--changes 20]"""

import argparse
import os
import random
import shutil
import statistics
import subprocess
import sys
import tempfile
import time

from Xlib import X, Xutil, display as xdisplay

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "scripts"))
from xvfb_helper import find_class, session_env, start_xvfb, stop  # noqa: E402
from xvfb_helper import wait as wait_until  # noqa: E402

PAGE_W, PAGE_H = 64, 48  # the pager's pages: a sixteenth of the screen
HILIGHT = (0, 255, 0)


def wait(cond, what, timeout=300):
    # Polled often: the pager's latency is measured by it.
    return wait_until(cond, what, timeout, interval=0.005)


def run_time_ns(pid):
    with open(f"/proc/{pid}/schedstat") as f:
        return int(f.read().split()[0])


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("build")
    ap.add_argument("--windows", type=int, default=2000)
    ap.add_argument("--changes", type=int, default=20)
    args = ap.parse_args()
    build = os.path.abspath(args.build)
    home = tempfile.mkdtemp(prefix="ortz-pager-bench-")
    with open(os.path.join(home, ".ortzOS2rc"), "w") as f:
        f.write(f"""\
Style "OrtzenPager" NoTitle, NoHandles, BorderWidth 0, Sticky, StaysOnTop, WindowListSkip
*OrtzenPagerGeometry {3 * PAGE_W}x{3 * PAGE_H}+0+0
*OrtzenPagerLabels off
*OrtzenPagerBack #0000ff
*OrtzenPagerHilight #00ff00
Module {build}/OrtzenCmd
Module {build}/OrtzenPager
""")
    xvfb, name = start_xvfb("-screen", "0", "1024x768x24")
    env = session_env(name, home)
    procs = [xvfb]
    try:
        wm = subprocess.Popen([os.path.join(build, "ortzen")], env=env, cwd=home,
                              stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        procs.append(wm)
        d = xdisplay.Display(name)
        root = d.screen().root
        pager = wait(lambda: find_class(root, "OrtzenPager"), "the pager")
        pid = pager.get_full_property(d.intern_atom("_NET_WM_PID"), 0).value[0]

        # N windows anywhere on the 3 x 3 pages, but never over the top-left
        # 100 x 100 pixels of a page, where the highlight is read.
        rnd = random.Random(1)
        client = xdisplay.Display(name)
        croot = client.screen().root
        for _ in range(args.windows):
            x = rnd.randrange(3) * 1024 + 100 + rnd.randrange(600)
            y = rnd.randrange(3) * 768 + 100 + rnd.randrange(400)
            w = croot.create_window(x, y, 200, 150, 0, X.CopyFromParent, X.InputOutput,
                                    X.CopyFromParent)
            w.set_wm_name("bench")
            w.set_wm_normal_hints(flags=Xutil.USPosition, x=x, y=y)
            w.map()
        client.flush()
        wait(lambda: len(pager.query_tree().children) >= args.windows, "a miniature of each window")

        cmd = os.path.join(build, "ortzen-cmd")

        def ortzen_cmd(line):
            t = time.perf_counter()
            subprocess.run([cmd, line], env=env, check=True, stdout=subprocess.DEVNULL)
            return time.perf_counter() - t

        def lit(c, r):
            data = pager.get_image(c * PAGE_W + 2, r * PAGE_H + 2, 1, 1, X.ZPixmap,
                                   0xffffffff).data
            return (data[2], data[1], data[0]) == HILIGHT

        ortzen_cmd("Nop")
        nop = statistics.median(ortzen_cmd("Nop") for _ in range(10))
        wait(lambda: lit(0, 0), "the first page lit")
        pages = [(c, r) for r in range(3) for c in range(3)]
        ortzen_times, pager_times = [], []
        cpu0 = run_time_ns(pid)
        for i in range(args.changes):
            c, r = pages[(i + 1) % len(pages)]
            spent = ortzen_cmd(f"GotoPage {c} {r}")
            t = time.perf_counter()
            wait(lambda: lit(c, r), f"page {c} {r} lit", timeout=30)
            pager_times.append(time.perf_counter() - t)
            ortzen_times.append(spent - nop)
        # Every packet read: the pager sleeps again.
        time.sleep(0.5)
        cpu = run_time_ns(pid) - cpu0
        packets = args.changes * (args.windows + 1)
        print(f"pager benchmark: {args.windows} windows, {args.changes} page changes")
        print("| measure | median | max |")
        print("|---|---|---|")
        print(f"| ortzen (GotoPage less Nop) | {statistics.median(ortzen_times) * 1e3:.1f} ms "
              f"| {max(ortzen_times) * 1e3:.1f} ms |")
        print(f"| pager after ortzen | {statistics.median(pager_times) * 1e3:.1f} ms "
              f"| {max(pager_times) * 1e3:.1f} ms |")
        print(f"| pager CPU per packet | {cpu / packets / 1e3:.2f} us | |")
        print(f"| pager CPU per page change | {cpu / args.changes / 1e6:.2f} ms | |")
    finally:
        for p in reversed(procs):
            stop(p)
        shutil.rmtree(home, ignore_errors=True)


if __name__ == "__main__":
    sys.exit(main())
