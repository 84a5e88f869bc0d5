#!/bin/sh
# Peak memory of cpr-meter analyse on a one-minute and on a four-hour recording: the tool
# streams its input, so the two should lie within a few MB of each other.
# usage: bench/measure/peak_memory.sh BUILD_DIR [CPR_METER]
set -eu
build=${1:?usage: peak_memory.sh BUILD_DIR [CPR_METER]}
meter=${2:-$build/tools/cpr-meter/cpr-meter}
here=$(cd "$(dirname "$0")" && pwd)
dir=$(mktemp -d "${TMPDIR:-/tmp}/cpr-meter-memory.XXXXXX")
trap 'rm -rf "$dir"' EXIT
peak() {  # peak resident set size in kB, and the verdict line
    /usr/bin/time -v "$@" 2> "$dir/time" > "$dir/out" || true
    kb=$(sed -n 's/.*Maximum resident set size (kbytes): //p' "$dir/time")
    echo "$kb kB  $(grep verdict "$dir/out" | tr -s ' ')"
}
for seconds in 60 14400; do
    file=$dir/recording-$seconds.csv
    /usr/bin/python3 "$here/../../tools/simdata/generate.py" --csv "$file" --seconds "$seconds"
    echo "$seconds s ($(wc -c < "$file") bytes):"
    echo "  file          $(peak "$meter" analyse "$file")"
    echo "  pipe          $(peak sh -c "cat '$file' | '$meter' analyse -")"
    echo "  json          $(peak "$meter" analyse --json "$file")"
    echo "  chart         $(peak "$meter" analyse --chart "$dir/chart.svg" "$file")"
done
