#!/bin/sh
# Builds the libFuzzer targets (clang, ASan + UBSan) in the given build tree,
# replays every corpus file (seeds and the inputs of faults found before),
# then fuzzes each target for FUZZ_SECONDS. Any crash, sanitizer report,
# leak or hang fails the run; its input is left in <build>/fuzz-findings.
#   scripts/fuzz.sh build-fuzz [target...]     targets: config module_input size_hints net_icon
set -eu
dir=${1:-build-fuzz}
[ $# -gt 0 ] && shift
targets=${*:-"config module_input size_hints net_icon"}
seconds=${FUZZ_SECONDS:-30}
jobs=${JOBS:-$(nproc 2>/dev/null || echo 2)}
src=$(cd "$(dirname "$0")/.." && pwd)

CC=clang CXX=clang++ cmake -S "$src" -B "$dir" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DORTZ_FUZZ=ON >/dev/null
for t in $targets; do
    cmake --build "$dir" -j "$jobs" --target "${t}_fuzz" >/dev/null
done

findings="$dir/fuzz-findings"
mkdir -p "$findings"
export ASAN_OPTIONS=detect_leaks=1:abort_on_error=0
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
status=0
for t in $targets; do
    bin="$dir/fuzz/${t}_fuzz"
    seeds="$src/fuzz/corpus/$t"
    # New inputs go to a work corpus in the build tree, never into the repository.
    work="$dir/fuzz-corpus/$t"
    mkdir -p "$work"
    [ "$t" = config ] && cp "$src/data/system.ortzOS2rc" "$work/"
    echo "=== fuzz $t: replay of $seeds"
    if ! "$bin" -runs=0 "$seeds" >"$findings/$t-replay.log" 2>&1; then
        tail -40 "$findings/$t-replay.log"
        status=1
        continue
    fi
    echo "=== fuzz $t: ${seconds}s"
    if "$bin" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 -print_final_stats=1 \
            -artifact_prefix="$findings/$t-" "$work" "$seeds" >"$findings/$t.log" 2>&1; then
        grep -E '^stat::number_of_executed_units|^Done' "$findings/$t.log" || true
    else
        tail -40 "$findings/$t.log"
        echo "fuzz $t failed; the input is in $findings" >&2
        status=1
    fi
done
exit $status
