#!/usr/bin/env bash
# Times xor_sweep --arytmetyki on a grid against the three sweeps it stands
# for, run one after the other: this machine's own (glibc's FMA exp here),
# the same program with glibc told to take its SSE2 build, and the Windows
# build under Wine. Each column of the one must equal the other's rows.
# Usage: bench/arithmetics_times.sh [build-dir] [windows-build-dir] [threads]
# Needs an x86-64 machine with AVX2 and FMA, and wine.
set -euo pipefail
build=$(cd "${1:-build}" && pwd)
windows=$(cd "${2:-build/ci-windows}" && pwd)
threads=${3:-4}
grid="--csv --uczenie 0.25:8:0.25 --beta 0.125:3:0.125 --limit-epok 100000 --watki $threads"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
export WINEDEBUG=-all

# Seconds of wall time a command takes, its output to $work/$1.
timed() {
  local name=$1 start end
  shift
  start=$(date +%s.%N)
  timeout 3600 "$@" > "$work/$name" 2> /dev/null
  end=$(date +%s.%N)
  awk -v a="$start" -v b="$end" 'BEGIN { print b - a }'
}

all=$(timed all "$build/xor_sweep" --arytmetyki $grid)
fma=$(timed fma "$build/xor_sweep" $grid)
sse2=$(timed sse2 env GLIBC_TUNABLES=glibc.cpu.hwcaps=-AVX2,-FMA "$build/xor_sweep" $grid)
win=$(timed windows wine "$windows/xor_sweep.exe" $grid)

# Column k of the one sweep, as the rows of a sweep alone.
for column in fma:3 sse2:5 windows:7; do
  name=${column%:*}
  k=${column#*:}
  tr -d '\r' < "$work/$name" | tail -n +2 > "$work/$name.rows"
  tail -n +2 "$work/all" | awk -F, -v k="$k" '{print $1 "," $2 "," $k "," $(k + 1)}' \
    > "$work/$name.column"
  cmp -s "$work/$name.rows" "$work/$name.column" || {
    echo "the $name column differs from the $name sweep" >&2
    exit 1
  }
done
differing=$(grep -c ',nie$' "$work/all" || true)
echo "grid of 768 pairs, limit 100000, $threads threads; $differing pairs differ"
printf '%-40s %8.1f s\n' "--arytmetyki" "$all" \
  "own (FMA exp)" "$fma" "SSE2 exp (GLIBC_TUNABLES)" "$sse2" "Windows build under Wine" "$win" \
  "the three one after the other" "$(awk -v a="$fma" -v b="$sse2" -v c="$win" 'BEGIN { print a + b + c }')"
