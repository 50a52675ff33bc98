#!/usr/bin/env bash
# Times whole runs of the trainer (learning rate 5, beta 1) against the
# arithmetic alone, and counts the write calls it makes on a terminal.
# Usage: bench/run_times.sh [build-dir]   (configured with -DXOR_BUILD_BENCHMARKS=ON)
# Needs script (util-linux) and strace.
set -euo pipefail
build=$(cd "${1:-build}" && pwd)
trainer=$build/xor_trainer
bench=$build/bench/xor_bench
epochs=18384
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
printf '5\n1\n' > "$work/in"

# One bounded run first: a trainer that does not end where it should would
# make every timing below endless, and the arithmetic's benchmark too. Its
# output goes through head -c (past that the closed pipe ends it) and a timeout.
limit=$((4 << 20))
(trap '' PIPE; status=0
timeout -k 5 60 "$trainer" < "$work/in" 2> /dev/null || status=$?
echo "$status" > "$work/status") | head -c "$limit" > "$work/out"
status=$(cat "$work/status")
size=$(wc -c < "$work/out")
if [ "$status" != 0 ] || [ "$size" -ge "$limit" ] || ! grep -q "^epoka: $epochs \$" "$work/out" \
  || grep -q "^epoka: $((epochs + 1)) \$" "$work/out"; then
  echo "the run does not end at epoch $epochs (status $status after $size bytes; it may write" \
    "$limit bytes in 60 s): no timings" >&2
  exit 1
fi

# Median nanoseconds per epoch of the arithmetic alone.
timeout 600 "$bench" --benchmark_filter=BM_EpochArithmetic --benchmark_repetitions=9 \
  --benchmark_report_aggregates_only=true --benchmark_format=csv 2> /dev/null > "$work/arith.csv"
epoch_ns=$(awk -F, '$1 ~ /_median"?$/ {print $3}' "$work/arith.csv")

# Milliseconds per run of a command: the mean over a batch of runs from a
# plain shell loop, and the best of several batches, since other work on the
# machine only ever adds time.
loop_ms() {
  local runs=$2 best="" start end ms
  for ((batch = 0; batch < 7; batch++)); do
    start=$(date +%s%N)
    for ((k = 0; k < runs; k++)); do eval "$1"; done
    end=$(date +%s%N)
    ms=$(awk -v t=$((end - start)) -v r="$runs" 'BEGIN {printf "%.3f", t / r / 1e6}')
    best=$(awk -v a="$ms" -v b="${best:-$ms}" 'BEGIN {print (a < b ? a : b)}')
  done
  echo "$best"
}
for ((k = 0; k < 20; k++)); do "$trainer" < "$work/in" > /dev/null; done  # warm up
# The cost of starting the trainer (with no input, so it ends at once) is
# taken off the whole run.
empty_ms=$(loop_ms '"$trainer" < /dev/null > /dev/null 2>&1' 100)
null_ms=$(loop_ms '"$trainer" < "$work/in" > /dev/null' 100)
tty_ms=$(loop_ms "script -qfec '$trainer < $work/in' /dev/null > /dev/null" 10)
tty_base_ms=$(loop_ms "script -qfec 'true' /dev/null > /dev/null" 10)

script -qfec "strace -f -c -e trace=write -o $work/strace.txt $trainer < $work/in" /dev/null > /dev/null
writes=$(awk '$NF == "write" {print $4}' "$work/strace.txt")
bytes=$("$trainer" < "$work/in" | wc -c)

awk -v e="$epoch_ns" -v n="$epochs" -v null="$null_ms" -v empty="$empty_ms" -v tty="$tty_ms" \
    -v base="$tty_base_ms" -v w="$writes" -v b="$bytes" 'BEGIN {
  arith = e * n / 1e6
  run = null - empty
  printf "arithmetic alone:        %.3f ms (%d epochs x %.1f ns)\n", arith, n, e
  printf "start and end of the trainer with no input: %.3f ms\n", empty
  printf "whole run to /dev/null:  %.3f ms beyond that = %.2f x the arithmetic (target <= 1.5)\n", run, run / arith
  printf "whole run on a terminal: %.3f ms beyond script'"'"'s own %.3f ms\n", tty - base, base
  printf "write calls on a terminal: %d for %d bytes = one per %.0f bytes (target >= 4096)\n", w, b, b / w
}'
