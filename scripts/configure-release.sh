#!/usr/bin/env bash
# Configures the optimised build (build-release: RelWithDebInfo, no
# sanitizers) that scripts/run.sh runs and scripts/test-release.sh tests, so
# that both build the same program.
#   configure-release.sh ON|OFF    (with or without the test programs)
# Compiled in unity batches with line tables for its debug information
# (symbolised stacks need no more), which takes about half the compile time;
# ccache and the fastest installed linker (scripts/fast-linker.sh) are used.
# clang compiles it where installed (else GCC): with the test programs'
# shared precompiled header, which clang reads lazily, it builds the tree in
# about half the processor time GCC takes.
set -euo pipefail
cd "$(dirname "$0")/.."
ROOT=$(pwd)
TESTS=${1:-OFF}
EXTRA=()
if command -v ccache >/dev/null; then
  EXTRA+=(-DCMAKE_C_COMPILER_LAUNCHER=ccache -DCMAKE_CXX_COMPILER_LAUNCHER=ccache)
fi
EXTRA+=(-DVELKOR_LINKER="$(bash scripts/fast-linker.sh)")
CXX_WANTED=""
if command -v clang++ >/dev/null && command -v clang >/dev/null; then
  EXTRA+=(-DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ -DVELKOR_PCH=ON)
  CXX_WANTED=clang
fi
# A build folder made by another compiler starts afresh: CMake cannot change
# the compiler of a configured folder without dropping the settings above.
CACHE="$ROOT/build-release/CMakeCache.txt"
if [ -f "$CACHE" ]; then
  CXX_CACHED=$(sed -n 's/^CMAKE_CXX_COMPILER:[A-Z]*=//p' "$CACHE")
  CXX_WAS=gcc
  [[ "$CXX_CACHED" == *clang* ]] && CXX_WAS=clang
  if [ "$CXX_WAS" != "${CXX_WANTED:-gcc}" ]; then
    rm -rf "$CACHE" "$ROOT/build-release/CMakeFiles"
  fi
fi
cmake -S "$ROOT" -B "$ROOT/build-release" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo "${EXTRA[@]}" \
  -DVELKOR_UNITY=ON -DVELKOR_DEBUG_INFO=lines \
  -DVELKOR_TESTS="$TESTS" -DVELKOR_BENCH=OFF -DVELKOR_FUZZ=OFF -DVELKOR_SANITIZE=OFF >/dev/null
