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
