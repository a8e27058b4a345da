#!/usr/bin/env bash
# Builds the optimised configuration that scripts/run.sh runs (build-release,
# RelWithDebInfo, no sanitizers, configured by scripts/configure-release.sh)
# with its tests, and runs them through CTest.
#   test-release.sh [--build-only | --test-only] [ctest arguments...]
set -euo pipefail
cd "$(dirname "$0")/.."
ROOT=$(pwd)
JOBS=${VELKOR_JOBS:-$(nproc)}
# Two CTest slots a job, as scripts/test.sh gives: many tests spend part of
# their time waiting.
TEST_JOBS=$((JOBS * 2))
MODE=all
case "${1:-}" in --build-only|--test-only) MODE=${1#--}; shift ;; esac

if [ "$MODE" != "test-only" ]; then
  bash scripts/configure-release.sh ON
  cmake --build "$ROOT/build-release" -j "$JOBS"
fi
if [ "$MODE" != "build-only" ]; then
  export SDL_VIDEODRIVER=offscreen SDL_AUDIODRIVER=dummy
  cd "$ROOT/build-release" && ctest --output-on-failure -j "$TEST_JOBS" -LE fuzz "$@"
fi
