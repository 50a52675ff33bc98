#!/usr/bin/env bash
# The MPI build of the sweep on one machine: 1 rank on every core against
# several ranks sharing the cores, the same grid each time (the same CSV, or
# the script fails); wall seconds, cells/s, epochs/s and per core, and the
# messages between the lead and the other ranks per cell.
# Each layout is run ROUNDS times and its fastest run kept, since other work
# on the machine slows one run or another.
#   bench/mpi_times.sh MPI_BUILD [LIMIT] [ROUNDS]
set -euo pipefail
build=${1:?build folder of -DXOR_MPI=ON}
limit=${2:-20000}
rounds=${3:-2}
sweep="$build/xor_sweep"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
export OMPI_ALLOW_RUN_AS_ROOT=1 OMPI_ALLOW_RUN_AS_ROOT_CONFIRM=1
grid=(--uczenie 0.01:2.56:0.01 --beta 0.04:10.24:0.04 --limit-epok "$limit" --csv)
cells=$((256 * 256))
cores=$(nproc)
mpirun=(mpirun)
if mpirun --version 2>&1 | grep -q 'Open MPI'; then
  # One or two ranks would each be bound to a single core.
  mpirun+=(--oversubscribe --bind-to none)
fi

# Wall seconds of the fastest of $rounds sweeps, its CSV in $work/$1.csv and
# its messages in $work/$1.err.
timed() {
  local name=$1
  shift
  local start end best=""
  for _ in $(seq "$rounds"); do
    start=$(date +%s.%N)
    "$@" "${grid[@]}" > "$work/$name.csv" 2> "$work/$name.err"
    end=$(date +%s.%N)
    best=$(awk -v s="$start" -v e="$end" -v b="$best" \
      'BEGIN { t = e - s; printf "%.2f", (b == "" || t < b) ? t : b }')
  done
  echo "$best"
}

alone_s=$(timed alone "$sweep" --watki "$cores")
epochs=$(awk -F, 'NR > 1 { n += $3 } END { printf "%d", n }' "$work/alone.csv")
echo "256 x 256, limit $limit: $epochs epochs; $cores cores"
report() {
  local label=$1 seconds=$2 err=$3 messages
  messages=$(sed -n 's/.*wiadomosci: \([0-9]*\).*/\1/p' "$err")
  awk -v l="$label" -v s="$seconds" -v c="$cells" -v e="$epochs" -v n="$cores" \
    -v m="${messages:-0}" -v a="$alone_s" 'BEGIN {
    printf "  %-22s %6.2f s  %7.0f cells/s  %6.3g epochs/s  %6.3g epochs/s a core  %.4f messages a cell  %+5.1f%% against alone\n",
      l, s, c / s, e / s, e / s / n, m / c, (s / a - 1) * 100
  }'
}
report "alone, $cores threads" "$alone_s" /dev/null
for ranks in 1 3 5 "$cores"; do
  threads=$((cores / ranks))
  s=$(timed "r$ranks" "${mpirun[@]}" -np "$ranks" "$sweep" --watki "$threads")
  cmp "$work/alone.csv" "$work/r$ranks.csv"
  report "$ranks ranks x $threads threads" "$s" "$work/r$ranks.err"
done
