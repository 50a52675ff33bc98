#!/usr/bin/env bash
# Each folder of src/ may include only the folders below it (docs/design.md):
# an include that runs back up a layer fails here, naming the file.
set -euo pipefail
src=${1:-"$(dirname "$0")/../src"}
declare -A may=(
  [network]=""
  [text]=""
  [os]="text"
  [console]="network os text"
  [run]="network os"
  [picture]="os text"
  [cli]="console os text"
  [plan]="network os text run"
  [engine]="network os text run plan"
  [state]="network os text run plan engine"
  [reports]="network os text console run picture cli plan engine state"
  [curve]="network os text console run picture"
  [atlas]="network os text console run picture cli plan engine state reports curve"
  [python]="network os text run plan engine"
)
bad=0
for layer in "${!may[@]}"; do
  [ -d "$src/$layer" ] || continue
  while IFS= read -r line; do
    file=${line%%:*}
    used=$(sed -n 's/^#include "\([a-z_]*\)\/.*/\1/p' <<< "${line#*:}")
    [ -n "$used" ] && [ "$used" != "$layer" ] || continue
    case " ${may[$layer]} " in
      *" $used "*) ;;
      *) echo "${file#"$src"/}: $layer may not include $used/"; bad=1 ;;
    esac
  done < <(grep -rH '^#include "' "$src/$layer")
done
[ "$bad" = 0 ] && echo "includes go only down the layers"
exit "$bad"
