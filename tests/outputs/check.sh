#!/usr/bin/env bash
# Runs a fixed set of commands of every tool and compares what each gives
# (standard output, standard error, exit status, and every file it writes)
# with what is kept under tests/outputs/expected/, so that a change of the
# code that was meant to keep behaviour shows where it did not.
#
# Usage: tests/outputs/check.sh BUILD_DIR [--update]
# With --update the expected files are written anew from this build; read
# `git diff tests/outputs` before committing them.
#
# The commands are in tests/outputs/commands, one a line: a name, a tab, the
# command (run by bash in an empty folder, the build's programs first on
# PATH, with standard input from /dev/null unless the command says otherwise).
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
build=$(cd "$1" && pwd)
update=${2:-}
expected=$here/expected
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
export PATH="$build:$PATH" LC_ALL=C XOR_ATLAS_BUILD="$build"
unset XOR_SKALARNIE

failed=0
checked=0
while IFS=$'\t' read -r name command; do
  case $name in '' | '#'*) continue ;; esac
  run=$work/$name
  mkdir -p "$run/files"
  status=0
  (cd "$run/files" && timeout -k 5 120 bash -c "$command" < /dev/null > ../stdout 2> ../stderr) \
    || status=$?
  echo "$status" > "$run/status"
  if [ "$update" = --update ]; then
    rm -rf "${expected:?}/$name"
    mkdir -p "$expected/$name"
    cp "$run/stdout" "$run/stderr" "$run/status" "$expected/$name/"
    [ -z "$(ls -A "$run/files")" ] || cp -r "$run/files" "$expected/$name/"
  else
    [ -d "$run/files" ] && [ -z "$(ls -A "$run/files")" ] && rmdir "$run/files"
    if ! diff -r "$expected/$name" "$run" > "$work/$name.diff" 2>&1; then
      echo "differs: $name ($command)"
      head -n 40 "$work/$name.diff"
      failed=$((failed + 1))
    fi
  fi
  checked=$((checked + 1))
done < "$here/commands"

if [ "$update" = --update ]; then
  echo "written: $checked commands' outputs under $expected"
else
  echo "$((checked - failed)) of $checked commands as before"
  [ "$failed" = 0 ]
fi
