#!/usr/bin/env bash
# Installs the Debian packages capsdb builds with; does nothing when they are all present.
set -euo pipefail

packages=(build-essential cmake pkg-config binutils libxml2-dev zlib1g-dev libminizip-dev
          libjsoncpp-dev libgtest-dev libgmock-dev libbenchmark-dev g++-multilib ccache
          clang-14 libclang-rt-14-dev libcups2-dev)

missing=()
for package in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q "install ok installed" ||
    missing+=("$package")
done
[ ${#missing[@]} -eq 0 ] && exit 0

echo "Installing: ${missing[*]}"
sudo=""
if [ "$(id -u)" -ne 0 ]; then sudo="sudo"; fi
export DEBIAN_FRONTEND=noninteractive
$sudo apt-get update -qq
$sudo apt-get install -y -qq --no-install-recommends "${missing[@]}"
