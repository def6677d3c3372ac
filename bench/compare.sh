#!/usr/bin/env bash
# Whole-process comparison on one generated source: quillmap (through PTHOOK), GnuCOBOL's
# syntax check (the check a user would otherwise run) and cat as the floor, several runs
# each. Prints the medians, the ratios, quillmap's throughput and its peak resident memory
# for LINES and for ten times LINES, and whether the targets are met.
#   bench/compare.sh [BUILD_DIR] [LINES] [RUNS]      (QUILLMAP_BENCH_PIN=0: not pinned)
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-build-bench}
case "$build" in /*) ;; *) build="$root/$build" ;; esac
lines=${2:-100000}
runs=${3:-7}

cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DQUILLMAP_BENCH=ON \
  -DQUILLMAP_TESTS=OFF >/dev/null
cmake --build "$build" --target quillmap gen_source >/dev/null
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cp "$root/data/STRTABLE.TXT" "$work/"
"$build/gen_source" "$lines" >"$work/BIG.CBL"
"$build/gen_source" "$((lines * 10))" >"$work/HUGE.CBL"
bytes=$(stat -c %s "$work/BIG.CBL")
cd "$work"

. "$root/bench/timing.sh"

# The programs take turns, run by run, after one warm-up run each: a shared machine whose
# speed drifts during the measurement then slows all of them alike, and the ratios hold.
# They also all run on one processor, the one the script starts on (QUILLMAP_BENCH_PIN=0
# lets the system place them). On a virtual machine a processor that has been idle may run
# the same work up to half as fast again as a busy one (its host shares it out), and the
# system tends to start a short process on an idle processor: unpinned, a 20 ms run is
# timed on a slow processor and a 3 s run mostly on a fast one. Pinned to one processor,
# which the programs keep busy by turns, each is timed in the same state.
placement="unpinned"
if [ "${QUILLMAP_BENCH_PIN:-1}" != 0 ] && command -v taskset >/dev/null; then
  cpu=$(awk '{print $39}' /proc/self/stat 2>/dev/null || true)
  if [ -n "$cpu" ] && taskset -cp "$cpu" $$ >/dev/null 2>&1; then placement="pinned to processor $cpu"; fi
fi
have_cobc=0
command -v cobc >/dev/null && have_cobc=1
"$build/quillmap" BIG.CBL >/dev/null 2>&1 || true
cat BIG.CBL >/dev/null
[ "$have_cobc" -eq 1 ] && { cobc -std=mf -fsyntax-only BIG.CBL >/dev/null 2>&1 || true; }
: >q.times; : >c.times; : >k.times
for _ in $(seq "$runs"); do
  seconds "$build/quillmap" BIG.CBL >>q.times
  seconds cat BIG.CBL >>c.times
  [ "$have_cobc" -eq 1 ] && seconds cobc -std=mf -fsyntax-only BIG.CBL >>k.times
done
q=$(median <q.times)
c=$(median <c.times)
rss=$(peak_kb "$build/quillmap" BIG.CBL)
rss10=$(peak_kb "$build/quillmap" HUGE.CBL)
mbs=$(echo "$bytes / $q / 1000000" | bc -l)
echo "source: $lines lines, $bytes bytes (generated); $runs runs each, medians, $placement"
printf 'quillmap            %8.4f s  %7.1f MB/s\n' "$q" "$mbs"
printf 'cat                 %8.4f s\n' "$c"
printf 'peak RSS            %s KB at %s lines, %s KB at %s lines\n' "$rss" "$lines" "$rss10" "$((lines * 10))"
ok=1
if [ "$have_cobc" -eq 1 ]; then
  k=$(median <k.times)
  ratio=$(echo "$k / $q" | bc -l)
  printf 'cobc -fsyntax-only  %8.4f s\n' "$k"
  printf 'ratio cobc / quillmap %.1f, quillmap / cat %.1f\n' "$ratio" "$(echo "$q / $c" | bc -l)"
  if [ "$(echo "$ratio >= 100" | bc)" -eq 1 ]; then echo "target 100x cobc: met"; else echo "target 100x cobc: NOT met"; ok=0; fi
else
  echo "cobc not found: no compiler comparison"
fi
if [ "$(echo "$mbs >= 100" | bc)" -eq 1 ]; then echo "target 100 MB/s: met"; else echo "target 100 MB/s: NOT met"; ok=0; fi
if [ "$rss" -lt 8192 ] && [ "$rss10" -lt 8192 ]; then echo "target peak RSS < 8 MB at both sizes: met"; else echo "target peak RSS < 8 MB at both sizes: NOT met"; ok=0; fi
# The front stages beside the main job, on the same processor (QUILLMAP_BASELINE: a binary to
# compare COPY expansion with).
"$root/bench/front_stages.sh" "$build" "$lines" "$runs" || ok=0
[ "$ok" -eq 1 ]
