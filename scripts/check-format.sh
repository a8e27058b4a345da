#!/usr/bin/env bash
# Checks that the tracked C++ sources (*.cpp, *.h) are laid out as
# .clang-format describes them, changing nothing: clang-format runs in
# dry-run mode over them, several files at a time in parallel.
# Exits 0 when every file passes, 1 naming the files that differ, 2 when
# clang-format is missing or fails. Paths on the command line narrow the
# check (git pathspecs: scripts/check-format.sh engine game/shell).
# The style file is written for clang-format 14; another version may lay a
# few constructs out differently, so clang-format-14 is preferred.
# VELKOR_JOBS sets the parallel jobs (default: the number of processors).
set -euo pipefail
cd "$(dirname "$0")/.."

if command -v clang-format-14 >/dev/null 2>&1; then
    FORMAT=clang-format-14
elif command -v clang-format >/dev/null 2>&1; then
    FORMAT=clang-format
    echo "check-format.sh: clang-format-14 not found; using $($FORMAT --version)" >&2
else
    echo "check-format.sh: clang-format is missing (install clang-format-14)" >&2
    exit 2
fi
JOBS=${VELKOR_JOBS:-$(nproc)}

[ $# -gt 0 ] || set -- .
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
git ls-files -z -- "$@" | grep -zE '\.(cpp|h)$' > "$work/files" || true
count=$(tr -cd '\0' < "$work/files" | wc -c)
if [ "$count" -eq 0 ]; then
    echo "check-format.sh: no C++ sources under: $*" >&2
    exit 2
fi

# Each batch writes the names of the files that differ to its own list, and
# what clang-format said on any other failure to its own log, so parallel
# batches never interleave their output.
export FORMAT work
xargs -0 -n 16 -P "$JOBS" sh -c '
    log=$(mktemp "$work/batch.XXXXXX")
    if "$FORMAT" --dry-run -Werror "$@" > /dev/null 2> "$log"; then
        rm -f "$log"
        exit 0
    fi
    sed -n "s/^\(.*\):[0-9]*:[0-9]*: error: .*\[-Wclang-format-violations\]$/\1/p" "$log" | sort -u > "$log.differ"
    if [ -s "$log.differ" ]; then
        rm -f "$log"
    else
        mv "$log" "$log.failed"
    fi
    exit 0
' check-format < "$work/files"

if ls "$work"/*.failed > /dev/null 2>&1; then
    echo "check-format.sh: $FORMAT failed:" >&2
    cat "$work"/*.failed >&2
    exit 2
fi
if ls "$work"/*.differ > /dev/null 2>&1; then
    sort -u "$work"/*.differ > "$work/differ"
    echo "check-format.sh: $(wc -l < "$work/differ") of $count files are not laid out as .clang-format says:" >&2
    sed 's/^/  /' "$work/differ" >&2
    echo "(see the changes with: $FORMAT FILE | diff FILE -; apply them with: $FORMAT -i FILE)" >&2
    exit 1
fi
echo "check-format.sh: $count files laid out as .clang-format says"
