#!/usr/bin/env bash
# Links layer LAYER's whole library against only the libraries its row of
# docs/design.md's table lets it use, and theirs (the program
# xor_link_LAYER, cmake/layers.cmake): a call up a layer is then an
# undefined reference, which the linker's message names.
# Usage: tests/layer_links.sh BUILD_DIR LAYER
set -euo pipefail
build=$1
layer=$2
if ! output=$(cmake --build "$build" --target "xor_link_$layer" 2>&1); then
  grep -E "undefined reference|error" <<< "$output" | head -n 40
  echo "$layer: its library does not link against the layers it may use alone"
  exit 1
fi
echo "$layer: links against the layers it may use alone"
