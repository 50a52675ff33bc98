#!/usr/bin/env bash
# The Python module's sweep against xor_sweep --csv into a file, on one grid
# of 1024 x 1024 cells (the map of docs/sweep.md), runs taking turns:
#   bench/python_sweep.sh [LIMIT] [THREADS] [RUNS]
# (defaults 1000, 4, 3; XOR_BUILD the build folder, XOR_PYTHON the Python
# with numpy). Prints each run's seconds, the best of each and their ratio,
# and checks once that the two gave the same cells.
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

seconds() {
  local start=$EPOCHREALTIME
  "$@"
  awk -v a="$start" -v b="$EPOCHREALTIME" 'BEGIN { printf "%.2f", b - a }' 
}

sweep_csv() {
  "$build/xor_sweep" --csv "${grid[@]}" --limit-epok "$limit" --watki "$threads" > "$out/sweep.csv"
}

best_sweep=
best_module=
for run in $(seq "$runs"); do
  s=$(seconds sweep_csv)
  keep=$([ "$run" = 1 ] && echo "$out" || echo "")
  m=$(seconds env PYTHONPATH="$build/python" "$python" "$out/sweep.py" "$limit" "$threads" "$keep")
  echo "run $run: xor_sweep --csv $s s, xor_trainer.sweep $m s"
  best_sweep=$(printf '%s\n' $best_sweep "$s" | sort -g | head -1)
  best_module=$(printf '%s\n' $best_module "$m" | sort -g | head -1)
done
echo "best: xor_sweep --csv $best_sweep s, xor_trainer.sweep $best_module s," \
  "ratio $(awk -v m="$best_module" -v s="$best_sweep" 'BEGIN { printf "%.3f", m / s }')"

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
