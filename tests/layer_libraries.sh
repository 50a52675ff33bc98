#!/usr/bin/env bash
# Each layer's library links exactly the libraries of the layers its row of
# docs/design.md's table names: CMake writes what each links into
# BUILD/layer_libraries.txt (cmake/layers.cmake), a line a library; this
# compares them and names every library that links more or less.
# Usage: tests/layer_libraries.sh BUILD_DIR
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
# shellcheck source=tests/layer_table.sh
source "$here/layer_table.sh"
read_layer_table "$here/../docs/design.md"
built=$1/layer_libraries.txt

# The layer each library belongs to; the module's twins count as theirs.
declare -A layer_of=()
while read -r layer library _; do
  [ "$library" = - ] || layer_of[$library]=$layer
done < "$built"

bad=0
checked=0
while read -r layer library links; do
  [ -n "${may[$layer]+set}" ] || { echo "$library: $layer is not in docs/design.md's table"; bad=1; continue; }
  if [ "$library" = - ]; then
    echo "not built here: $layer"
    continue
  fi
  linked=()
  for link in $links; do
    [ -n "${layer_of[$link]:-}" ] && linked+=("${layer_of[$link]}")
  done
  for used in "${linked[@]}"; do
    case " ${may[$layer]} " in
      *" $used "*) ;;
      *) echo "$library links $used, which $layer may not use"; bad=1 ;;
    esac
  done
  for used in ${may[$layer]}; do
    case " ${linked[*]} " in
      *" $used "*) ;;
      *) echo "$library does not link $used, which docs/design.md lists for $layer"; bad=1 ;;
    esac
  done
  checked=$((checked + 1))
done < "$built"
for layer in "${layers[@]}"; do
  grep -q "^$layer " "$built" || { echo "$layer has no library"; bad=1; }
done
[ "$bad" = 0 ] && echo "$checked libraries link as docs/design.md's table says"
exit "$bad"
