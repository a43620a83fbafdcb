#!/bin/sh
# Runs clang-tidy with the checks of .clang-tidy over every C and C++ source
# of the project, and fails on any finding, printed as file:line:col. The
# sources of the build come with the compile database of a configured build
# directory; those built elsewhere (bench/ by bench/run.sh, fuzz/ only with
# ORTZ_FUZZ) get the flags they are built with. Headers are checked through
# the sources that include them.
# Usage: scripts/check-tidy.sh [build-dir [source-root]]   (default: build, the tree)
set -u
. "$(cd "$(dirname "$0")" && pwd)/source-files.sh"
build=${1:-build}
case $build in /*) ;; *) build=$(pwd)/$build ;; esac
root=$(cd "${2:-"$(dirname "$0")/.."}" && pwd) || exit 2
tidy=${CLANG_TIDY:-clang-tidy}
command -v "$tidy" >/dev/null || { echo "$0: no $tidy (scripts/install-deps.sh installs it)" >&2; exit 2; }
db=$build/compile_commands.json
if [ ! -f "$db" ]; then
    echo "$0: no $db; configure the build first (make build)" >&2
    exit 2
fi
cd "$root" || exit 2
# The tree's own headers only, its path taken literally.
headers="^$(printf '%s' "$root" | sed 's/[].[^$*+?(){}|\\]/\\&/g')/"

files=$(source_files '*.cc' '*.cpp' '*.c')
# What bench/ and fuzz/ are compiled with, for the sources the database lacks.
extra="-std=c++20 -D_GLIBCXX_ASSERTIONS -Isrc -Imodlib/include -Itests/unit \
$(pkg-config --cflags x11 xext xpm xrandr x11-xcb xcb xcb-shape xft fontconfig)"

tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
sed -n 's/^ *"file": *"\(.*\)",\{0,1\} *$/\1/p' "$db" >"$tmp/known"
export tidy build root headers extra tmp
printf '%s\n' "$files" | grep . | xargs -P "$(nproc)" -I{} sh -c '
    if grep -qxF "$root/$1" "$tmp/known"; then
        "$tidy" -quiet "-header-filter=$headers" -p "$build" "$1"
    else
        "$tidy" -quiet "-header-filter=$headers" "$1" -- $extra
    fi' sh {} >"$tmp/out" 2>&1

# Each finding once (a header's come from every source that includes it),
# relative to the tree.
found=$(grep -E '^[^ :]+:[0-9]+:[0-9]+: (warning|error):' "$tmp/out" | sed "s|^$root/||" | sort -u)
if [ -n "$found" ]; then
    printf '%s\n' "$found" >&2
    echo "$0: $(printf '%s\n' "$found" | wc -l) clang-tidy findings; fix each, or silence" \
        "a false positive with // NOLINT(check-name): why" >&2
    exit 1
fi
# A source clang cannot compile is a failure too, even without a located error.
if grep -qE 'error:|Error while processing' "$tmp/out"; then
    cat "$tmp/out" >&2
    exit 1
fi
exit 0
