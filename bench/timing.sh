# Helpers of the whole-process comparisons (sourced by compare.sh, front_stages.sh and data_compare.sh).

median() { sort -g | awk '{a[NR]=$1} END {print (NR%2) ? a[(NR+1)/2] : (a[NR/2]+a[NR/2+1])/2}'; }
# Wall-clock seconds of one run of "$@", output discarded, from the shell's own clock to the
# microsecond (`time` shows at most three decimals, cut rather than rounded: a whole
# millisecond of a 20 ms run).
seconds() {
  local start end
  start=$EPOCHREALTIME
  "$@" >/dev/null 2>&1 || true
  end=$EPOCHREALTIME
  echo "${end/,/.} - ${start/,/.}" | bc -l
}
peak_kb() { /usr/bin/time -f %M "$@" 2>&1 >/dev/null | tail -n 1; }
