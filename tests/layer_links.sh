#!/usr/bin/env bash
# Links layer LAYER's whole library against only the libraries its row of
# docs/design.md's table lets it use, and theirs (the program
# xor_link_LAYER, cmake/layers.cmake): a call up a layer is then an
# undefined reference, which the linker's message names. With LAYER
# "upward", the program of a library that calls up a layer, which must be
# refused for that reason alone.
# Usage: tests/layer_links.sh BUILD_DIR LAYER|upward
set -euo pipefail
build=$1
layer=$2
if [ "$layer" = upward ]; then
  if output=$(cmake --build "$build" --target xor_link_upward 2>&1); then
    echo "a library that calls up a layer was linked: the link tests prove nothing"
    exit 1
  fi
  grep -q "undefined reference to .xor_text::quote" <<< "$output" || {
    tail -n 40 <<< "$output"
    echo "refused, but not for its call up a layer"
    exit 1
  }
  echo "a call up a layer is refused"
  exit 0
fi
if ! output=$(cmake --build "$build" --target "xor_link_$layer" 2>&1); then
  grep -E "undefined reference|error" <<< "$output" | head -n 40
  echo "$layer: its library does not link against the layers it may use alone"
  exit 1
fi
echo "$layer: links against the layers it may use alone"
