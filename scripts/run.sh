#!/usr/bin/env bash
# Installs what is needed, builds the game and runs it on the sample content.
# Extra arguments are passed to the program.
set -euo pipefail
cd "$(dirname "$0")/.."
ROOT=$(pwd)
bash scripts/install-deps.sh
cmake -S "$ROOT" -B "$ROOT/build-release" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DVELKOR_TESTS=OFF -DVELKOR_BENCH=OFF
cmake --build "$ROOT/build-release" -j "$(nproc)"
exec "$ROOT/build-release/game/vorrel" "$@"
