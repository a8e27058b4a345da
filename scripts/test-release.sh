#!/usr/bin/env bash
# Builds the optimised configuration that scripts/run.sh runs (build-release,
# RelWithDebInfo, no sanitizers) with its tests, and runs them through CTest.
#   test-release.sh [--build-only | --test-only] [ctest arguments...]
set -euo pipefail
cd "$(dirname "$0")/.."
ROOT=$(pwd)
JOBS=${VELKOR_JOBS:-$(nproc)}
MODE=all
case "${1:-}" in --build-only|--test-only) MODE=${1#--}; shift ;; esac

if [ "$MODE" != "test-only" ]; then
  LAUNCHER=()
  if command -v ccache >/dev/null; then
    LAUNCHER=(-DCMAKE_C_COMPILER_LAUNCHER=ccache -DCMAKE_CXX_COMPILER_LAUNCHER=ccache)
  fi
  # LLVM's linker, where installed, links the test programs faster.
  LINKER=()
  if command -v ld.lld >/dev/null; then
    LINKER=(-DVELKOR_LLD=ON)
  fi
  cmake -S "$ROOT" -B "$ROOT/build-release" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo "${LAUNCHER[@]}" "${LINKER[@]}" \
    -DVELKOR_TESTS=ON -DVELKOR_BENCH=OFF -DVELKOR_FUZZ=OFF -DVELKOR_SANITIZE=OFF >/dev/null
  cmake --build "$ROOT/build-release" -j "$JOBS"
fi
if [ "$MODE" != "build-only" ]; then
  export SDL_VIDEODRIVER=offscreen SDL_AUDIODRIVER=dummy
  cd "$ROOT/build-release" && ctest --output-on-failure -j "$JOBS" -LE fuzz "$@"
fi
