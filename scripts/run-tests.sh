#!/usr/bin/env bash
# Builds capsdb and runs every test twice: in the normal build and under AddressSanitizer +
# UndefinedBehaviorSanitizer. Fails loudly on the first problem and reports the time of each
# phase. The fuzz targets run separately: scripts/run-fuzzers.sh.
set -euo pipefail
cd "$(dirname "$0")/.."

started=$SECONDS
phase_started=$SECONDS
phase() {
  echo "== [$((SECONDS - started)) s] $*"
  phase_started=$SECONDS
}
phase_done() { echo "   ($((SECONDS - phase_started)) s)"; }

phase "installing packages"
bash scripts/install-deps.sh
phase_done

jobs=$(nproc 2>/dev/null || echo 2)
launcher=()
if command -v ccache >/dev/null; then
  # The same sources compile to the same objects wherever the checkout lies.
  export CCACHE_BASEDIR=$PWD CCACHE_NOHASHDIR=1
  launcher=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache -DCMAKE_C_COMPILER_LAUNCHER=ccache)
fi

run_suite() {
  local dir=$1; shift
  cmake -S . -B "$dir" -DCMAKE_BUILD_TYPE=RelWithDebInfo "${launcher[@]}" "$@" >/dev/null
  # A parallel link has been seen to fail once and pass when run again; a second failure is real.
  if ! cmake --build "$dir" -j"$jobs"; then
    echo "   build failed; running it once more to tell a real failure from a one-off"
    cmake --build "$dir" -j"$jobs"
  fi
  phase_done
  phase "running the tests in $dir"
  ctest --test-dir "$dir" --output-on-failure -j"$jobs"
  phase_done
}

phase "normal build"
run_suite build -DCAPSDB_BUILD_BENCH=OFF
phase "PPD import checked against CUPS on a sample of the PPD corpus"
bash scripts/ppd-sample-check.sh build
phase_done
phase "AddressSanitizer + UndefinedBehaviorSanitizer build"
ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
  run_suite build-asan -DCAPSDB_SANITIZE=ON -DCAPSDB_BUILD_BENCH=OFF
echo "All tests passed in both builds in $((SECONDS - started)) s."
