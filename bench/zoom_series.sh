#!/usr/bin/env bash
# A zoom series into the boundary between trained cells and the rest: finds
# a boundary point by bisection along the learning rate at one beta, then
# sweeps frames of N x N cells centred on it, each 10 times narrower than the
# last, and prints the boundary's box-counting dimension for every frame and
# the median of the local slopes over all frames.
#
# Usage: bench/zoom_series.sh DIR LIMIT BETA RATE_TRAINED RATE_NOT [N] [FRAMES] [FIRST_STEP_EXP] [THREADS]
#   DIR            where the frames go (state files, pictures, reports); made if missing
#   LIMIT          --limit-epok of every cell
#   BETA           the beta of the bisection (a decimal)
#   RATE_TRAINED   a learning rate trained within LIMIT at BETA ...
#   RATE_NOT       ... and one that is not; the boundary lies between them
#   N              cells on a frame's side (default 256, even)
#   FRAMES         number of frames (default 13)
#   FIRST_STEP_EXP the first frame's step is 2e-FIRST_STEP_EXP (default 3)
#   THREADS        --watki (default 6)
# XOR_SWEEP names the program (default build/xor_sweep).
#
# Each frame kadr_NN leaves its state file (.stan), its map (.png), its
# dimension's report (.txt) and plot (.svg), and the seconds its sweep took
# (.seconds). Resumable: the same command after a stop goes on from the cells
# already in the state files; a finished frame is not swept again. Values
# are whole numbers of 1e-15, exact in decimal, handed to xor_sweep as such;
# the last usable frame has a step of 2e-15.
set -euo pipefail
[ $# -ge 5 ] || { sed -n '8,18p' "$0" >&2; exit 2; }
dir=$1 limit=$2 beta=$3 trained=$4 untrained=$5
n=${6:-256} frames=${7:-13} first=${8:-3} threads=${9:-6}
sweep=${XOR_SWEEP:-build/xor_sweep}
[ $((n % 2)) -eq 0 ] && [ "$n" -ge 2 ] || { echo "N must be even" >&2; exit 2; }
[ "$first" -ge 0 ] && [ $((first + frames - 1)) -le 15 ] ||
  { echo "frames past a step of 2e-15 are below a double's resolution" >&2; exit 2; }
mkdir -p "$dir"

# A decimal with at most 15 places as a whole number of 1e-15.
units() {
  python3 -c 'import sys; from decimal import Decimal as D; v = D(sys.argv[1]) * 10**15
assert v == v.to_integral_value(), "more than 15 decimal places"; print(int(v))' "$1"
}
text() { echo "${1}e-15"; }

# 0 when the cell (rate in units, beta) trains within the limit.
trains() {
  local row
  row=$("$sweep" --uczenie "$(text "$1")" --beta "$beta" --limit-epok "$limit" --csv | tail -1)
  [ "${row##*,}" = nauczona ]
}

centre_file=$dir/centre
if [ ! -s "$centre_file" ]; then
  lo=$(units "$trained") hi=$(units "$untrained")
  trains "$lo" || { echo "rate $trained does not train within $limit at beta $beta" >&2; exit 2; }
  ! trains "$hi" || { echo "rate $untrained trains within $limit at beta $beta" >&2; exit 2; }
  while [ $((lo - hi)) -gt 1 ] || [ $((hi - lo)) -gt 1 ]; do
    mid=$(((lo + hi) / 2))
    if trains "$mid"; then lo=$mid; else hi=$mid; fi
  done
  echo "$lo" > "$centre_file.new" && mv "$centre_file.new" "$centre_file"
fi
centre=$(cat "$centre_file")
beta_units=$(units "$beta")
echo "punkt granicy: wsp_ucz $(text "$centre") (nauczona, o 1e-15 dalej juz nie), beta $beta, limit $limit"

# One axis of frame $1: OD:DO:KROK around $2 (units).
axis() {
  local step=$((2 * 10 ** (15 - first - $1))) from
  from=$(($2 / step * step - n / 2 * step))
  echo "$(text "$from"):$(text $((from + (n - 1) * step))):$(text "$step")"
}

# The width of frame $1: its N steps.
width_of() { awk -v w="$((2 * n))e-$((first + $1))" 'BEGIN { printf "%g", w }'; }

has_dimension=0
if "$sweep" --help | grep -q -- --wymiar; then has_dimension=1; fi
for ((f = 0; f < frames; f++)); do
  name=$(printf '%s/kadr_%02d' "$dir" "$f")
  args=(--uczenie "$(axis "$f" "$centre")" --beta "$(axis "$f" "$beta_units")"
    --limit-epok "$limit" --watki "$threads" --stan "$name.stan")
  echo "${args[*]}" > "$name.args"
  if [ ! -s "$name.seconds" ]; then
    start=$(date +%s)
    "$sweep" "${args[@]}" --png "$name.png" > /dev/null
    echo "$(($(date +%s) - start))" > "$name.seconds"
  fi
  if [ "$has_dimension" = 1 ] && [ ! -s "$name.txt" ]; then
    "$sweep" "${args[@]}" --wymiar --wymiar-svg "$name.svg" 2> /dev/null > "$name.txt.new"
    mv "$name.txt.new" "$name.txt"
  fi
done
[ "$has_dimension" = 1 ] || { echo "$sweep has no --wymiar: frames swept, no dimension" >&2; exit 1; }

# Per frame its width, seconds and dimension; then the median of the used
# slopes (those marked *) of every frame.
echo "kadr  szerokosc  sekundy  wymiar"
for ((f = 0; f < frames; f++)); do
  name=$(printf '%s/kadr_%02d' "$dir" "$f")
  printf '  %02d  %-9s  %7s  %s\n' "$f" "$(width_of "$f")" "$(cat "$name.seconds")" \
    "$(sed -n 's/^wymiar: \([^ ]*\).*/\1/p' "$name.txt")"
done
awk '$NF == "*" { print $(NF - 1) }' "$dir"/kadr_*.txt | sort -g | awk '
  { v[NR] = $1 }
  END {
    if (NR == 0) { print "mediana nachylen: brak nachylen"; exit }
    m = NR % 2 ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2
    printf "mediana %d nachylen ze wszystkich kadrow: %.4f\n", NR, m
  }'

# The frames side by side, small, each with its width and dimension: an SVG
# embedding the maps, turned into one PNG by rsvg-convert where it exists.
command -v rsvg-convert > /dev/null || exit 0
thumb=80 gap=8
width=$((frames * (thumb + gap) + gap))
{
  echo "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"$width\" height=\"$((thumb + 62))\"" \
    "font-family=\"sans-serif\" font-size=\"10\">"
  echo "<rect width=\"100%\" height=\"100%\" fill=\"#ffffff\"/>"
  echo "<text x=\"$gap\" y=\"14\" font-size=\"12\">Granica „nauczona w limicie $limit epok”:" \
    "każdy kadr 10 razy węższy od poprzedniego</text>"
  for ((f = 0; f < frames; f++)); do
    name=$(printf '%s/kadr_%02d' "$dir" "$f")
    x=$((gap + f * (thumb + gap)))
    echo "<image x=\"$x\" y=\"22\" width=\"$thumb\" height=\"$thumb\" preserveAspectRatio=\"none\"" \
      "href=\"data:image/png;base64,$(base64 -w0 "$name.png")\"/>"
    echo "<text x=\"$x\" y=\"$((thumb + 36))\">szer. $(width_of "$f")</text>"
    echo "<text x=\"$x\" y=\"$((thumb + 50))\">wymiar $(sed -n 's/^wymiar: \([0-9.]*\).*/\1/p' "$name.txt")</text>"
  done
  echo "</svg>"
} > "$dir/pasek.svg"
rsvg-convert "$dir/pasek.svg" -o "$dir/pasek.png"
echo "pasek kadrow: $dir/pasek.png"
