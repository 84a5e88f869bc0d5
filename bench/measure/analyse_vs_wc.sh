#!/bin/sh
# cpr-meter analyse on a four-hour recording next to wc -l on the same file: best wall time
# of five runs each, and their ratio (the goal: at most 5 times wc -l). The file is read once,
# in pieces on several threads, and measured in g and in m/s² side by side: the figure
# depends on the cores that are free.
# usage: bench/measure/analyse_vs_wc.sh BUILD_DIR [SECONDS]
set -eu
build=${1:?usage: analyse_vs_wc.sh BUILD_DIR [SECONDS]}
seconds=${2:-14400}
here=$(cd "$(dirname "$0")" && pwd)
file=${TMPDIR:-/tmp}/cpr-meter-long-$$.csv
trap 'rm -f "$file"' EXIT
/usr/bin/python3 "$here/../../tools/simdata/generate.py" --csv "$file" --seconds "$seconds"
echo "recording: $seconds s, $(wc -l < "$file") lines, $(wc -c < "$file") bytes"
best() {  # best wall time of five runs, in µs
    b=""
    for _ in 1 2 3 4 5; do
        s=$(date +%s%N); "$@" > /dev/null; e=$(date +%s%N)
        t=$(( (e - s) / 1000 ))
        if [ -z "$b" ] || [ "$t" -lt "$b" ]; then b=$t; fi
    done
    echo "$b"
}
meter=$build/tools/cpr-meter/cpr-meter
wc=$(best wc -l "$file")
text=$(best "$meter" analyse "$file")
json=$(best "$meter" analyse --json "$file")
ratio() { awk "BEGIN { printf \"%.1f\", $1 / $2 }"; }
echo "wc -l                  $((wc / 1000)) ms"
echo "cpr-meter analyse      $((text / 1000)) ms  ($(ratio "$text" "$wc") x wc -l)"
echo "cpr-meter analyse json $((json / 1000)) ms  ($(ratio "$json" "$wc") x wc -l)"
