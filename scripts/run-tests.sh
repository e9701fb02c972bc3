#!/usr/bin/env bash
# Builds capsdb and runs every test twice: in the normal build and under AddressSanitizer +
# UndefinedBehaviorSanitizer; then the thread test under ThreadSanitizer and every fuzz target on
# its corpus plus a short run. Fails loudly on the first problem and reports the time of each
# phase. Longer fuzzing: scripts/run-fuzzers.sh.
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
phase "ThreadSanitizer build (the library and the thread test only)"
cmake -S . -B build-tsan -DCMAKE_BUILD_TYPE=RelWithDebInfo "${launcher[@]}" \
  -DCAPSDB_SANITIZE_THREAD=ON -DCAPSDB_BUILD_BENCH=OFF >/dev/null
cmake --build build-tsan -j"$jobs" --target capsdb_thread_churn
phase_done
phase "running the thread test under ThreadSanitizer"
ctest --test-dir build-tsan --output-on-failure --no-tests=error -R '^Faults\.Threads$'
phase_done
phase "fuzz targets: each on its corpus, then 15 s of fuzzing (a crash fails)"
bash scripts/run-fuzzers.sh 15
phase_done
echo "All tests passed in $((SECONDS - started)) s."
