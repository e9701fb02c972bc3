#!/usr/bin/env bash
# Runs a command inside a private network and mount namespace where only loopback exists, with
# the DNS-SD daemon that ippeveprinter needs: nothing it announces can leave the machine. The
# command's peers (snmpd, ippeveprinter) are started by the command itself, on 127.0.0.1.
# Fails loudly when the namespace cannot be made: tests against real peers must not be skipped.
#
#   run_in_namespace.sh COMMAND [ARGS...]
set -euo pipefail

if [ "${CAPSDB_IN_PRINTER_NAMESPACE:-}" != "1" ]; then
  if ! unshare -n -m true 2>/dev/null; then
    echo "run_in_namespace.sh: cannot create a private network namespace (unshare -n -m);" \
         "the real-printer tests need root or CAP_SYS_ADMIN" >&2
    exit 1
  fi
  export CAPSDB_IN_PRINTER_NAMESPACE=1
  exec unshare -n -m --propagation private -- "$0" "$@"
fi

for tool in ip dbus-daemon avahi-daemon snmpd ippeveprinter; do
  command -v "$tool" >/dev/null 2>&1 || { echo "run_in_namespace.sh: $tool is missing" >&2; exit 1; }
done

ip link set lo up

# Private /run/dbus and /run/avahi-daemon: the host's daemons (if any) are not reachable from
# here, and nothing this namespace starts is visible outside it.
state=$(mktemp -d /tmp/capsdb-printer-ns.XXXXXX)
mount -t tmpfs tmpfs /run/dbus 2>/dev/null || { mkdir -p /run/dbus && mount -t tmpfs tmpfs /run/dbus; }
mkdir -p /run/avahi-daemon
mount -t tmpfs tmpfs /run/avahi-daemon

cat >"$state/avahi-daemon.conf" <<'CONF'
[server]
allow-interfaces=lo
use-ipv4=yes
use-ipv6=no
enable-dbus=yes
disallow-other-stacks=yes
[wide-area]
enable-wide-area=no
[publish]
publish-addresses=no
publish-hinfo=no
publish-workstation=no
publish-domain=no
[reflector]
enable-reflector=no
[rlimits]
CONF

pids=()
cleanup() {
  local status=$?
  for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null || true; done
  for pid in "${pids[@]}"; do wait "$pid" 2>/dev/null || true; done
  rm -rf "$state"
  exit $status
}
trap cleanup EXIT INT TERM

dbus-daemon --system --nofork --nopidfile >"$state/dbus.log" 2>&1 &
pids+=($!)
for _ in $(seq 50); do [ -S /run/dbus/system_bus_socket ] && break; sleep 0.05; done
avahi-daemon --no-drop-root --no-chroot --no-rlimits -f "$state/avahi-daemon.conf" \
  >"$state/avahi.log" 2>&1 &
pids+=($!)
# Wait until the daemon has taken its name on the bus, or ippeveprinter finds none.
for _ in $(seq 100); do
  grep -q "Server startup complete" "$state/avahi.log" 2>/dev/null && break
  sleep 0.05
done

set +e
"$@"
status=$?
set -e
exit $status
