#!/usr/bin/env bash
# The vector exp against the C library's scalar exp on 10^9 arguments (CI
# runs 10^8 in xor_vector_tests). Usage: bench/exp_check.sh [build-dir] [count]
# (configured with -DXOR_BUILD_BENCHMARKS=ON).
set -euo pipefail
build=$(cd "${1:-build}" && pwd)
exec "$build/bench/xor_exp_check" "${2:-1000000000}"
