#!/usr/bin/env bash
# The sweep as an atlas, timed whole: a 1024 x 1024 grid with --limit-epok
# 2000 on every core and on one thread (cells/s, epochs/s, speed-up, peak
# memory), and one 4096 x 4096 sweep with a small limit.
#   bench/atlas_times.sh BUILD [LIMIT_4096]
set -euo pipefail
build=${1:?build folder}
limit_big=${2:-50}
sweep="$build/xor_sweep"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
grid=(--uczenie 0.0025:2.56:0.0025 --beta 0.01:10.24:0.01 --limit-epok 2000)

# Wall seconds and peak kB of one sweep writing its CSV to $work/out.csv.
timed() {
  /usr/bin/time -f "%e %M" -o "$work/time" "$sweep" "$@" --csv > "$work/out.csv"
  cat "$work/time"
}

epochs() { awk -F, 'NR > 1 { n += $3 } END { printf "%d", n }' "$work/out.csv"; }

cores=$(nproc)
read -r all_s all_kb < <(timed "${grid[@]}")
total_epochs=$(epochs)
read -r one_s one_kb < <(timed "${grid[@]}" --watki 1)
cells=$((1024 * 1024))
awk -v c="$cells" -v e="$total_epochs" -v a="$all_s" -v o="$one_s" -v n="$cores" \
  -v ak="$all_kb" -v ok="$one_kb" 'BEGIN {
  printf "1024 x 1024, limit 2000, %d epochs in all\n", e
  printf "  %2d threads: %7.1f s  %9.0f cells/s  %6.3g epochs/s  peak %d kB\n", n, a, c / a, e / a, ak
  printf "   1 thread:  %7.1f s  %9.0f cells/s  %6.3g epochs/s  peak %d kB\n", o, c / o, e / o, ok
  printf "  speed-up %.2f on %d cores (%.2f of the core count)\n", o / a, n, o / a / n
}'

read -r big_s big_kb < <(timed --uczenie 0.000625:2.56:0.000625 --beta 0.0025:10.24:0.0025 \
  --limit-epok "$limit_big" --png "$work/big.png" --stan "$work/big.st")
echo "4096 x 4096, limit $limit_big, CSV + PNG + state file: $big_s s, peak $big_kb kB"
