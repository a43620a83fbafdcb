#!/bin/sh
# Fails when a C or C++ source of the project differs from what clang-format
# makes of it with the tree's .clang-format, and names each such file with
# the number of its lines that would change. `clang-format -i FILE` fixes one.
# Usage: scripts/check-format.sh [source-root]
set -u
. "$(cd "$(dirname "$0")" && pwd)/source-files.sh"
root=${1:-"$(dirname "$0")/.."}
cd "$root" || exit 2
format=${CLANG_FORMAT:-clang-format}
command -v "$format" >/dev/null || { echo "$0: no $format (scripts/install-deps.sh installs it)" >&2; exit 2; }
if [ ! -f .clang-format ]; then
    echo "$0: no .clang-format in $(pwd)" >&2
    exit 2
fi

files=$(source_files '*.cc' '*.h' '*.cpp' '*.hpp' '*.c')

# One line per differing file: "file: N lines to change".
differ=$(printf '%s\n' "$files" | grep . | xargs -P "$(nproc)" -I{} sh -c '
    n=$("$0" --style=file "$1" | diff "$1" - | grep -c "^[<>]")
    [ "$n" -eq 0 ] || echo "$1: $n lines to change"' "$format" {} | sort)
if [ -n "$differ" ]; then
    printf '%s\n' "$differ" >&2
    echo "$0: $(printf '%s\n' "$differ" | wc -l) files differ from .clang-format;" \
        "clang-format -i FILE formats one" >&2
    exit 1
fi
exit 0
