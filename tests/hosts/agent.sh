#!/bin/sh
# mpirun's launcher on the test bed of tests/hosts/bed.sh, in place of ssh:
# `agent.sh HOST COMMAND...` runs the command, as ssh would through the
# remote shell, in HOST's network namespace and under HOST's own host name
# (a UTS namespace of its own), so that each daemon is on a host of its own.
# XORH_BED names the bed's namespaces (bed.sh exports it).
host=$1
shift
# shellcheck disable=SC2016 # expanded by the inner shell
exec ip netns exec "$XORH_BED-${host#xorh}" unshare --uts sh -c 'hostname "$0" && eval "$*"' \
  "$host" "$@"
