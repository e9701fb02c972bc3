#!/usr/bin/env bash
# Lets a person watch an update against real printer peers: starts Debian's snmpd and
# ippeveprinter on loopback inside a private network namespace (nothing reaches the real
# interfaces), then runs `capsdb update MODEL --printer ipp://127.0.0.1:PORT/ipp/print` with
# the stand-in libraries' call log on, and shows the log. Needs root (unshare -n -m).
#
#   scripts/watch-real-update.sh [MODEL] [BUILD_DIR]
set -euo pipefail
cd "$(dirname "$0")/.."
model=${1:-Zorel Tellumo C3560}
build=${2:-build}

if [ ! -x "$build/bin/capsdb" ] || [ ! -e "$build/lib/libvomelqcb.so" ]; then
  echo "Building capsdb in $build first." >&2
  bash scripts/install-deps.sh >&2
  cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCAPSDB_BUILD_BENCH=OFF >&2
  cmake --build "$build" -j"$(nproc 2>/dev/null || echo 2)" --target capsdb capsdb_standins >&2
fi

export WATCH_MODEL=$model WATCH_TOOL=$PWD/$build/bin/capsdb
exec tests/device/real_printers/run_in_namespace.sh bash -c '
set -euo pipefail
work=$(mktemp -d /tmp/capsdb-watch.XXXXXX)
peers=()
finish() {
  for pid in "${peers[@]}"; do kill "$pid" 2>/dev/null || true; wait "$pid" 2>/dev/null || true; done
  rm -rf "$work"
}
trap finish EXIT
# The namespace is private, so these ports are free.
snmp_port=1161
ipp_port=8631

cat >"$work/rows.txt" <<ROWS
.1.3.6.1.2.1.43.10.2.1.6.1.1 integer 4
.1.3.6.1.2.1.43.13.4.1.3.1.1 integer 4
.1.3.6.1.2.1.43.13.4.1.5.1.1 integer 420000
.1.3.6.1.2.1.43.13.4.1.6.1.1 integer 297000
.1.3.6.1.2.1.43.15.1.1.5.1.1 string Zorel Page Language
.1.3.6.1.2.1.43.15.1.1.5.1.2 string PCL XL Emulation
ROWS
cat >"$work/printer_mib.sh" <<"PASS"
#!/bin/sh
data="$(dirname "$0")/rows.txt"
request="$2"
case "$1" in
  -g) oid="$request" ;;
  -n) oid=$({ cut -d" " -f1 "$data"; echo "$request"; } | sort -V -u |
        awk -v o="$request" "found { print; exit } \$0 == o { found = 1 }") ;;
  *) exit 0 ;;
esac
[ -n "$oid" ] || exit 0
line=$(awk -v o="$oid" "\$1 == o { print; exit }" "$data")
[ -n "$line" ] || exit 0
rest=${line#* }
printf "%s\n%s\n%s\n" "$oid" "${rest%% *}" "${rest#* }"
PASS
chmod 755 "$work/printer_mib.sh"
cat >"$work/snmpd.conf" <<CONF
agentaddress udp:127.0.0.1:$snmp_port
rocommunity tondel 127.0.0.1
sysName $WATCH_MODEL
sysObjectID .1.3.6.1.4.1.32473.1.1
pass .1.3.6.1.2.1.43 $work/printer_mib.sh
CONF
cat >"$work/printer.conf" <<ATTRS
ATTR text printer-make-and-model "$WATCH_MODEL"
ATTR boolean color-supported true
ATTR keyword media-source-supported auto,tray-1,tray-2,by-pass-tray
ATTR collection media-col-ready {MEMBER collection media-size {MEMBER integer x-dimension 21000 MEMBER integer y-dimension 29700} MEMBER keyword media-source tray-1 MEMBER keyword media-type stationery},{MEMBER collection media-size {MEMBER integer x-dimension 21590 MEMBER integer y-dimension 27940} MEMBER keyword media-source tray-2 MEMBER keyword media-type stationery-recycled}
ATTR mimeMediaType document-format-supported application/pdf,application/vnd.zorel-pclxl
ATTRS

SNMP_PERSISTENT_DIR=$work snmpd -f -C -c "$work/snmpd.conf" -Lf "$work/snmpd.log" \
  -p "$work/snmpd.pid" -M "$work" -m "" &
peers+=($!)
mkdir "$work/spool"
ippeveprinter -p $ipp_port -a "$work/printer.conf" -d "$work/spool" "$WATCH_MODEL" \
  >"$work/ippeveprinter.log" 2>&1 &
peers+=($!)
for _ in $(seq 200); do
  grep -q "NET-SNMP version" "$work/snmpd.log" 2>/dev/null &&
    (exec 3<>/dev/tcp/127.0.0.1/$ipp_port) 2>/dev/null && break
  sleep 0.05
done

uri=ipp://127.0.0.1:$ipp_port/ipp/print
echo "== snmpd on udp 127.0.0.1:$snmp_port, ippeveprinter at $uri (private namespace)"
echo "== capsdb update \"$WATCH_MODEL\" --printer $uri"
status=0
HOME=$work CAPSDB_PRINTER_SNMP_PORT=$snmp_port CAPSDB_PRINTER_TIMEOUT_MS=1000 \
  CAPSDB_PRINTER_CALL_LOG=$work/calls.log \
  "$WATCH_TOOL" update "$WATCH_MODEL" --printer "$uri" || status=$?
echo
echo "== what the stand-in libraries were asked"
cat "$work/calls.log" 2>/dev/null || true
exit $status
'
