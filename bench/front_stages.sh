#!/usr/bin/env bash
# The front stages beside the main job, whole processes on one generated source: quillmap
# without options, with a copy path (the source holds no COPY), with --fold-case and with
# --copybook, taking turns run by run; then a program of many COPY ... REPLACING statements
# of one small copybook, beside the binary named in QUILLMAP_BASELINE when it is set (the
# two outputs, console and RECTABLE.DAT, must be the same byte for byte). Prints the medians,
# the ratios, the throughput, the peak resident memory at LINES and ten times LINES (and at
# COPIES and a tenth of COPIES), and whether each target is met.
#   bench/front_stages.sh [BUILD_DIR] [LINES] [RUNS] [COPIES]
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-build-bench}
case "$build" in /*) ;; *) build="$root/$build" ;; esac
lines=${2:-100000}
runs=${3:-7}
copies=${4:-100000}
baseline=${QUILLMAP_BASELINE:-}

cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DQUILLMAP_BENCH=ON \
  -DQUILLMAP_TESTS=OFF >/dev/null
cmake --build "$build" --target quillmap gen_source gen_copies >/dev/null
q="$build/quillmap"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cp "$root/data/STRTABLE.TXT" "$work/"
mkdir -p "$work/cpy"
"$build/gen_source" "$lines" >"$work/BIG.CBL"
"$build/gen_source" "$((lines * 10))" >"$work/HUGE.CBL"
"$build/gen_copies" "$copies" "$work/many" >/dev/null
"$build/gen_copies" "$((copies / 10))" "$work/few" >/dev/null
cp "$work/STRTABLE.TXT" "$work/many/"
cp "$work/STRTABLE.TXT" "$work/few/"
bytes=$(stat -c %s "$work/BIG.CBL")
copyBytes=$(stat -c %s "$work/many/MANY.CBL")
cd "$work"

. "$root/bench/timing.sh"

# Each variant once as a warm-up, then all of them in turn, RUNS times.
variants=("main job|" "-I (no COPY)|-I cpy" "--fold-case|--fold-case" "--copybook|--copybook")
for v in "${variants[@]}"; do "$q" ${v#*|} BIG.CBL >/dev/null 2>&1 || true; done
for i in "${!variants[@]}"; do : >"t$i"; done
for _ in $(seq "$runs"); do
  for i in "${!variants[@]}"; do seconds "$q" ${variants[$i]#*|} BIG.CBL >>"t$i"; done
done
ok=1
echo "front stages: $lines lines, $bytes bytes (generated), nothing to expand; $runs runs each, medians"
main=$(median <t0)
for i in "${!variants[@]}"; do
  v=${variants[$i]}
  t=$(median <"t$i")
  ratio=$(echo "$t / $main" | bc -l)
  rss=$(peak_kb "$q" ${v#*|} BIG.CBL)
  rss10=$(peak_kb "$q" ${v#*|} HUGE.CBL)
  printf '%-14s %8.4f s  %7.1f MB/s  %5.2f x main   peak RSS %s KB at %s lines, %s KB at %s lines\n' \
    "${v%%|*}" "$t" "$(echo "$bytes / $t / 1000000" | bc -l)" "$ratio" "$rss" "$lines" "$rss10" "$((lines * 10))"
  if [ "$i" -gt 0 ] && [ "$(echo "$ratio > 1.5" | bc)" -eq 1 ]; then echo "  target within 1.5 x main: NOT met"; ok=0; fi
  if [ "$rss" -ge 8192 ] || [ "$rss10" -ge 8192 ]; then echo "  target peak RSS < 8 MB: NOT met"; ok=0; fi
done

echo "many COPY ... REPLACING: $copies statements, $copyBytes bytes of source"
cd "$work/many"
rss=$(peak_kb "$q" -I cpy MANY.CBL)
rss10=$(cd "$work/few" && peak_kb "$q" -I cpy MANY.CBL)
printf 'peak RSS       %s KB at %s COPY statements, %s KB at %s\n' "$rss" "$copies" "$rss10" "$((copies / 10))"
if [ "$rss" -ge 8192 ] || [ "$rss10" -ge 8192 ]; then echo "  target peak RSS < 8 MB: NOT met"; ok=0; fi
"$q" -I cpy MANY.CBL >new.out 2>&1 || true
cp RECTABLE.DAT new.dat
: >tn
if [ -n "$baseline" ]; then
  "$baseline" -I cpy MANY.CBL >base.out 2>&1 || true
  cp RECTABLE.DAT base.dat
  if cmp -s new.out base.out && cmp -s new.dat base.dat; then echo "output: the same as $baseline, byte for byte"; else echo "output: DIFFERS from $baseline"; ok=0; fi
  : >tb
fi
for _ in $(seq "$runs"); do
  seconds "$q" -I cpy MANY.CBL >>tn
  [ -n "$baseline" ] && seconds "$baseline" -I cpy MANY.CBL >>tb
done
tnew=$(median <tn)
printf 'quillmap       %8.4f s  %7.2f MB/s of source\n' "$tnew" "$(echo "$copyBytes / $tnew / 1000000" | bc -l)"
if [ -n "$baseline" ]; then
  tbase=$(median <tb)
  ratio=$(echo "$tbase / $tnew" | bc -l)
  printf 'baseline       %8.4f s  %7.2f MB/s of source\n' "$tbase" "$(echo "$copyBytes / $tbase / 1000000" | bc -l)"
  printf 'ratio baseline / quillmap %.1f\n' "$ratio"
  if [ "$(echo "$ratio >= 20" | bc)" -eq 1 ]; then echo "target 20 x the baseline: met"; else echo "target 20 x the baseline: NOT met"; ok=0; fi
fi
[ "$ok" -eq 1 ]
