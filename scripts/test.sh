#!/usr/bin/env bash
# Installs what is needed, builds everything with AddressSanitizer and
# UndefinedBehaviorSanitizer, runs every test through CTest, then runs each
# fuzz target briefly. Exits non-zero when anything fails.
set -euo pipefail
cd "$(dirname "$0")/.."
ROOT=$(pwd)
JOBS=$(nproc)

bash scripts/install-deps.sh

export SDL_VIDEODRIVER=offscreen
export SDL_AUDIODRIVER=dummy

cmake -S "$ROOT" -B "$ROOT/build-asan" -G Ninja -DCMAKE_BUILD_TYPE=Debug \
  -DVELKOR_SANITIZE=ON -DVELKOR_BENCH=ON
cmake --build "$ROOT/build-asan" -j "$JOBS"

# Fuzz targets: clang with libFuzzer, each run for a short while.
if [ "${VELKOR_SKIP_FUZZ:-0}" != "1" ] && command -v clang++ >/dev/null; then
  cmake -S "$ROOT" -B "$ROOT/build-fuzz" -G Ninja -DCMAKE_BUILD_TYPE=Debug \
    -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ \
    -DVELKOR_FUZZ=ON -DVELKOR_SANITIZE=ON -DVELKOR_TESTS=OFF -DVELKOR_BENCH=OFF
  cmake --build "$ROOT/build-fuzz" -j "$JOBS"
  bash scripts/run-fuzz.sh "$ROOT/build-fuzz" "${VELKOR_FUZZ_SECONDS:-10}"
fi

cd "$ROOT/build-asan"
export ASAN_OPTIONS=detect_leaks=1:abort_on_error=1
export LSAN_OPTIONS=suppressions=$ROOT/tests/lsan.supp:print_suppressions=0
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
ctest --output-on-failure -j "$JOBS"
