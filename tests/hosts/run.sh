#!/usr/bin/env bash
# The MPI sweep across four hosts of the test bed (tests/hosts/bed.sh), over
# TCP between their addresses, against the threaded sweep, with a slow link,
# a host killed and the network cut. Usage: run.sh BUILD_DIR [CASE...]
# (BUILD_DIR built with -DXOR_MPI=ON; no CASE: every one). Prints a line a
# case; exit 0 when all passed, 1 when one failed, 77 when the bed cannot be
# made here (not root, no namespaces), which it says.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
sweep=$(cd "$1" && pwd)/xor_sweep
shift
[ -x "$sweep" ] || { echo "no $sweep"; exit 1; }
# shellcheck source=tests/hosts/bed.sh
. "$here/bed.sh"
if ! why=$(bed_possible); then
  echo "skipped: $why"
  exit 77
fi
bed_make
cases=("$@")
[ "${#cases[@]}" -gt 0 ] || cases=(slow_link worker_killed lead_killed lasting_partition lead_cut_off
  healing_partition partition_seen_by_the_job)

# One rank a host, in the hostfile's order (rank 0, the lead, on xorh1);
# mpirun on xorh4, as on the machine a user types at. The daemons' own
# connections probe an idle peer within a few seconds, so that mpirun
# gives up a host cut off rather than wait for it for ever.
printf '%s slots=1\n' "${bed_hosts[@]}" > "$bed_dir/hosts"
export OMPI_ALLOW_RUN_AS_ROOT=1 OMPI_ALLOW_RUN_AS_ROOT_CONFIRM=1
# OpenMPI's session folders (one a host, left behind by a killed daemon)
# go into the bed's own folder, removed with it.
mkdir -p "$bed_dir/tmp"
export TMPDIR=$bed_dir/tmp
# shellcheck disable=SC2054 # tcp,self is one word
mpi=(mpirun --hostfile "$bed_dir/hosts" --mca rmaps seq --bind-to none
  --mca plm_rsh_agent "$here/agent.sh" --mca plm_rsh_no_tree_spawn 1
  --mca btl tcp,self --mca btl_tcp_if_include eth0 --mca oob_tcp_if_include eth0 -np 4)
probes=(--mca oob_tcp_keepalive_time 1 --mca oob_tcp_keepalive_intvl 1
  --mca oob_tcp_keepalive_probes 3)
# 512 x 512 cells at a limit of 5000, three threads a host.
pairs=(--uczenie 0.01:5.12:0.01 --beta 0.02:10.24:0.02 --limit-epok 5000 --csv)
grid=("${pairs[@]}" --watki 3)
cells_in_grid=262144
out=$bed_dir/out
mkdir -p "$out"

now() { date +%s.%N; }
seconds() { awk -v a="$1" -v b="$2" 'BEGIN { printf "%.1f", b - a }'; }
# Cells recorded in state file $1 (each slot's 8 bytes past the header).
cells() { tail -c +4097 "$1" 2> /dev/null | od -An -v -w8 -tx8 | grep -cv '^ *0*$' || true; }
# Runs `COMMAND...` and waits for it where a signal is seen at once, so
# that the bed is removed when the test is interrupted.
waited() {
  "$@" &
  wait $!
}
# The job on the four hosts, standard output to $1, error to $2.
job() {
  local csv=$1 err=$2
  shift 2
  waited bed_on xorh4 "${mpi[@]}" "${probes[@]}" "$sweep" "${grid[@]}" "$@" > "$csv" 2> "$err"
}

# Waits for job $1 at most $2 seconds; a job still running then is ended
# with every process of the bed's hosts, and its status is 124.
wait_at_most() {
  local pid=$1 start
  start=$(now)
  while kill -0 "$pid" 2> /dev/null; do
    if [ "$(seconds "$start" "$(now)" | cut -d . -f 1)" -ge "$2" ]; then
      local host
      for host in "${bed_hosts[@]}"; do bed_end_processes "$(bed_ns "$host")"; done
      wait "$pid" || true
      return 124
    fi
    sleep 0.1
  done
  wait "$pid"
}

failed=0
pass() { echo "case $1: passed ($2)"; }
fail() {
  echo "case $1: FAILED ($2)"
  failed=1
}

# The bed's processes all end within $1 seconds of the job's end; those
# left are named and ended.
ended_within() {
  local limit=$1 start left
  start=$(now)
  while left=$(bed_leftovers | grep -v "^$bed_net:") && [ -n "$left" ]; do
    if [ "$(seconds "$start" "$(now)" | cut -d . -f 1)" -ge "$limit" ]; then
      echo "$left"
      local host
      for host in "${bed_hosts[@]}"; do bed_end_processes "$(bed_ns "$host")"; done
      return 1
    fi
    sleep 0.1
  done
}

