#!/usr/bin/env bash
# Runs the README's commands as a newcomer would: in a fresh clone of this
# repository, the first command's build (its packages must be installed
# already: CI has done that), then every example in a ```sh block, in order.
# Each must end with status 0. A picture an example draws that docs/ also
# holds must equal it, so the README shows what its commands draw. A block
# right after a line "<!-- not run: REASON -->" is skipped.
#
# Usage: tests/readme_commands.sh DIR (emptied first). JOBS, when set, caps
# the build's jobs: the README's $(nproc) honours OMP_NUM_THREADS.
set -euo pipefail
dir=$1
repo=$(cd "$(dirname "$0")/.." && pwd)
rm -rf "$dir"
mkdir -p "$dir"
dir=$(cd "$dir" && pwd)
git clone -q "$repo" "$dir/clone"
cd "$dir/clone"
[ -z "${JOBS:-}" ] || export OMP_NUM_THREADS=$JOBS

# Each runnable block into its own file, numbered in the README's order.
awk -v out="$dir/block" '
  /^<!-- not run:/ { skip = 1; next }
  /^```sh$/ { n++; file = sprintf("%s-%02d.sh", out, n); inside = 1; if (skip) file = "/dev/null"; next }
  /^```/ && inside { inside = 0; skip = 0; next }
  inside { print > file; next }
  NF { skip = 0 }
' README.md
blocks=("$dir"/block-*.sh)
[ -f "${blocks[0]}" ] || { echo "no \`\`\`sh block in README.md"; exit 1; }

# The first command: its packages are there, its build runs as written and
# the trainer it starts trains 5/1 to epoch 18384.
first=$(cat "${blocks[0]}")
install=${first%%&& cmake *}
build=${first#"$install"&& }
[ "$install" != "$first" ] || { echo "the first command installs nothing: $first"; exit 1; }
for pkg in ${install#*install -y }; do
  dpkg -s "$pkg" > /dev/null 2>&1 || { echo "the first command's $pkg is not installed"; exit 1; }
done
echo "== $build"
printf '5\n1\n\n' | bash -euo pipefail -c "$build" > "$dir/trainer.out"
grep -q '^epoka: 18384 $' "$dir/trainer.out"
for program in xor_trainer xor_sweep xor_curve; do
  [ -x "build/$program" ] || { echo "the first command did not build $program"; exit 1; }
done

for block in "${blocks[@]:1}"; do
  echo "== $(cat "$block")"
  bash -euo pipefail "$block" > "$dir/out" 2>&1 < /dev/null \
    || { cat "$dir/out"; echo "failed: $(cat "$block")"; exit 1; }
done

drawn=0
for picture in *.svg *.png; do
  [ -f "$picture" ] || continue
  if [ -f "docs/$picture" ]; then
    cmp "$picture" "docs/$picture" || { echo "docs/$picture is not what the README draws"; exit 1; }
    drawn=$((drawn + 1))
  fi
done
echo "README: ${#blocks[@]} commands ran; $drawn pictures equal to docs/"
