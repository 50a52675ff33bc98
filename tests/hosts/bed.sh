# shellcheck shell=bash
# A test bed of four hosts on this machine, sourced by tests/hosts/run.sh:
# four network namespaces, xorh1 to xorh4 (10.36.0.1 to .4 on eth0, no
# route elsewhere, no IPv6), joined by a bridge in a fifth namespace that
# holds the network itself. Nothing runs outside the namespaces, and
# bed_remove (run by the trap bed_make sets, also when interrupted) ends
# every process in them and removes all that was made.
#
# Needs root, iproute2, util-linux's unshare, nftables and vde2.

bed_hosts=(xorh1 xorh2 xorh3 xorh4)
# The namespaces' names carry this shell's process number, so that two
# beds never meet; the hosts' names are the same in each.
XORH_BED=xorh$$
export XORH_BED
bed_net=$XORH_BED-net
bed_made=()
bed_dir=

bed_ns() { echo "$XORH_BED-${1#xorh}"; }

# Runs `COMMAND...` on host $1, under its own host name.
bed_on() {
  local host=$1
  shift
  # shellcheck disable=SC2016 # expanded by the inner shell
  ip netns exec "$(bed_ns "$host")" unshare --uts sh -c 'hostname "$0" && exec "$@"' "$host" "$@"
}

# Whether namespaces can be made here; says why not.
bed_possible() {
  if [ "$(id -u)" != 0 ]; then
    echo "the test bed needs root (network namespaces)"
    return 1
  fi
  local tool
  for tool in ip unshare nft vde_switch wirefilter; do
    command -v "$tool" > /dev/null || { echo "the test bed needs $tool"; return 1; }
  done
  if ! ip netns add "$XORH_BED-try" 2> /dev/null; then
    echo "network namespaces cannot be made here"
    return 1
  fi
  ip netns del "$XORH_BED-try"
}

# Ends every process of namespace $1, and waits until none is left.
bed_end_processes() {
  local pids tries=0
  while pids=$(ip netns pids "$1" 2> /dev/null) && [ -n "$pids" ]; do
    # shellcheck disable=SC2086
    kill -9 $pids 2> /dev/null || true
    tries=$((tries + 1))
    [ "$tries" -lt 500 ] || { echo "processes of $1 do not end: $pids"; return 1; }
    sleep 0.01
  done
}

# What is left of the bed's processes, one "namespace: pids" a line.
bed_leftovers() {
  local ns pids
  for ns in "${bed_made[@]}"; do
    pids=$(ip netns pids "$ns" 2> /dev/null | tr '\n' ' ')
    [ -z "$pids" ] || echo "$ns: $pids"
  done
}

bed_remove() {
  local ns status=0
  for ns in "${bed_made[@]}"; do
    bed_end_processes "$ns" || status=1
  done
  for ns in "${bed_made[@]}"; do
    ip netns del "$ns" 2> /dev/null || status=1
    rm -rf "/etc/netns/$ns"
  done
  bed_made=()
  # /etc/netns itself only where the bed made it, so /etc is left as it was.
  [ -z "${bed_made_etc_netns:-}" ] || rmdir /etc/netns 2> /dev/null || true
  [ -z "$bed_dir" ] || rm -rf "$bed_dir"
  for ns in $(ip netns list | cut -d ' ' -f 1); do
    case $ns in "$XORH_BED"-*) echo "left behind: namespace $ns"; status=1 ;; esac
  done
  return "$status"
}

