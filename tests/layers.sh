#!/usr/bin/env bash
# Each folder of src/ may include only the folders its row of
# docs/design.md's table names, all below it; cli/ (and so CLI11) only
# those that may use cli. The programs' own files at the top of src/
# (main.cpp, sweep_*, curve_*, atlas_*) may include any layer, but never
# another program's own files, and no layer includes one. An include that
# breaks a rule fails here, naming the file.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
src=${1:-"$here/../src"}
# shellcheck source=tests/layer_table.sh
source "$here/layer_table.sh"
read_layer_table "$here/../docs/design.md"

# The program a file at the top of src/ belongs to.
program_of() {
  case $1 in
    main.cpp) echo trainer ;;
    *_*) echo "${1%%_*}" ;;
    *) echo "" ;;
  esac
}

bad=0
for folder in "$src"/*/; do
  folder=$(basename "$folder")
  [ -n "${may[$folder]+set}" ] || { echo "$folder/: not a layer of docs/design.md's table"; bad=1; }
done
for layer in "${layers[@]}"; do
  [ -d "$src/$layer" ] || continue
  while IFS= read -r line; do
    file=${line%%:*}
    include=${line#*:}
    if [[ $include =~ ^#include\ \"([a-z_]+)/ ]]; then
      used=${BASH_REMATCH[1]}
    else
      # A name with no folder is a program's own file.
      if [[ $include =~ ^#include\ \"([^\"/]+)\" ]]; then
        echo "${file#"$src"/}: $layer may not include ${BASH_REMATCH[1]}, a program's own file"
        bad=1
      elif [[ $include == "#include <CLI/"* && $layer != cli ]]; then
        echo "${file#"$src"/}: CLI11 belongs to cli/, which includes it"
        bad=1
      fi
      continue
    fi
    [ "$used" != "$layer" ] || continue
    case " ${may[$layer]} " in
      *" $used "*) ;;
      *) if [ "$used" = cli ]; then
           echo "${file#"$src"/}: $layer may not include cli/: the command line is above it"
         else
           echo "${file#"$src"/}: $layer may not include $used/"
         fi
         bad=1 ;;
    esac
  done < <(grep -rH '^#include [<"]' "$src/$layer")
done

# The programs' own files: a folder of src/ or their own program's files.
while IFS= read -r line; do
  file=${line%%:*}
  [[ ${line#*:} =~ ^#include\ \"([^\"/]+)\" ]] || continue
  name=${BASH_REMATCH[1]}
  owner=$(program_of "$(basename "$file")")
  if [ ! -e "$src/$name" ]; then
    echo "${file#"$src"/}: includes $name, which is not in src/"
    bad=1
  elif [ -z "$owner" ] || [ "$(program_of "$name")" != "$owner" ]; then
    echo "${file#"$src"/}: may not include $name, another program's own file"
    bad=1
  fi
done < <(grep -H '^#include "' "$src"/*.cpp "$src"/*.h)
[ "$bad" = 0 ] && echo "includes go only down the layers"
exit "$bad"
