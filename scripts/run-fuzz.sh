#!/usr/bin/env bash
# Runs every built fuzz target for a few seconds each. Usage: run-fuzz.sh BUILD_DIR SECONDS
set -euo pipefail
BUILD=$1
SECONDS_EACH=${2:-10}
LIST="$BUILD/fuzz/targets.txt"
[ -f "$LIST" ] || { echo "run-fuzz: no fuzz targets"; exit 0; }
while read -r target; do
  [ -n "$target" ] || continue
  exe="$BUILD/fuzz/$target"
  corpus="$BUILD/fuzz/corpus-$target"
  mkdir -p "$corpus"
  seeds="$(dirname "$0")/../fuzz/seeds/$target"
  echo "run-fuzz: $target (${SECONDS_EACH}s)"
  if [ -d "$seeds" ]; then
    "$exe" -max_total_time="$SECONDS_EACH" -rss_limit_mb=2048 -print_final_stats=0 "$corpus" "$seeds" 2>"$BUILD/fuzz/$target.log" \
      || { tail -50 "$BUILD/fuzz/$target.log"; exit 1; }
  else
    "$exe" -max_total_time="$SECONDS_EACH" -rss_limit_mb=2048 -print_final_stats=0 "$corpus" 2>"$BUILD/fuzz/$target.log" \
      || { tail -50 "$BUILD/fuzz/$target.log"; exit 1; }
  fi
done < "$LIST"
echo "run-fuzz: all targets clean"
