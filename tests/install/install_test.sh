#!/usr/bin/env bash
# Installs the build into a temporary prefix, then builds and runs a small C driver program
# against the installed copy twice: through pkg-config and through find_package(capsdb).
set -euo pipefail
build_dir=$1
source_dir=$(cd "$(dirname "$0")" && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
prefix=$work/prefix

cmake --install "$build_dir" --prefix "$prefix" >/dev/null
libdir=$(dirname "$(find "$prefix" -name 'libvomelqcd.so' | head -n1)")
for f in libvomelqcd.so.1 libvomelqcd.psz pkgconfig/capsdb.pc cmake/capsdb/capsdbConfig.cmake; do
  [ -e "$libdir/$f" ] || { echo "missing after install: $libdir/$f"; exit 1; }
done
[ -x "$prefix/bin/capsdb" ] || { echo "missing after install: bin/capsdb"; exit 1; }
[ -f "$prefix/include/capsdb/capsdb.h" ] || { echo "missing after install: capsdb.h"; exit 1; }
for f in share/man/man1/capsdb.1 share/bash-completion/completions/capsdb; do
  [ -f "$prefix/$f" ] || { echo "missing after install: $f"; exit 1; }
done
readelf -d "$libdir/libvomelqcd.so.1" | grep -q 'SONAME.*libvomelqcd.so.1' ||
  { echo "SONAME is not libvomelqcd.so.1"; exit 1; }

# pkg-config
export PKG_CONFIG_PATH=$libdir/pkgconfig
# shellcheck disable=SC2046
cc -std=c11 -o "$work/via_pkgconfig" "$source_dir/list_features.c" $(pkg-config --cflags --libs capsdb)
LD_LIBRARY_PATH=$libdir "$work/via_pkgconfig" > "$work/pkgconfig.out"
grep -qx duplex "$work/pkgconfig.out" || { echo "pkg-config program listed no duplex"; exit 1; }

# find_package, with the library found through the imported target's location
mkdir -p "$work/consumer"
cat > "$work/consumer/CMakeLists.txt" <<'CMAKE'
cmake_minimum_required(VERSION 3.20)
project(consumer C)
find_package(capsdb 1 REQUIRED)
add_executable(list_features list_features.c)
target_link_libraries(list_features PRIVATE capsdb::vomelqcd)
CMAKE
cp "$source_dir/list_features.c" "$work/consumer/"
cmake -S "$work/consumer" -B "$work/consumer/build" -DCMAKE_PREFIX_PATH="$prefix" >/dev/null
cmake --build "$work/consumer/build" >/dev/null
"$work/consumer/build/list_features" > "$work/find_package.out"
cmp "$work/pkgconfig.out" "$work/find_package.out"

# The installed tool finds the installed library and its archive.
"$prefix/bin/capsdb" models | grep -q "Zorel Quillet M420" ||
  { echo "installed tool lists no models"; exit 1; }
echo "install ok: $(wc -l < "$work/pkgconfig.out") features"
