#!/usr/bin/env bash
# Rules of where code lives in src/: no folder holds more than a fifth of
# src/'s lines; threads, the system calls the os layer wraps (sockets'
# accept4, setpriority, mallopt, access) and the system's own headers
# (unistd.h, sys/, windows.h, signal.h and the like) only in src/os/. Each breach
# fails here, naming its place.
set -euo pipefail
src=${1:-"$(dirname "$0")/../src"}
bad=0

total=$(find "$src" -type f -exec cat {} + | wc -l)
for folder in "$src"/*/; do
  lines=$(find "$folder" -type f -exec cat {} + | wc -l)
  if [ $((lines * 5)) -gt "$total" ]; then
    echo "$(basename "$folder")/: $lines of src/'s $total lines, more than 20%"
    bad=1
  fi
done

# Code outside src/os/ that matches `pattern`, named as `what`.
outside_os() {
  local pattern=$1 what=$2 file number code
  while IFS=: read -r file number code; do
    echo "${file#"$src"/}:$number: $what outside src/os/:$code"
    bad=1
  done < <(grep -rnE --include='*.cpp' --include='*.h' "$pattern" "$src" | grep -v "^$src/os/" || true)
}
outside_os 'std::thread\b' "std::thread"
outside_os '\b(accept4|setpriority|mallopt)\b|\baccess\(' "a system call"
outside_os '^[[:space:]]*#[[:space:]]*include[[:space:]]*<(unistd\.h|sys/|fcntl\.h|poll\.h|[Ww]indows\.h|pthread\.h|termios\.h|netinet/|arpa/|signal\.h|csignal>)' "a system header"

[ "$bad" = 0 ] && echo "every folder under a fifth of src/, threads, system calls and system headers in src/os/"
exit "$bad"
