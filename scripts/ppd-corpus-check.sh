#!/usr/bin/env bash
# The whole PPD corpus, not part of the test command: builds the AddressSanitizer +
# UndefinedBehaviorSanitizer tree, imports every PPD of the corpus into one archive with
# "capsdb import-ppd" (the import report goes to the log), then imports each PPD again, loads
# its model through the sanitized library and compares it with CUPS, and prints the table.
#   ppd-corpus-check.sh [CORPUS_DIR]   (default: the cache folder of ppd-sample-check.sh)
# It runs niced; expect tens of minutes on two cores.
set -euo pipefail
cd "$(dirname "$0")/.."
corpus=${1:-${XDG_CACHE_HOME:-$HOME/.cache}/capsdb/ppd-corpus}
build=${CAPSDB_ASAN_BUILD:-build-asan}
log=${CAPSDB_LOG_DIR:-$build}/ppd-corpus-check
mkdir -p "$log"

launcher=()
if command -v ccache >/dev/null; then
  launcher=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache -DCMAKE_C_COMPILER_LAUNCHER=ccache)
fi
cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCAPSDB_SANITIZE=ON \
  -DCAPSDB_BUILD_BENCH=OFF "${launcher[@]}" >/dev/null
nice cmake --build "$build" -j"$(nproc 2>/dev/null || echo 2)" --target capsdb ppd_differential

export ASAN_OPTIONS=detect_leaks=1:abort_on_error=1
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1

# One archive of the whole corpus, as a user would import it.
mapfile -d '' ppds < <(find "$corpus" -type f \( -name '*.ppd' -o -name '*.ppd.gz' \) -print0 | sort -z)
echo "importing ${#ppds[@]} PPDs into one archive"
set +e
nice "$build/bin/capsdb" import-ppd --quiet --keep-going "${ppds[@]}" -o "$log/corpus.psz" >"$log/import.txt" 2>&1
import_status=$?
set -e
tail -n 20 "$log/import.txt"
echo "import exit status: $import_status"

# Then every PPD on its own through the sanitized library, against CUPS.
set +e
nice "$build/bin/ppd_differential" --corpus "$corpus" --seed 1 --states 4 \
  -j "$(nproc 2>/dev/null || echo 2)" >"$log/differential.txt" 2>&1
status=$?
set -e
grep -E '^(DIFFERENCE|UNREADABLE|IMPORT-FAILED|LOAD-FAILED|CRASHED)' "$log/differential.txt" | head -n 50 || true
echo
echo "notes: $(grep -c '^NOTE' "$log/differential.txt" || true) (see $log/differential.txt)"
tail -n 10 "$log/differential.txt"
exit $status
