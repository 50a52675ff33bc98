#!/usr/bin/env bash
# Each copy of exp against the routine it copies, bit for bit, on COUNT
# arguments of the fixed stream (default 10^8; CI runs 10^6 in ctest,
# ExpCopies.*): glibc's FMA build against libm, its SSE2 build against libm
# with the FMA build hidden by the glibc tunable, mingw-w64's against the
# Windows build's own exp under Wine (when a Windows build is given).
# Usage: bench/exp_copies.sh LINUX_BUILD [WINDOWS_BUILD|-] [COUNT] [which...]
#   which: fma sse2 mingw, the Linux build's copies; fma-windows sse2-windows,
#   the Windows build's copies of glibc's (its fma is emulated) against
#   Linux's libm (default: all; the Windows ones only with a Windows build)
# Status 1 on any difference, with the first argument that differs.
set -euo pipefail
linux=$(cd "${1:?usage: exp_copies.sh LINUX_BUILD [WINDOWS_BUILD|-] [COUNT] [which...]}" && pwd)
windows=${2:--}
count=${3:-100000000}
shift $(($# < 3 ? $# : 3))
which=("$@")
[ "${#which[@]}" -gt 0 ] || which=(fma sse2 mingw fma-windows sse2-windows)
chunk=1048576
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
export WINEDEBUG=-all WINEPREFIX=${WINEPREFIX:-$linux/wineprefix}
no_fma=glibc.cpu.hwcaps=-AVX2,-FMA

# The real routine's side of a comparison, as a command: $1 the copy's name.
real_routine() {
  case ${1%-windows} in
    fma) echo "$linux/xor_exp_table platform" ;;
    sse2) echo "env GLIBC_TUNABLES=$no_fma $linux/xor_exp_table platform" ;;
    mingw) echo "wine $windows/xor_exp_table.exe platform" ;;
  esac
}

# The copy's side: the Linux build's, or for NAME-windows the Windows one's.
copy_routine() {
  case $1 in
    *-windows) echo "wine $windows/xor_exp_table.exe ${1%-windows}" ;;
    *) echo "$linux/xor_exp_table $1" ;;
  esac
}

# Copy $1 against its real routine: both over $count arguments at once.
compare() {
  local name=$1 real copy start=$SECONDS
  real=$(real_routine "$name")
  copy=$(copy_routine "$name")
  $real "$count" "$chunk" | tr -d '\r' > "$work/real" &
  $copy "$count" "$chunk" | tr -d '\r' > "$work/copy"
  wait $!
  if cmp -s "$work/real" "$work/copy"; then
    echo "$name: $count arguments, the same bits, $((SECONDS - start)) s"
    return 0
  fi
  # The first chunk that differs, then its first argument.
  local k
  k=$(diff <(tail -n +2 "$work/real") <(tail -n +2 "$work/copy") | sed -n 's/^< \([0-9]*\) .*/\1/p' | head -n 1)
  if [ -z "$k" ]; then
    echo "$name: the two runs differ: $(head -n 1 "$work/real") / $(head -n 1 "$work/copy")"
    return 1
  fi
  $real --each $((k * chunk)) "$chunk" | tr -d '\r' > "$work/real_each"
  $copy --each $((k * chunk)) "$chunk" | tr -d '\r' > "$work/copy_each"
  paste -d ' ' "$work/real_each" "$work/copy_each" | tail -n +2 \
    | awk -v name="$name" '$3 != $7 {
        printf "%s: differs first at argument %s (bits %s, k = %s): routine %s, copy %s\n",
          name, $4, $2, $1, $3, $7; exit }'
  return 1
}

status=0
for name in "${which[@]}"; do
  case $name in mingw | *-windows) on_windows=1 ;; *) on_windows= ;; esac
  if [ -n "$on_windows" ] && [ "$windows" = - ]; then
    echo "$name: no Windows build given, not compared"
    continue
  fi
  if [ -n "$on_windows" ] && [ ! -f "$windows/xor_exp_table.exe" ]; then
    echo "$name: no xor_exp_table.exe in $windows: build it there (cmake --build DIR --target xor_exp_table)"
    status=1
    continue
  fi
  # libm runs its FMA build only where the processor has FMA and AVX2.
  if [ "${name%-windows}" = fma ] && ! { grep -qw fma /proc/cpuinfo && grep -qw avx2 /proc/cpuinfo; }; then
    echo "fma: this processor has no FMA and AVX2, so libm runs no FMA build to compare with"
    continue
  fi
  compare "$name" || status=1
done
exit $status
