# Sourced by the layer checks: reads docs/design.md's table of layers into
# `layers` (bottom up) and `may` (each layer's row: the layers it may use).
# A row that names a layer above itself, or none the table has, fails here.
# shellcheck shell=bash
read_layer_table() {
  local design=$1 row layer uses used
  layers=()
  declare -gA may=()
  while IFS= read -r row; do
    layer=$(sed -n 's/^| `\([a-z]*\)\/` |.*/\1/p' <<< "$row")
    [ -n "$layer" ] || continue
    uses=$(sed 's/.*|\([^|]*\)|[[:space:]]*$/\1/' <<< "$row" | tr -d '`')
    [ "$(echo $uses)" = nothing ] && uses=""
    for used in $uses; do
      case " ${layers[*]} " in
        *" $used "*) ;;
        *) echo "docs/design.md: $layer may use $used, which is not a layer under it"; return 1 ;;
      esac
    done
    layers+=("$layer")
    may[$layer]=$(echo $uses)
  done < "$design"
  [ "${#layers[@]}" -gt 0 ] || { echo "docs/design.md: no table of layers"; return 1; }
}
