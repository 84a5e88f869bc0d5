#!/bin/sh
# cpr-meter analyse on a one-hour recording next to wc -l on the same file.
# usage: bench/measure/analyse_vs_wc.sh BUILD_DIR
set -eu
build=${1:?usage: analyse_vs_wc.sh BUILD_DIR}
here=$(cd "$(dirname "$0")" && pwd)
file=${TMPDIR:-/tmp}/cpr-meter-hour-$$.csv
trap 'rm -f "$file"' EXIT
/usr/bin/python3 "$here/../../tools/simdata/generate.py" --csv "$file" --seconds 3600
echo "recording: $(wc -l < "$file") lines, $(wc -c < "$file") bytes"
best() {  # best wall time of five runs, in ms
    b=""
    for _ in 1 2 3 4 5; do
        s=$(date +%s%N); "$@" > /dev/null; e=$(date +%s%N)
        t=$(( (e - s) / 1000000 ))
        if [ -z "$b" ] || [ "$t" -lt "$b" ]; then b=$t; fi
    done
    echo "$b"
}
echo "wc -l                  $(best wc -l "$file") ms"
echo "cpr-meter analyse      $(best "$build/tools/cpr-meter/cpr-meter" analyse "$file") ms"
echo "cpr-meter analyse json $(best "$build/tools/cpr-meter/cpr-meter" analyse --json "$file") ms"