# The threaded sweep, alone on one host: what every job must write.
waited bed_on xorh1 "$sweep" "${pairs[@]}" --watki 12 > "$out/threaded.csv"
start=$(now)
job "$out/plain.csv" "$out/plain.err"
plain=$(seconds "$start" "$(now)")
if cmp -s "$out/threaded.csv" "$out/plain.csv"; then
  pass four_hosts "512 x 512 at limit 5000 in $plain s, the threaded sweep's CSV"
else
  fail four_hosts "the CSV differs from the threaded sweep's: $(cat "$out/plain.err")"
fi

# The job's CSV $2 is a beginning of the threaded sweep's (nothing wrong
# written); the same command with state file $3 then ends with all of it,
# training only what the file lacked. Case $1.
resumed_whole() {
  local name=$1 csv=$2 state=$3 size
  size=$(wc -c < "$csv")
  if ! head -c "$size" "$out/threaded.csv" | cmp -s - "$csv"; then
    fail "$name" "what the cut job wrote is not the threaded sweep's"
    return
  fi
  local known status=0
  known=$(cells "$state")
  job "$out/$name.resumed.csv" "$out/$name.resumed.err" --stan "$state" || status=$?
  local trained
  trained=$(sed -n 's/.*policzone komorki: \([0-9]*\).*/\1/p' "$out/$name.resumed.err")
  if [ "$status" != 0 ] || ! cmp -s "$out/threaded.csv" "$out/$name.resumed.csv"; then
    fail "$name" "resumed: status $status, $(tail -n 3 "$out/$name.resumed.err")"
  elif [ "$((known + trained))" != "$cells_in_grid" ]; then
    fail "$name" "resumed with $known cells known, trained $trained"
  else
    resumed="$known cells kept, the resumed CSV the threaded sweep's"
  fi
}

