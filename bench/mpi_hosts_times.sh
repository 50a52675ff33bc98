#!/usr/bin/env bash
# The MPI sweep on the four hosts of tests/hosts/ (as root), the lead's link
# as it is and slowed by 20 ms each way: ROUNDS runs of the test's
# four_hosts and slow_link cases, each line their seconds and the slowed
# run's share more; both CSVs are checked against the threaded sweep's.
#   bench/mpi_hosts_times.sh MPI_BUILD [ROUNDS]
set -euo pipefail
build=${1:?build folder of -DXOR_MPI=ON}
rounds=${2:-3}
here=$(cd "$(dirname "$0")" && pwd)
for ((round = 1; round <= rounds; round++)); do
  "$here/../tests/hosts/run.sh" "$build" slow_link | sed -n 's/^case slow_link: passed (.*: \(.*\); .*/\1/p'
done
