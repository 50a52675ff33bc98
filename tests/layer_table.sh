# Sourced by the layer checks: reads docs/design.md's table of layers into
# `layers` (bottom up) and `may` (each layer's row: the layers it may use).
# A row that names a layer not above it in the table fails here.
# shellcheck shell=bash disable=SC2016,SC2034
read_layer_table() {
  local design=$1 row layer used words
  layers=()
  declare -gA may=()
  while IFS= read -r row; do
    layer=$(sed -n 's/^| `\([a-z]*\)\/` |.*/\1/p' <<< "$row")
    [ -n "$layer" ] || continue
    words=${row%|*}
    read -r -a words <<< "${words##*|}"
    words=("${words[@]//\`/}")
    [ "${words[*]}" = nothing ] && words=()
    for used in "${words[@]}"; do
      case " ${layers[*]} " in
        *" $used "*) ;;
        *) echo "docs/design.md: $layer may use $used, which is not a layer under it"; return 1 ;;
      esac
    done
    layers+=("$layer")
    may[$layer]="${words[*]}"
  done < "$design"
  [ "${#layers[@]}" -gt 0 ] || { echo "docs/design.md: no table of layers"; return 1; }
}
