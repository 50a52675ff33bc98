#!/usr/bin/env bash
# The Python module's sweep against xor_sweep --csv into a file, on one grid
# of 1024 x 1024 cells (the map of docs/sweep.md), runs taking turns:
#   bench/python_sweep.sh [LIMIT] [THREADS] [RUNS]
# (defaults 1000, 4, 3; XOR_BUILD the build folder, XOR_PYTHON the Python
# with numpy). Prints each run's wall and processor seconds (user + system,
# the steadier figure on a shared machine), the best of each and their
# ratios, and checks once that the two gave the same cells.
set -euo pipefail
limit=${1:-1000}
threads=${2:-4}
runs=${3:-3}
build=${XOR_BUILD:-build}
python=${XOR_PYTHON:-/usr/bin/python3}
out=$(mktemp -d)
trap 'rm -rf "$out"' EXIT
grid=(--uczenie 0.0025:2.56:0.0025 --beta 0.01:10.24:0.01)

# The module's run: the same doubles as xor_sweep's decimal ranges; the
# whole process is timed, as the program's is.
cat > "$out/sweep.py" << 'PY'
import sys
from decimal import Decimal

import numpy as np
import xor_trainer

def axis(first, step, count):
    return np.array([float(Decimal(first) + k * Decimal(step)) for k in range(count)])

limit, threads, keep = int(sys.argv[1]), int(sys.argv[2]), sys.argv[3]
epochs, states = xor_trainer.sweep(axis("0.0025", "0.0025", 1024), axis("0.01", "0.01", 1024),
                                   limit, threads)
if keep:
    np.save(keep + "/epochs.npy", epochs)
    np.save(keep + "/states.npy", states)
PY

# "WALL CPU": the seconds of the whole process of the command after the
# file its output goes to.
seconds() {
  local to=$1
  shift
  /usr/bin/time -f '%e %U %S' -o "$out/time" "$@" > "$to"
  awk '{ printf "%.2f %.2f", $1, $2 + $3 }' "$out/time"
}

best() {
  sort -g -k"$1" | head -1 | cut -d ' ' -f"$1"
}

: > "$out/sweep.times"
: > "$out/module.times"
for run in $(seq "$runs"); do
  seconds "$out/sweep.csv" "$build/xor_sweep" --csv "${grid[@]}" --limit-epok "$limit" \
    --watki "$threads" >> "$out/sweep.times"
  echo >> "$out/sweep.times"
  keep=$([ "$run" = 1 ] && echo "$out" || echo "")
  seconds /dev/null env PYTHONPATH="$build/python" "$python" "$out/sweep.py" "$limit" "$threads" \
    "$keep" >> "$out/module.times"
  echo >> "$out/module.times"
  echo "run $run: xor_sweep --csv $(tail -1 "$out/sweep.times") s," \
    "xor_trainer.sweep $(tail -1 "$out/module.times") s (wall, processor)"
done
for k in 1 2; do
  s=$(best "$k" < "$out/sweep.times")
  m=$(best "$k" < "$out/module.times")
  echo "best $([ "$k" = 1 ] && echo wall || echo processor): xor_sweep --csv $s s," \
    "xor_trainer.sweep $m s, ratio $(awk -v m="$m" -v s="$s" 'BEGIN { printf "%.3f", m / s }')"
done
# The same cells: the CSV's rows against the arrays, in grid order.
PYTHONPATH="$build/python" "$python" - "$out" << 'PY'
import csv, sys
import numpy as np
import xor_trainer
out = sys.argv[1]
epochs, states = np.load(out + "/epochs.npy"), np.load(out + "/states.npy")
with open(out + "/sweep.csv") as f:
    rows = list(csv.reader(f))[1:]
assert epochs.ravel().tolist() == [int(r[2]) for r in rows]
assert [xor_trainer.STATES[s] for s in states.ravel()] == [r[3] for r in rows]
print(f"the same {len(rows)} cells")
PY