bed_make() {
  trap 'bed_remove || { echo "the bed was not removed whole"; exit 1; }' EXIT
  trap 'exit 130' INT
  trap 'exit 143' TERM
  trap 'exit 129' HUP
  bed_dir=$(mktemp -d /tmp/xorh-bed.XXXXXX)
  [ -d /etc/netns ] || bed_made_etc_netns=yes
  local ns host n=0
  for ns in "$bed_net" $(for host in "${bed_hosts[@]}"; do bed_ns "$host"; done); do
    ip netns add "$ns"
    bed_made+=("$ns")
    ip netns exec "$ns" sysctl -qw net.ipv6.conf.all.disable_ipv6=1 \
      net.ipv6.conf.default.disable_ipv6=1
    ip -n "$ns" link set lo up
  done
  ip -n "$bed_net" link add br0 type bridge
  ip -n "$bed_net" link set br0 up
  for host in "${bed_hosts[@]}"; do
    n=$((n + 1))
    ns=$(bed_ns "$host")
    ip link add eth0 netns "$ns" type veth peer name "v$n" netns "$bed_net"
    ip -n "$bed_net" link set "v$n" master br0 up
    ip -n "$ns" addr add "10.36.0.$n/24" dev eth0
    ip -n "$ns" link set eth0 up
    mkdir -p "/etc/netns/$ns"
    {
      echo "127.0.0.1 localhost"
      local other m=0
      for other in "${bed_hosts[@]}"; do
        m=$((m + 1))
        echo "10.36.0.$m $other"
      done
    } > "/etc/netns/$ns/hosts"
    # Every packet to any address but the bed's and the loopback, counted.
    ip netns exec "$ns" nft -f - << 'EOF'
table inet xorh_watch {
  chain out {
    type filter hook output priority -100; policy accept;
    meta nfproto ipv6 counter
    meta nfproto ipv4 ip daddr != { 10.36.0.0/24, 127.0.0.0/8 } counter
  }
}
EOF
  done
}

# Packets the hosts sent to anywhere but the bed and the loopback.
bed_stray_packets() {
  local host sum=0 n
  for host in "${bed_hosts[@]}"; do
    for n in $(ip netns exec "$(bed_ns "$host")" nft list table inet xorh_watch \
      | sed -n 's/.*counter packets \([0-9]*\).*/\1/p'); do
      sum=$((sum + n))
    done
  done
  echo "$sum"
}

# Host $1's link slowed by $2 ms each way, or (with no $2) as it was. Its
# veth goes onto a bridge of its own with one tap; another tap is on the
# network's bridge; a vde_switch on each tap and a wirefilter between the
# two switches carry the frames, late. They run before the hosts' work,
# as a network's switches do not wait for its hosts' cores.
bed_slow_link() {
  local n=${1#xorh} run="ip netns exec $bed_net nice -n -10"
  if [ -z "${2:-}" ]; then
    local pid
    for pid in wire a b; do
      [ ! -f "$bed_dir/slow-$pid.pid" ] || kill -9 "$(cat "$bed_dir/slow-$pid.pid")" 2> /dev/null || true
      rm -f "$bed_dir/slow-$pid.pid"
    done
    ip -n "$bed_net" link set "v$n" master br0
    ip -n "$bed_net" link del "sa$n" 2> /dev/null || true
    ip -n "$bed_net" link del "sb$n" 2> /dev/null || true
    ip -n "$bed_net" link del "bs$n" 2> /dev/null || true
    return
  fi
  ip -n "$bed_net" link add "bs$n" type bridge
  ip -n "$bed_net" tuntap add "sa$n" mode tap
  ip -n "$bed_net" tuntap add "sb$n" mode tap
  ip -n "$bed_net" link set "v$n" master "bs$n"
  ip -n "$bed_net" link set "sa$n" master "bs$n" up
  ip -n "$bed_net" link set "sb$n" master br0 up
  ip -n "$bed_net" link set "bs$n" up
  $run vde_switch -t "sa$n" -s "$bed_dir/sw-a" -d -p "$bed_dir/slow-a.pid" < /dev/null
  $run vde_switch -t "sb$n" -s "$bed_dir/sw-b" -d -p "$bed_dir/slow-b.pid" < /dev/null
  $run wirefilter -v "$bed_dir/sw-a:$bed_dir/sw-b" -d "$2" --daemon \
    --pidfile "$bed_dir/slow-wire.pid" < /dev/null
}

# Every packet between host $1 and the rest dropped (on), or let through
# again (off).
bed_partition() {
  local ns
  ns=$(bed_ns "$1")
  if [ "$2" = on ]; then
    ip netns exec "$ns" nft -f - << 'EOF'
table inet xorh_cut {
  chain in { type filter hook input priority 0; policy drop; iif lo accept; }
  chain out { type filter hook output priority 0; policy drop; oif lo accept; }
}
EOF
  else
    ip netns exec "$ns" nft delete table inet xorh_cut
  fi
}
