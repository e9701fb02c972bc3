#!/usr/bin/env bash
# Installs the Debian packages capsdb builds with; does nothing when they are all present.
set -euo pipefail

packages=(build-essential cmake pkg-config binutils libxml2-dev zlib1g-dev libminizip-dev libdeflate-dev
          libjsoncpp-dev libgtest-dev libgmock-dev libbenchmark-dev g++-multilib ccache
          clang-14 libclang-rt-14-dev libcli11-dev libcpp-httplib-dev libcups2-dev
          # The stand-in companion libraries reach real printers; their tests run real peers.
          libsnmp-dev snmpd cups-ipp-utils avahi-daemon dbus iproute2 util-linux)

missing=()
for package in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q "install ok installed" ||
    missing+=("$package")
done
# The browser test of "capsdb serve" drives the system chromium with node; a node that is
# already there (with its npm) is used as it is.
command -v chromium >/dev/null || missing+=(chromium)
command -v npm >/dev/null || missing+=(nodejs npm)

if [ ${#missing[@]} -gt 0 ]; then
  echo "Installing: ${missing[*]}"
  sudo=""
  if [ "$(id -u)" -ne 0 ]; then sudo="sudo"; fi
  export DEBIAN_FRONTEND=noninteractive
  $sudo apt-get update -qq
  # snmpd, avahi-daemon and dbus would start system services on install; the tests start their
  # own, in a private namespace, and nothing may announce itself on the real interfaces.
  policy=/usr/sbin/policy-rc.d
  own_policy=0
  if [ ! -e "$policy" ]; then
    printf '#!/bin/sh\nexit 101\n' | $sudo tee "$policy" >/dev/null
    $sudo chmod 755 "$policy"
    own_policy=1
  fi
  $sudo apt-get install -y -qq --no-install-recommends "${missing[@]}"
  if [ "$own_policy" = 1 ]; then $sudo rm -f "$policy"; fi
fi

# puppeteer-core, pinned by tests/web/package-lock.json; it never downloads a browser.
web="$(dirname "$0")/../tests/web"
if [ ! -d "$web/node_modules/puppeteer-core" ]; then
  npm ci --prefix "$web" --no-audit --no-fund --ignore-scripts
fi
