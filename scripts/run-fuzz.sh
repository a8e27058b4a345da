#!/usr/bin/env bash
# Runs built fuzz targets for a few seconds each, starting from the seeds the
# build made. Usage: run-fuzz.sh BUILD_DIR [SECONDS [TARGET...]]
# Without targets every target of BUILD_DIR/fuzz/targets.txt runs. A target
# without seeds is an error. Everything a run writes (corpus, crash inputs,
# logs, temporary files) stays below BUILD_DIR/fuzz.
# VELKOR_FUZZ_SEED sets libFuzzer's random seed (default 1, so that a run
# repeats what an earlier run on the same sources did and a test run does not
# pass or fail by chance; 0 lets libFuzzer pick a new seed, for exploring).
set -euo pipefail
BUILD=$(cd "$1" && pwd)
SECONDS_EACH=${2:-10}
SEED=${VELKOR_FUZZ_SEED:-1}
shift $(( $# > 1 ? 2 : 1 ))
LIST="$BUILD/fuzz/targets.txt"
[ -f "$LIST" ] || { echo "run-fuzz: no fuzz targets in $BUILD"; exit 1; }
if [ $# -gt 0 ]; then
  targets=("$@")
else
  mapfile -t targets < <(grep -v '^$' "$LIST")
fi

export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=1:abort_on_error=1}
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}
for target in "${targets[@]}"; do
  exe="$BUILD/fuzz/$target"
  seeds="$BUILD/fuzz/seeds/$target"
  work="$BUILD/fuzz/work/$target"
  [ -x "$exe" ] || { echo "run-fuzz: $exe is not built"; exit 1; }
  if [ -z "$(ls -A "$seeds" 2>/dev/null)" ]; then
    echo "run-fuzz: $target has no seeds in $seeds"
    exit 1
  fi
  rm -rf "$work"
  mkdir -p "$work/corpus" "$work/tmp"
  echo "run-fuzz: $target (${SECONDS_EACH}s, seed $SEED)"
  if ! TMPDIR="$work/tmp" "$exe" -max_total_time="$SECONDS_EACH" -seed="$SEED" -rss_limit_mb=2048 -print_final_stats=0 \
      -artifact_prefix="$work/" "$work/corpus" "$seeds" >"$work/log" 2>&1; then
    tail -50 "$work/log"
    exit 1
  fi
  # Nothing may be left in the temporary folder once the target has ended.
  if [ -n "$(ls -A "$work/tmp")" ]; then
    echo "run-fuzz: $target left files in its temporary folder:"
    ls -A "$work/tmp"
    exit 1
  fi
done
echo "run-fuzz: ${#targets[@]} target(s) clean"
