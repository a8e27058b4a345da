#!/usr/bin/env bash
# Configures the optimised build (build-release: RelWithDebInfo, no
# sanitizers) that scripts/run.sh runs and scripts/test-release.sh tests, so
# that both build the same program.
#   configure-release.sh ON|OFF    (with or without the test programs and
#                                   the benchmarks)
# Compiled in unity batches with line tables for its debug information
# (symbolised stacks need no more), which takes about half the compile time;
# ccache and the fastest installed linker (scripts/fast-linker.sh) are used.
# GCC compiles it where installed (else clang): the sanitizer build of
# scripts/test.sh is clang's, so the test command compiles the whole tree,
# tests and benchmarks included, with both compilers, and a warning either
# one alone gives fails it. The test programs share one precompiled header
# of GoogleTest and the standard headers with either compiler: it takes
# about a sixth off GCC's compile of the test programs.
set -euo pipefail
cd "$(dirname "$0")/.."
ROOT=$(pwd)
TESTS=${1:-OFF}
EXTRA=()
if command -v ccache >/dev/null; then
  EXTRA+=(-DCMAKE_C_COMPILER_LAUNCHER=ccache -DCMAKE_CXX_COMPILER_LAUNCHER=ccache)
fi
EXTRA+=(-DVELKOR_LINKER="$(bash scripts/fast-linker.sh)" -DVELKOR_PCH=ON)
if command -v g++ >/dev/null && command -v gcc >/dev/null; then
  EXTRA+=(-DCMAKE_C_COMPILER=gcc -DCMAKE_CXX_COMPILER=g++)
  CXX_WANTED=gcc
else
  EXTRA+=(-DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++)
  CXX_WANTED=clang
fi
# A build folder made by another compiler starts afresh: CMake cannot change
# the compiler of a configured folder without dropping the settings above.
CACHE="$ROOT/build-release/CMakeCache.txt"
if [ -f "$CACHE" ]; then
  CXX_CACHED=$(sed -n 's/^CMAKE_CXX_COMPILER:[A-Z]*=//p' "$CACHE")
  CXX_WAS=gcc
  [[ "$CXX_CACHED" == *clang* ]] && CXX_WAS=clang
  if [ "$CXX_WAS" != "$CXX_WANTED" ]; then
    rm -rf "$CACHE" "$ROOT/build-release/CMakeFiles"
  fi
fi
# The benchmarks come with the test programs, so that the test command
# compiles them with this build's compiler too; it does not run them, so
# their own sources are compiled without optimisation, as the test
# programs' are (scripts/bench.sh measures in an optimised build of its own).
cmake -S "$ROOT" -B "$ROOT/build-release" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo "${EXTRA[@]}" \
  -DVELKOR_UNITY=ON -DVELKOR_DEBUG_INFO=lines \
  -DVELKOR_TESTS="$TESTS" -DVELKOR_BENCH="$TESTS" -DVELKOR_OPTIMISE_BENCH_CODE=OFF -DVELKOR_FUZZ=OFF \
  -DVELKOR_SANITIZE=OFF >/dev/null
