#!/usr/bin/env bash
# Builds capsdb and runs every test twice: in the normal build and under AddressSanitizer +
# UndefinedBehaviorSanitizer; then every fuzz target on its corpus for a few seconds. Fails
# loudly on the first problem.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh

jobs=$(nproc 2>/dev/null || echo 2)

run_suite() {
  local dir=$1; shift
  cmake -S . -B "$dir" -DCMAKE_BUILD_TYPE=RelWithDebInfo "$@"
  cmake --build "$dir" -j"$jobs"
  ctest --test-dir "$dir" --output-on-failure -j"$jobs"
}

echo "== normal build =="
run_suite build -DCAPSDB_BUILD_BENCH=OFF
echo "== AddressSanitizer + UndefinedBehaviorSanitizer build =="
ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
  run_suite build-asan -DCAPSDB_SANITIZE=ON -DCAPSDB_BUILD_BENCH=OFF
echo "== fuzz targets: seed corpus and a short bounded run each =="
bash scripts/run-fuzzers.sh 12
echo "All tests passed in both builds and every fuzz target ran clean."
