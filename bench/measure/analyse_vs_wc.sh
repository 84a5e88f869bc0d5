#!/bin/sh
# cpr-meter analyse on a four-hour recording next to wc -l on the same file, two ways: the
# instructions each executes (valgrind's callgrind, all threads, the same on a busy machine as
# on an idle one) and the best wall and processor time of five runs; each with its ratio to
# wc -l (the goal: at most 5 times). The file is read once: its lines scanned on several
# threads, checked in order on one, measured on another.
# usage: bench/measure/analyse_vs_wc.sh BUILD_DIR [SECONDS]
set -eu
build=${1:?usage: analyse_vs_wc.sh BUILD_DIR [SECONDS]}
seconds=${2:-14400}
here=$(cd "$(dirname "$0")" && pwd)
dir=$(mktemp -d "${TMPDIR:-/tmp}/cpr-meter-speed.XXXXXX")
trap 'rm -rf "$dir"' EXIT
file=$dir/long.csv
/usr/bin/python3 "$here/../../tools/simdata/generate.py" --csv "$file" --seconds "$seconds"
echo "recording: $seconds s, $(wc -l < "$file") lines, $(wc -c < "$file") bytes"
meter=$build/tools/cpr-meter/cpr-meter
ratio() { awk "BEGIN { printf \"%.1f\", $1 / $2 }"; }

instructions() {  # instructions executed, all threads
    valgrind --tool=callgrind --callgrind-out-file="$dir/callgrind" "$@" > /dev/null 2> "$dir/log"
    sed -n 's/.*Collected : *//p' "$dir/log"
}
if command -v valgrind > /dev/null; then
    iwc=$(instructions wc -l "$file")
    itext=$(instructions "$meter" analyse "$file")
    ijson=$(instructions "$meter" analyse --json "$file")
    echo "instructions:"
    echo "  wc -l                  $iwc"
    echo "  cpr-meter analyse      $itext  ($(ratio "$itext" "$iwc") x wc -l)"
    echo "  cpr-meter analyse json $ijson  ($(ratio "$ijson" "$iwc") x wc -l)"
else
    echo "instructions: valgrind is not installed"
fi

best() {  # best wall time (µs) and best processor time (user + system, ms) of five runs
    bw="" bc=""
    for _ in 1 2 3 4 5; do
        start=$(date +%s%N)
        /usr/bin/time -f "%U %S" -o "$dir/time" "$@" > /dev/null
        end=$(date +%s%N)
        w=$(( (end - start) / 1000 ))
        read -r u s < "$dir/time"
        c=$(awk "BEGIN { print int(($u + $s) * 1000) }")
        if [ -z "$bw" ] || [ "$w" -lt "$bw" ]; then bw=$w; fi
        if [ -z "$bc" ] || [ "$c" -lt "$bc" ]; then bc=$c; fi
    done
    echo "$bw $bc"
}
set -- $(best wc -l "$file"); wcw=$1
set -- $(best "$meter" analyse "$file"); tw=$1; tc=$2
set -- $(best "$meter" analyse --json "$file"); jw=$1; jc=$2
echo "seconds (best of five; processor time counts in 10 ms):"
echo "  wc -l                  $((wcw / 1000)) ms wall"
echo "  cpr-meter analyse      $((tw / 1000)) ms wall, $tc ms processor  ($(ratio "$tw" "$wcw") x wc -l)"
echo "  cpr-meter analyse json $((jw / 1000)) ms wall, $jc ms processor  ($(ratio "$jw" "$wcw") x wc -l)"
