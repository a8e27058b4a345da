#!/usr/bin/env bash
# Installs what is needed, checks the sources' layout (scripts/check-format.sh),
# then runs the whole suite in two configurations and checks that the run
# changed nothing in the source tree:
#   1. one clang build with AddressSanitizer, UndefinedBehaviorSanitizer and
#      libFuzzer instrumentation, compiled at -O1 in unity batches (build-asan):
#      unit, golden, gl and e2e tests
#      and every fuzz target for a few seconds, all through CTest;
#   2. the optimised build that scripts/run.sh makes (build-release,
#      RelWithDebInfo, no sanitizers), compiled by GCC where installed (so
#      the tree, tests and benchmarks included, is compiled warning-free by
#      both compilers): the same tests, fuzz targets aside.
# Without clang the first build is GCC's and has no fuzz targets. Both
# builds are made before either suite runs.
# Switches: VELKOR_SKIP_FUZZ=1 (no fuzz runs), VELKOR_SKIP_RELEASE=1 (no
# optimised run), VELKOR_FUZZ_SECONDS (seconds per fuzz target, default 10),
# VELKOR_FUZZ_SEED (the fuzz runs' random seed, default 1; see run-fuzz.sh),
# VELKOR_JOBS (parallel build jobs, default: the number of processors; CTest
# gets two slots a job).
# Prints each phase and its time, and exits non-zero when anything fails.
set -euo pipefail
cd "$(dirname "$0")/.."
ROOT=$(pwd)
JOBS=${VELKOR_JOBS:-$(nproc)}
# CTest has two slots a job: many tests wait for a while (saves written
# through to the disk, the game's own frame pacing, a child process), and
# the tests in the other slots keep the processors busy meanwhile; a fuzz
# run, busy all its seconds, takes two slots (fuzz/CMakeLists.txt).
TEST_JOBS=$((JOBS * 2))

declare -a PHASES=()
phase_start=$(date +%s)
phase() {
  local now
  now=$(date +%s)
  if [ -n "${phase_name:-}" ]; then
    PHASES+=("$(printf '%-34s %5ss' "$phase_name" $((now - phase_start)))")
  fi
  phase_name=$1
  phase_start=$now
  [ -n "$phase_name" ] && echo "== test.sh: $phase_name"
  return 0
}
report() {
  phase ""
  echo "== test.sh: phases"
  printf '  %s\n' "${PHASES[@]}"
}
trap report EXIT

# The tree's state: every tracked file and every untracked file that is not
# ignored, each with a hash of its content (or the reason it cannot be read),
# so a file that was already changed and is written again is seen as well.
tree_state() {
  git -C "$ROOT" ls-files -z --cached --others --exclude-standard 2>/dev/null |
    (cd "$ROOT" && sort -zu | xargs -0 -r sha1sum -- 2>&1) | sort -k2 || true
}
TREE_BEFORE=$(tree_state)

phase "packages"
bash scripts/install-deps.sh

phase "layout"
# Every tracked C++ source is laid out as .clang-format says.
bash scripts/check-format.sh

export SDL_VIDEODRIVER=offscreen
export SDL_AUDIODRIVER=dummy

FUZZ=OFF
COMPILERS=()
if command -v clang++ >/dev/null && command -v clang >/dev/null; then
  FUZZ=ON
  COMPILERS=(-DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++)
fi
LAUNCHER=()
if command -v ccache >/dev/null; then
  LAUNCHER=(-DCMAKE_C_COMPILER_LAUNCHER=ccache -DCMAKE_CXX_COMPILER_LAUNCHER=ccache)
  # Sources compiled with the tests' precompiled header are cached only so.
  export CCACHE_SLOPPINESS=${CCACHE_SLOPPINESS:-pch_defines,time_macros}
fi
# mold (else LLVM's linker) links the sanitizer programs several times
# faster than the default linker.
LINKER=(-DVELKOR_LINKER="$(bash scripts/fast-linker.sh)")

phase "sanitizer build"
# Line tables only: the sanitizers' reports and the crash report stay
# symbolised, and compiling and linking take less time. The test programs
# share one precompiled header where clang makes this build.
# The libraries, tools and fuzz targets are compiled at -O1 (the test
# programs' own sources stay at -O0, see cmake/Velkor.cmake): the sanitizers
# find the same faults, the suite runs about three times faster, and the
# build takes about as long as at -O0.
SPEEDUPS=(-DVELKOR_DEBUG_INFO=lines "-DCMAKE_C_FLAGS_DEBUG=-g -O1" "-DCMAKE_CXX_FLAGS_DEBUG=-g -O1")
if [ "$FUZZ" = "ON" ]; then SPEEDUPS+=(-DVELKOR_PCH=ON); fi
cmake -S "$ROOT" -B "$ROOT/build-asan" -G Ninja -DCMAKE_BUILD_TYPE=Debug "${COMPILERS[@]}" "${LAUNCHER[@]}" \
  "${LINKER[@]}" "${SPEEDUPS[@]}" \
  -DVELKOR_SANITIZE=ON -DVELKOR_FUZZ=$FUZZ -DVELKOR_TESTS=ON -DVELKOR_BENCH=ON -DVELKOR_OPTIMISE_BENCH_CODE=OFF -DVELKOR_UNITY=ON \
  -DVELKOR_FUZZ_SECONDS="${VELKOR_FUZZ_SECONDS:-10}" >/dev/null
cmake --build "$ROOT/build-asan" -j "$JOBS"

# Both builds come before either suite runs, so that a tree one of the two
# compilers refuses fails the command within its first minutes.
if [ "${VELKOR_SKIP_RELEASE:-0}" != "1" ]; then
  phase "optimised build"
  bash scripts/test-release.sh --build-only
fi

phase "sanitizer tests"
SKIP=()
[ "${VELKOR_SKIP_FUZZ:-0}" = "1" ] && SKIP=(-LE fuzz)
(
  export ASAN_OPTIONS=detect_leaks=1:abort_on_error=1
  export LSAN_OPTIONS=suppressions=$ROOT/tests/lsan.supp:print_suppressions=0
  export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
  cd "$ROOT/build-asan" && ctest --output-on-failure -j "$TEST_JOBS" "${SKIP[@]}"
)

if [ "${VELKOR_SKIP_RELEASE:-0}" != "1" ]; then
  phase "optimised tests"
  bash scripts/test-release.sh --test-only
fi

phase "clean tree"
TREE_AFTER=$(tree_state)
if [ "$TREE_BEFORE" != "$TREE_AFTER" ]; then
  echo "test.sh: the run changed the source tree:"
  diff <(echo "$TREE_BEFORE") <(echo "$TREE_AFTER") || true
  exit 1
fi
echo "test.sh: all passed, the tree is as it was"
