#!/bin/sh
# The benchmarks: first the smart-placement search on its own, then the
# pager's page changes with 2000 windows, then the capture benchmark, which
# builds the floor window manager and the timing client next to the build
# and runs every manager on fresh Xvfb servers.
# Usage: bench/run.sh BUILD_DIR [run_bench.py options]
set -e
build=${1:-build}
shift || true
here=$(dirname "$0")
mkdir -p "$build/bench"
c++ -O2 -std=c++20 -Wall -Wextra -I"$here/../src" -I"$here/../tests/unit" -o "$build/bench/placement_bench" \
    "$here/placement_bench.cc" "$here/../src/ops/free_spot.cc" -lbenchmark -lpthread
"$build/bench/placement_bench"
/usr/bin/python3 "$here/pager_bench.py" "$build"
# Title redraws with a core and an Xft font, against the build's own code,
# on a private Xvfb large enough to show all 2000 titles.
c++ -O2 -std=c++20 -Wall -Wextra -I"$here/../src" -I"$here/../modlib/include" -o "$build/bench/title_bench" \
    "$here/title_bench.cc" "$build/libortzcore.a" "$build/libortzutf8.a" $(pkg-config --libs x11 xext xpm xrandr x11-xcb xcb xcb-shape xft fontconfig) \
    -lbenchmark -lpthread
xvfb-run -a -s "-screen 0 4800x2400x24 -nolisten tcp" "$build/bench/title_bench"
c++ -O2 -std=c++20 -Wall -Wextra -o "$build/bench/floor_wm" "$here/floor_wm.cc" -lX11
c++ -O2 -std=c++20 -Wall -Wextra -o "$build/bench/bench_client" "$here/bench_client.cc" -lX11
exec /usr/bin/python3 "$here/run_bench.py" "$build" "$@"
