#!/usr/bin/env bash
# The fast PPD differential of the test command: lays out the PPD corpus once into a cache
# folder (reused by later runs), then checks a fixed, seeded sample of 200 PPDs, the ones with
# the most constraints among them, against CUPS. Every compared choice must agree.
#   ppd-sample-check.sh [BUILD_DIR]
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build}
shared=${CAPSDB_SHARED_DIR:-../shared}
cache=${XDG_CACHE_HOME:-$HOME/.cache}/capsdb/ppd-corpus

if [ ! -f "$cache/.complete" ]; then
  if [ ! -f "$shared/tools/ppd-corpus" ]; then
    echo "ppd-sample-check: $shared/tools/ppd-corpus is missing; set CAPSDB_SHARED_DIR" >&2
    exit 1
  fi
  # A half-written corpus is never taken for a whole one.
  rm -rf "$cache" && mkdir -p "$cache"
  bash "$shared/tools/ppd-corpus" "$cache"
  touch "$cache/.complete"
fi

# Notes (steps the random walk undid) are counted, not listed: the summary and every
# difference are what the test command reports.
"$build/bin/ppd_differential" --corpus "$cache" --sample 200 --seed 1 --states 4 \
  -j "$(nproc 2>/dev/null || echo 2)" |
  awk '/^NOTE /{notes++; next} {print} END{if (notes) print notes " PPD note(s) not listed"}'

