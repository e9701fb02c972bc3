#!/usr/bin/env bash
# Builds capsdb and shows the bundled sample models with the capsdb command-line tool.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh
cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build build -j"$(nproc 2>/dev/null || echo 2)" --target capsdb vomelqcd capsdb_sample_archive
build/bin/capsdb models
model=$(build/bin/capsdb models | sed -n 1p)
build/bin/capsdb show "$model"
