#!/usr/bin/env bash
# A zoom series into the boundary between trained cells and the rest: finds
# a boundary point by bisection along the learning rate at one beta, then
# sweeps frames of N x N cells centred on it, each 10 times narrower than the
# last, and prints the boundary's box-counting dimension for every frame and
# the median of the local slopes over all frames.
#
# Usage: bench/zoom_series.sh DIR LIMIT BETA RATE_TRAINED RATE_NOT [N] [FRAMES] [FIRST_STEP_EXP] [THREADS]
#   DIR            where the frames go (state files, pictures, reports); made if missing
#   LIMIT          --limit-epok of every cell
#   BETA           the beta of the bisection (a decimal)
#   RATE_TRAINED   a learning rate trained within LIMIT at BETA ...
#   RATE_NOT       ... and one that is not; the boundary lies between them
#   N              cells on a frame's side (default 256, even)
#   FRAMES         number of frames (default 13)
#   FIRST_STEP_EXP the first frame's step is 2e-FIRST_STEP_EXP (default 3)
#   THREADS        --watki (default 6)
# XOR_SWEEP names the program (default build/xor_sweep).
#
# Resumable: every frame keeps its state file, so the same command after a
# stop goes on from the cells already trained; a finished frame is skipped.
# Values are worked out as whole numbers of 1e-15, exact in decimal, and
# handed to xor_sweep as such; the last usable frame has a step of 2e-15.
set -euo pipefail
[ $# -ge 5 ] || { sed -n '8,19p' "$0" >&2; exit 2; }
dir=$1 limit=$2 beta=$3 trained=$4 untrained=$5
n=${6:-256} frames=${7:-13} first=${8:-3} threads=${9:-6}
sweep=${XOR_SWEEP:-build/xor_sweep}
[ $((n % 2)) -eq 0 ] && [ "$n" -ge 2 ] || { echo "N must be even" >&2; exit 2; }
[ "$first" -ge 0 ] && [ $((first + frames - 1)) -le 15 ] ||
  { echo "frames past a step of 2e-15 are below a double's resolution" >&2; exit 2; }
mkdir -p "$dir"

# A decimal with at most 15 places as a whole number of 1e-15.
units() {
  python3 -c 'import sys; from decimal import Decimal as D; v = D(sys.argv[1]) * 10**15
assert v == v.to_integral_value(), "more than 15 decimal places"; print(int(v))' "$1"
}
text() { echo "${1}e-15"; }

# 0 when the cell (rate in units, beta) trains within the limit.
trains() {
  local row
  row=$("$sweep" --uczenie "$(text "$1")" --beta "$beta" --limit-epok "$limit" --csv | tail -1)
  [ "${row##*,}" = nauczona ]
}

centre_file=$dir/centre
if [ ! -s "$centre_file" ]; then
  lo=$(units "$trained") hi=$(units "$untrained")
  trains "$lo" || { echo "rate $trained does not train within $limit at beta $beta" >&2; exit 2; }
  ! trains "$hi" || { echo "rate $untrained trains within $limit at beta $beta" >&2; exit 2; }
  while [ $((lo - hi)) -gt 1 ] || [ $((hi - lo)) -gt 1 ]; do
    mid=$(((lo + hi) / 2))
    if trains "$mid"; then lo=$mid; else hi=$mid; fi
  done
  echo "$lo" > "$centre_file.new" && mv "$centre_file.new" "$centre_file"
fi
centre=$(cat "$centre_file")
beta_units=$(units "$beta")
echo "punkt granicy: wsp_ucz $(text "$centre") (nauczona), beta $beta, limit $limit"

# One axis of frame $1: OD:DO:KROK around $2 (units).
axis() {
  local step=$((2 * 10 ** (15 - first - $1))) from
  from=$(($2 / step * step - n / 2 * step))
  echo "$(text "$from"):$(text $((from + (n - 1) * step))):$(text "$step")"
}

has_dimension=0
if "$sweep" --help | grep -q -- --wymiar; then has_dimension=1; fi
for ((f = 0; f < frames; f++)); do
  name=$(printf '%s/kadr_%02d' "$dir" "$f")
  [ -s "$name.txt" ] && continue
  args=(--uczenie "$(axis "$f" "$centre")" --beta "$(axis "$f" "$beta_units")"
    --limit-epok "$limit" --watki "$threads" --stan "$name.stan")
  start=$(date +%s)
  "$sweep" "${args[@]}" --png "$name.png" --csv > "$name.csv"
  end=$(date +%s)
  echo "${args[*]}" > "$name.args"
  echo "$((end - start))" >> "$name.seconds"
  if [ "$has_dimension" = 1 ]; then
    "$sweep" "${args[@]}" --wymiar --wymiar-svg "$name.svg" > "$name.txt.new"
    mv "$name.txt.new" "$name.txt"
  fi
done