# A job with a state file cut by $2 (a command, the hosts named by $3) once
# the file holds a third of the grid: it must end within $4 seconds with
# a non-zero status and word of the lost rank, none of its processes left.
cut_job() {
  local name=$1 fault=$2 host=$3 limit=$4 state=$out/$1.st
  local status=0 pid start took
  job "$out/$name.csv" "$out/$name.err" --stan "$state" &
  pid=$!
  while kill -0 "$pid" 2> /dev/null && [ "$(cells "$state")" -lt $((cells_in_grid / 3)) ]; do
    sleep 0.05
  done
  before=$(cells "$state")
  start=$(now)
  $fault "$host"
  wait_at_most "$pid" $((limit + 30)) || status=$?
  took=$(seconds "$start" "$(now)")
  $fault "$host" undo
  local rank=$((${host#xorh} - 1))
  if ! ended_within 15; then
    fail "$name" "processes left after the job ended"
  elif [ "$status" = 0 ]; then
    fail "$name" "ended with status 0"
  elif [ "$(awk -v t="$took" -v l="$limit" 'BEGIN { print (t <= l) }')" != 1 ]; then
    fail "$name" "ended after $took s, more than $limit"
  elif ! grep -q "proces ${rank}[ ,].*host $host" "$out/$name.err" \
    && ! { grep -q "procesy na hostach:.* $rank $host" "$out/$name.err" \
      && grep -q "on node $host" "$out/$name.err"; }; then
    fail "$name" "no word of rank $rank on $host: $(cat "$out/$name.err")"
  elif [ "$(cells "$state")" -lt "$before" ]; then
    fail "$name" "the state file lost cells: $before before, $(cells "$state") after"
  else
    resumed=
    resumed_whole "$name" "$out/$name.csv" "$state"
    [ -z "$resumed" ] || pass "$name" "status $status after $took s, $resumed"
  fi
}

# The faults, called through cut_job's $fault.
# shellcheck disable=SC2317
kill_host() {
  [ "${2:-}" = undo ] || bed_end_processes "$(bed_ns "$1")"
}
# shellcheck disable=SC2317
cut_off() {
  bed_partition "$1" "$([ "${2:-}" = undo ] && echo off || echo on)"
}

# The link stays cut for 2 s, then carries on; the job runs meanwhile.
cut_briefly() {
  [ "${2:-}" != undo ] || return 0
  bed_partition "$1" on
  (sleep 2 && bed_partition "$1" off) &
  healer=$!
}

# mpirun as it comes, its daemons' connections probed after 300 s idle:
# the job's own watch must find the host cut off, name its rank, keep what
# was finished and end the job; mpirun itself ends once the link is back.
seen_by_the_job() {
  local name=partition_seen_by_the_job state=$out/seen.st status=0 pid start said=
  probes=()
  job "$out/seen.csv" "$out/seen.err" --stan "$state" &
  pid=$!
  probes=(--mca oob_tcp_keepalive_time 1 --mca oob_tcp_keepalive_intvl 1
    --mca oob_tcp_keepalive_probes 3)
  while kill -0 "$pid" 2> /dev/null && [ "$(cells "$state")" -lt $((cells_in_grid / 3)) ]; do
    sleep 0.05
  done
  before=$(cells "$state")
  bed_partition xorh3 on
  start=$(now)
  while [ "$(seconds "$start" "$(now)" | cut -d . -f 1)" -lt 20 ]; do
    if grep -q "plik stanu .* ma [0-9]* z $cells_in_grid" "$out/seen.err"; then
      said=$(seconds "$start" "$(now)")
      break
    fi
    sleep 0.1
  done
  bed_partition xorh3 off
  start=$(now)
  wait_at_most "$pid" 30 || status=$?
  local ended
  ended=$(seconds "$start" "$(now)")
  if ! ended_within 15; then
    fail $name "processes left after the job ended"
  elif [ "$status" = 124 ]; then
    fail $name "mpirun still ran 30 s after the link came back"
  elif [ -z "$said" ] || ! grep -q "proces 2 (host xorh3) milczy od 5 s" "$out/seen.err"; then
    fail $name "the lead did not name rank 2 within 20 s: $(cat "$out/seen.err")"
  elif [ "$status" = 0 ]; then
    fail $name "ended with status 0"
  elif [ "$(cells "$state")" -lt "$before" ]; then
    fail $name "the state file lost cells: $before before, $(cells "$state") after"
  else
    resumed=
    resumed_whole $name "$out/seen.csv" "$state"
    [ -z "$resumed" ] || pass $name "rank 2 named and the state closed $said s after the cut, mpirun ended $ended s after the link came back (status $status), $resumed"
  fi
}

for case in "${cases[@]}"; do
  case $case in
    slow_link)
      bed_slow_link xorh1 20
      # A connection refused takes one round trip.
      start=$(now)
      bed_on xorh2 bash -c 'echo > /dev/tcp/xorh1/9' 2> /dev/null || true
      trip=$(awk -v a="$start" -v b="$(now)" 'BEGIN { printf "%d", (b - a) * 1000 }')
      start=$(now)
      job "$out/slow.csv" "$out/slow.err" || true
      slow=$(seconds "$start" "$(now)")
      bed_slow_link xorh1
      ratio=$(awk -v s="$slow" -v p="$plain" 'BEGIN { printf "%+.0f%%", (s / p - 1) * 100 }')
      if [ "$trip" -lt 40 ]; then
        fail slow_link "a round trip to the lead took $trip ms, not 40"
      elif cmp -s "$out/threaded.csv" "$out/slow.csv"; then
        pass slow_link "the lead's link 20 ms each way (a connection: $trip ms): $slow s against $plain s, $ratio; $(grep -o 'wiadomosci: [0-9]*' "$out/slow.err")"
      else
        fail slow_link "the CSV differs: $(cat "$out/slow.err")"
      fi
      ;;
    worker_killed) cut_job worker_killed kill_host xorh2 10 ;;
    lead_killed) cut_job lead_killed kill_host xorh1 10 ;;
    lasting_partition) cut_job lasting_partition cut_off xorh3 30 ;;
    lead_cut_off) cut_job lead_cut_off cut_off xorh1 30 ;;
    healing_partition)
      healer=
      state=$out/healing.st
      status=0
      job "$out/healing.csv" "$out/healing.err" --stan "$state" &
      pid=$!
      while kill -0 "$pid" 2> /dev/null && [ "$(cells "$state")" -lt $((cells_in_grid / 3)) ]; do
        sleep 0.05
      done
      cut_briefly xorh3
      wait_at_most "$pid" 60 || status=$?
      wait "$healer" || true
      if ! ended_within 15; then
        fail healing_partition "processes left after the job ended"
      elif [ "$status" = 124 ]; then
        fail healing_partition "still running 60 s after the cut"
      elif [ "$status" = 0 ]; then
        if cmp -s "$out/threaded.csv" "$out/healing.csv"; then
          pass healing_partition "went on through 2 s cut off, the threaded sweep's CSV"
        else
          fail healing_partition "status 0 and a wrong CSV"
        fi
      else
        resumed=
        resumed_whole healing_partition "$out/healing.csv" "$state"
        [ -z "$resumed" ] || pass healing_partition "ended with status $status; $resumed"
      fi
      ;;
    partition_seen_by_the_job) seen_by_the_job ;;
    *)
      echo "no case $case"
      exit 2
      ;;
  esac
done

# What each job said, kept where XOR_HOSTS_LOGS names.
[ -z "${XOR_HOSTS_LOGS:-}" ] || { mkdir -p "$XOR_HOSTS_LOGS" && cp "$out"/*.err "$XOR_HOSTS_LOGS"; }
stray=$(bed_stray_packets)
if [ "$stray" = 0 ]; then
  pass no_stray_traffic "no packet to any address but the bed's and the loopback"
else
  fail no_stray_traffic "$stray packets elsewhere"
fi
exit "$failed"
