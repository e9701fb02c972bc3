#!/usr/bin/env bash
# Builds the libFuzzer targets (clang, AddressSanitizer + UndefinedBehaviorSanitizer, in a build
# directory of their own) and runs each one after the other, on one core, for the given number of
# seconds on its seed corpus and dictionary. An input that crashes, leaks, runs out of memory or
# takes more than 10 seconds fails the run; the input is kept in <build>/findings.
#   scripts/run-fuzzers.sh [seconds per target, default 60] [target...]
set -euo pipefail
cd "$(dirname "$0")/.."

seconds=${1:-60}
shift || true
build=${CAPSDB_FUZZ_BUILD_DIR:-build-fuzz}
launcher=()
if command -v ccache >/dev/null; then
  launcher=(-DCMAKE_C_COMPILER_LAUNCHER=ccache -DCMAKE_CXX_COMPILER_LAUNCHER=ccache)
fi
CC=clang-14 CXX=clang++-14 cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DCAPSDB_BUILD_FUZZERS=ON -DCAPSDB_BUILD_TESTS=OFF -DCAPSDB_BUILD_BENCH=OFF \
  "${launcher[@]}" >/dev/null
cmake --build "$build" -j"$(nproc 2>/dev/null || echo 2)" --target capsdb_fuzzers

targets=("$@")
if [ ${#targets[@]} -eq 0 ]; then
  for source in fuzz/*_fuzzer.cc; do targets+=("$(basename "$source" .cc)"); done
fi

# CAPSDB_FUZZ_WORK keeps the grown corpora and logs between runs; by default they are scratch.
if [ -n "${CAPSDB_FUZZ_WORK:-}" ]; then
  work=$CAPSDB_FUZZ_WORK
  mkdir -p "$work"
else
  work=$(mktemp -d)
  trap 'rm -rf "$work"' EXIT
fi
mkdir -p "$build/findings"
for target in "${targets[@]}"; do
  mkdir -p "$work/$target"
  options=(-max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 -print_final_stats=1
           -artifact_prefix="$build/findings/$target-")
  [ -f "fuzz/$target.dict" ] && options+=(-dict="fuzz/$target.dict")
  echo "== $target: ${seconds}s =="
  # New inputs go to the scratch corpus; the checked-in seeds stay as they are.
  if ! "$build/bin/$target" "${options[@]}" "$work/$target" "fuzz/corpus/$target" \
      >"$work/$target.log" 2>&1; then
    tail -n 60 "$work/$target.log"
    echo "FAILED: $target (inputs kept in $build/findings)"
    exit 1
  fi
  grep -E "stat::number_of_executed_units|stat::peak_rss_mb|Done [0-9]+ runs" "$work/$target.log" || true
done
echo "Every fuzz target ran without a finding."
