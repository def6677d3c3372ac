#!/usr/bin/env bash
# The data reader on a generated fixed-length EBCDIC file of mixed fields (100-byte records:
# text, zoned, packed, binary, long hexadecimal floating point, a table), decoded to CSV with
# one thread and with all of them, side by side with `iconv -f IBM037 -t UTF-8` on the same
# file (the floor of converting the bytes alone). The runs take turns; the script prints the
# medians, the throughput per thread, the speed-up, the peak resident memory and the load
# of the machine before and after.
#   bench/data_compare.sh [BUILD_DIR] [MEGABYTES] [RUNS] [THREADS]
# The file and the CSV go to a temporary folder (QUILLMAP_BENCH_TMP, default the system's),
# removed at the end; the CSV is written to a file there, as a user's would be.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-build-bench}
case "$build" in /*) ;; *) build="$root/$build" ;; esac
mb=${2:-1000}
runs=${3:-5}
threads=${4:-$(nproc)}

cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DQUILLMAP_BENCH=ON \
  -DQUILLMAP_TESTS=OFF >/dev/null
cmake --build "$build" --target quillmap gen_ebcdic >/dev/null
work=$(mktemp -d "${QUILLMAP_BENCH_TMP:-${TMPDIR:-/tmp}}/quillmap-data-bench-XXXXXX")
trap 'rm -rf "$work"' EXIT
cp "$root/data/STRTABLE.TXT" "$work/"
"$build/gen_ebcdic" "$mb" "$work/BIG.DAT" "$work/BREC.CPY"
bytes=$(stat -c %s "$work/BIG.DAT")
cd "$work"

. "$root/bench/timing.sh"
q() { "$build/quillmap" data --copybook --rules ibm --encoding cp037 --threads "$1" \
        BREC.CPY BIG.DAT --csv OUT.CSV; }
conv() { iconv -f IBM037 -t UTF-8 BIG.DAT >OUT.TXT; }

echo "load before: $(cut -d' ' -f1-3 /proc/loadavg) ($(nproc) processors)"
q 1; conv   # warm the page cache
csv_bytes=$(stat -c %s OUT.CSV)
: >one.times; : >all.times; : >iconv.times
for _ in $(seq "$runs"); do
  seconds q 1 >>one.times
  seconds q "$threads" >>all.times
  seconds conv >>iconv.times
done
one=$(median <one.times); all=$(median <all.times); ic=$(median <iconv.times)
rate() { echo "scale=1; $bytes / $1 / 1000000" | bc -l; }
echo "file: $bytes bytes of 100-byte records; CSV: $csv_bytes bytes; $runs runs each"
printf 'quillmap data, 1 thread:    %8.3f s  %7s MB/s\n' "$one" "$(rate "$one")"
printf 'quillmap data, %2d threads:  %8.3f s  %7s MB/s  (%s MB/s per thread, speed-up %s)\n' \
  "$threads" "$all" "$(rate "$all")" "$(echo "scale=1; $bytes / $all / 1000000 / $threads" | bc -l)" \
  "$(echo "scale=2; $one / $all" | bc -l)"
printf 'iconv -f IBM037 -t UTF-8:   %8.3f s  %7s MB/s\n' "$ic" "$(rate "$ic")"
qargs=(data --copybook --rules ibm --encoding cp037 BREC.CPY BIG.DAT --csv OUT.CSV)
echo "peak resident memory: 1 thread $(peak_kb "$build/quillmap" "${qargs[@]}" --threads 1) KB," \
  "$threads threads $(peak_kb "$build/quillmap" "${qargs[@]}" --threads "$threads") KB," \
  "iconv $(peak_kb iconv -f IBM037 -t UTF-8 BIG.DAT) KB"
echo "load after: $(cut -d' ' -f1-3 /proc/loadavg)"
