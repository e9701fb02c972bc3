#!/usr/bin/env bash
# Builds capsdb and shows a bundled sample model with the capsdb command-line tool, as the
# README's examples do. Build output goes to stderr; what the tool prints goes to stdout.
set -euo pipefail
cd "$(dirname "$0")/.."
echo "Building capsdb (first run takes a few minutes), then showing the model the README uses." >&2
bash scripts/install-deps.sh >&2
launcher=()
if command -v ccache >/dev/null; then
  launcher=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache -DCMAKE_C_COMPILER_LAUNCHER=ccache)
fi
cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo "${launcher[@]}" >&2
cmake --build build -j"$(nproc 2>/dev/null || echo 2)" \
  --target capsdb vomelqcd capsdb_sample_archive >&2
model="Zorel Quillet M420"
echo "== capsdb models"
build/bin/capsdb models
echo
echo "== capsdb show \"$model\""
build/bin/capsdb show "$model"
