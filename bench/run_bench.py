"""Drives the capture benchmark: for each window manager (the floor, Ortzen,
and those of twm, evilwm, icewm, openbox and jwm that are installed) and each
N, a fresh Xvfb, the manager, and bench_client doing the timing. Prints
Markdown tables of the medians with the ratios to the floor, of the time per
window, and of the peak RSS.

Usage: run_bench.py BUILD_DIR [--repeat R] [--sizes 100,500,2000,5000]"""

import argparse
import os
import shutil
import statistics
import subprocess
import sys
import tempfile
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "scripts"))
from xvfb_helper import start_xvfb, stop  # noqa: E402


def parse(out):
    vals = {}
    for line in out.splitlines():
        k, _, v = line.partition(" ")
        vals[k] = float(v)
    return vals


class Run:
    def __init__(self, build, home, before=None):
        self.build = build
        self.before = before
        self.home = home
        self.client = os.path.join(build, "bench", "bench_client")

    def env(self, display):
        return dict(os.environ, DISPLAY=display, HOME=self.home)

    def wm_command(self, name):
        return {
            "floor": [os.path.join(self.build, "bench", "floor_wm")],
            "ortzen": [os.path.join(self.build, "ortzen")],
            "before": [os.path.join(self.before or "", "ortzen")],
        }.get(name, [name])

    def map_release(self, wm, n):
        xvfb, display = start_xvfb("-screen", "0", "1280x1024x24")
        try:
            proc = subprocess.Popen(self.wm_command(wm), env=self.env(display),
                                    stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL,
                                    cwd=self.home)
            out = subprocess.run([self.client, "map", str(n), str(proc.pid)],
                                 env=self.env(display), capture_output=True, text=True,
                                 timeout=600).stdout
            stop(proc)
            return parse(out)
        finally:
            stop(xvfb)

    def startup(self, wm, n):
        xvfb, display = start_xvfb("-screen", "0", "1280x1024x24")
        try:
            client = subprocess.Popen([self.client, "startup", str(n), *self.wm_command(wm)],
                                      env=self.env(display), stdin=subprocess.PIPE,
                                      stdout=subprocess.PIPE, text=True, cwd=self.home)
            vals = {}
            while len(vals) < 2:
                line = client.stdout.readline()
                if not line:
                    raise RuntimeError(f"{wm}: startup run failed")
                k, _, v = line.strip().partition(" ")
                vals[k] = float(v)
            os.kill(int(vals["pid"]), 15)
            time.sleep(0.2)
            client.stdin.close()
            client.wait(30)
            return vals
        finally:
            stop(xvfb)


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("build")
    ap.add_argument("--repeat", type=int, default=5)
    ap.add_argument("--sizes", default="100,500,2000,5000")
    ap.add_argument("--startup", type=int, default=500)
    ap.add_argument("--wms", default="floor,ortzen,twm,evilwm,icewm,openbox,jwm",
                    help="the managers; those not installed are left out")
    ap.add_argument("--before", help="another build directory, whose ortzen runs as 'before' "
                    "beside this one (for figures before and after a change)")
    args = ap.parse_args()
    build = os.path.abspath(args.build)
    home = tempfile.mkdtemp(prefix="ortz-bench-")
    open(os.path.join(home, ".ortzOS2rc"), "w").close()
    run = Run(build, home, args.before and os.path.abspath(args.before))
    wms = [w for w in args.wms.split(",") if w == "floor" or w == "ortzen" or shutil.which(w)]
    if args.before:
        wms.insert(wms.index("ortzen") if "ortzen" in wms else len(wms), "before")
    sizes = [int(s) for s in args.sizes.split(",")]

    # The managers take turns within every repetition, so that a slow spell
    # of a shared machine falls on all of them alike.
    samples = {}  # (wm, measure) -> seconds, one per repetition
    peaks = {}    # (wm, n) -> KiB
    for rep in range(args.repeat):
        for wm in wms:
            for n in sizes:
                v = run.map_release(wm, n)
                samples.setdefault((wm, f"map {n}"), []).append(v["map"])
                samples.setdefault((wm, f"release {n}"), []).append(v["release"])
                peaks[(wm, n)] = max(peaks.get((wm, n), 0), v["rss"])
                print(f"run {rep + 1}: {wm:7} N={n:5}  map {v['map'] * 1000:9.1f} ms  "
                      f"release {v['release'] * 1000:9.1f} ms  "
                      f"peak RSS {v['rss'] / 1024:6.1f} MiB", file=sys.stderr)
            s = run.startup(wm, args.startup)["startup"]
            samples.setdefault((wm, f"start-up {args.startup}"), []).append(s)
            print(f"run {rep + 1}: {wm:7} start-up capture of {args.startup}: {s * 1000:9.1f} ms",
                  file=sys.stderr)
    results = {k: statistics.median(v) for k, v in samples.items()}
    rss = peaks

    measures = [f"{k} {n}" for n in sizes for k in ("map", "release")]
    measures.append(f"start-up {args.startup}")
    # Ratios need the floor; a run without it shows the times alone.
    rated = [w for w in wms if w != "floor"] if "floor" in wms else []
    print("| measure | " + " | ".join(wms + [f"{w}/floor" for w in rated]) + " |")
    print("|" + "---|" * (1 + len(wms) + len(rated)))
    for m in measures:
        cells = [f"{results[(w, m)]*1000:.1f} ms" for w in wms]
        ratios = [f"{results[(w, m)] / results[('floor', m)]:.2f}x" for w in rated]
        print(f"| {m} | " + " | ".join(cells + ratios) + " |")
    print()
    # Per window: a cost that grows with the number of windows shows here.
    print("| time per window | " + " | ".join(wms) + " |")
    print("|" + "---|" * (1 + len(wms)))
    for m in measures[:-1]:
        n = int(m.split()[1])
        print(f"| {m} | " + " | ".join(f"{results[(w, m)] / n * 1e6:.0f} us" for w in wms) + " |")
    print()
    print("| peak RSS | " + " | ".join(wms) + " |")
    print("|" + "---|" * (1 + len(wms)))
    for n in sizes:
        print(f"| N={n} | " + " | ".join(f"{rss[(w, n)] / 1024:.1f} MiB" for w in wms) + " |")
    shutil.rmtree(home, ignore_errors=True)


if __name__ == "__main__":
    main()
