#!/bin/sh
# Runs every test in each given build tree (the normal and the sanitizer
# build) and ends with the test runners' summary lines.
set -u
status=0
summary=""
for dir in "$@"; do
    echo "=== tests in $dir"
    if ! ctest --test-dir "$dir" --output-on-failure; then
        status=1
    fi
    log="$dir/Testing/Temporary/LastTest.log"
    if [ -f "$log" ]; then
        lines=$(grep -E '^\[  PASSED  \]|^\[  FAILED  \]|^[0-9]+ (passed|failed)|^=+ .*(passed|failed|error).* in [0-9.]+s' "$log" | sed "s|^|$dir: |")
        summary="$summary
$lines"
    fi
done
echo "=== summary"
printf '%s\n' "$summary" | sed '/^$/d'
exit $status
