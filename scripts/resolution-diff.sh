#!/usr/bin/env bash
# Runs the same generated models through the tool with two builds of the library and compares
# every view the tool prints (each item's value, hidden and constrained state, disabled options
# and reasons) after fixed sequences of validated, forced and batch sets. A change meant to
# leave behaviour alone must give no difference.
# Usage: scripts/resolution-diff.sh BASELINE_LIBRARY [BUILD_DIR]
#   BASELINE_LIBRARY  libvomelqcd.so of the build to compare against
#   BUILD_DIR         build with the tool, the library under test and capsdb_generated_archive
#                     (default: build)
set -euo pipefail

baseline=${1:?usage: $0 BASELINE_LIBRARY [BUILD_DIR]}
build=${2:-build}
tool=$build/bin/capsdb
candidate=$build/lib/libvomelqcd.so
generate=$build/bin/capsdb_generated_archive
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# Edits that touch features, device options and media types spread over the model. The
# generator names item i by i % 20 ("feature", "option", "media<i>_mediatype") but renames or
# drops a few; the tool stops at an unknown item, so only names the unedited model shows (the
# file $names) are used.
names=$work/names
exists() { grep -qx "$1" "$names"; }
edit_sets() {
  local items=$1
  local -a validated=() forced=()
  local i
  for ((i = 6; i < items; i += 40)); do
    exists "feature$i" && validated+=(--set "feature$i=o$((i % 10))")
    exists "feature$((i + 1))" && validated+=(--set "feature$((i + 1))=o3")
    exists "option$((i + 14))" && validated+=(--set "option$((i + 14))=installed$((i % 9 + 1))")
    exists "feature$((i + 2))" && forced+=(--force "feature$((i + 2))=o$(((i + 5) % 10))")
    exists "media$((i + 18))_mediatype" && forced+=(--force "media$((i + 18))_mediatype=thick")
  done
  echo "none"
  echo "${validated[*]}"
  echo "${forced[*]}"
  echo "${forced[*]} ${validated[*]}"
  echo "--set-many {\"feature6\":\"o2\",\"feature7\":\"o9\",\"option0\":\"installed3\"}"
}

status=0
for items in ${CAPSDB_DIFF_SIZES:-20 100 400 1000}; do
  for seed in 1 2 3; do
    archive=$work/m$items-$seed.psz
    model=$("$generate" "$items" "$seed" 10 "$archive")
    "$tool" show "$model" --json --no-store --archive "$archive" --library "$baseline" |
      sed -n 's/^ *"name" : "\(.*\)",\{0,1\}$/\1/p' >"$names"
    n=0
    while IFS= read -r edits; do
      n=$((n + 1))
      [[ $edits == none ]] && edits=""
      # shellcheck disable=SC2086 # the edits are words on purpose
      "$tool" show "$model" --json --no-store --archive "$archive" --library "$baseline" \
        $edits >"$work/before" 2>&1 || true
      # shellcheck disable=SC2086
      "$tool" show "$model" --json --no-store --archive "$archive" --library "$candidate" \
        $edits >"$work/after" 2>&1 || true
      if ! cmp -s "$work/before" "$work/after"; then
        echo "DIFFERENT: $items items, seed $seed, edit sequence $n"
        diff "$work/before" "$work/after" | head -20
        status=1
      elif (($(wc -c <"$work/after") < 1000)); then
        echo "NOT COMPARED: $items items, seed $seed, edit sequence $n: $(head -c 300 "$work/after")"
        status=1
      else
        echo "same: $items items, seed $seed, edit sequence $n ($(wc -c <"$work/after") bytes)"
      fi
    done < <(edit_sets "$items")
  done
done
exit $status
