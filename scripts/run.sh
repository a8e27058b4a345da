#!/usr/bin/env bash
# Installs what is needed, builds the game and runs it on the sample content.
# Extra arguments are passed to the program.
set -euo pipefail
cd "$(dirname "$0")/.."
ROOT=$(pwd)
bash scripts/install-deps.sh
bash scripts/configure-release.sh OFF
# The game and its data only: the tools and checks the tests use are not needed to play.
cmake --build "$ROOT/build-release" -j "$(nproc)" --target vorrel
exec "$ROOT/build-release/game/vorrel" "$@"
