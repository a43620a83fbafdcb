# Sourced by the source checks: source_files PATTERN... prints the project's
# files whose names match one of the shell patterns, relative to the current
# directory: the files git tracks in a checkout, else every such file
# outside the build directories.
source_files() {
    if git rev-parse --is-inside-work-tree >/dev/null 2>&1; then
        git ls-files "$@"
        return
    fi
    find . -path ./build -prune -o -path './build-*' -prune -o -type f -print |
        sed 's|^\./||' | while read -r f; do
            for p in "$@"; do
                case ${f##*/} in $p) echo "$f"; break ;; esac
            done
        done
}

# forbid_calls REGEX MESSAGE ALLOWED FILE... : prints file:line: MESSAGE for
# each call matching REGEX (what follows // on a line is a comment) in the
# files, except in those ALLOWED lists as "file count" lines with exactly
# that many calls (so a new one there fails too). Returns 1 on any finding.
forbid_calls() {
    regex=$1 message=$2 allowed=$3
    shift 3
    status=0
    for f in "$@"; do
        [ -f "$f" ] || continue
        hits=$(sed 's|//.*||' "$f" | grep -nE "$regex" | cut -d: -f1)
        [ -n "$hits" ] || continue
        count=$(printf '%s\n' "$hits" | wc -l)
        expected=$(printf '%s\n' "$allowed" | awk -v f="$f" '$1 == f { print $2 }')
        [ "$count" = "${expected:-0}" ] && continue
        for line in $hits; do
            echo "$f:$line: $message" >&2
        done
        if [ -n "$expected" ]; then
            echo "$f: $count such calls where the allow-list has $expected" >&2
        fi
        status=1
    done
    return $status
}
