#!/usr/bin/env bash
# Runs the built game in a real window on a virtual X display, saves a PNG
# picture of the screen, then asks the game to close and checks that it ended
# on its own with its normal exit code (1).
#
#   scripts/screenshot.sh [BUILD_DIR] [OUTPUT_PNG]
#
# BUILD_DIR defaults to build-release (relative paths are taken from the
# repository root), OUTPUT_PNG to BUILD_DIR/screenshot.png. SCREENSHOT_WAIT
# sets the seconds to wait before the picture (default 5); SCREENSHOT_CONFIG
# adds lines to the configuration file the game starts with (for example
# 'd_show_scene data\scenes\sample\scene.xml'). The game runs with
# a temporary HOME and per-user folders holding a windowed configuration, so
# the player's own files are never touched.
set -euo pipefail

ROOT=$(cd "$(dirname "$0")/.." && pwd)
BUILD=${1:-build-release}
case "$BUILD" in /*) ;; *) BUILD="$ROOT/$BUILD" ;; esac
OUTPUT=${2:-$BUILD/screenshot.png}
case "$OUTPUT" in /*) ;; *) OUTPUT="$(pwd)/$OUTPUT" ;; esac
WAIT=${SCREENSHOT_WAIT:-5}
GAME="$BUILD/game/vorrel"

if [ ! -x "$GAME" ]; then
  echo "screenshot: no program at $GAME (build it first)" >&2
  exit 2
fi
for tool in xwd xwdtopnm pnmtopng; do
  if ! command -v "$tool" >/dev/null; then
    echo "screenshot: $tool is missing (run scripts/install-deps.sh)" >&2
    exit 2
  fi
done

# Outside a display: start one and run again inside it.
if [ -z "${SCREENSHOT_IN_XVFB:-}" ]; then
  if ! command -v xvfb-run >/dev/null; then
    echo "screenshot: xvfb-run is missing (run scripts/install-deps.sh)" >&2
    exit 2
  fi
  export SCREENSHOT_IN_XVFB=1
  exec xvfb-run -a -s "-screen 0 1280x1024x24" "$0" "$BUILD" "$OUTPUT"
fi

WORK=$(mktemp -d)
GAME_PID=""
cleanup() {
  if [ -n "$GAME_PID" ] && kill -0 "$GAME_PID" 2>/dev/null; then
    kill -KILL "$GAME_PID" 2>/dev/null || true
  fi
  rm -rf "$WORK"
}
trap cleanup EXIT

export HOME="$WORK/home"
export XDG_DATA_HOME="$WORK/data"
export XDG_CONFIG_HOME="$WORK/config"
export XDG_RUNTIME_DIR="$WORK/runtime"
export VELKOR_REGISTRY_MACHINE="$WORK/machine.txt"
export VELKOR_REGISTRY_USER="$WORK/user.txt"
export SDL_VIDEODRIVER=x11
export SDL_AUDIODRIVER=dummy
# The configuration file the game reads at start, named after the product.
PRODUCT="$XDG_DATA_HOME/Brintak Games/Tolvenn 3 Vorrel"
mkdir -p "$HOME" "$XDG_CONFIG_HOME" "$PRODUCT"
mkdir -m 700 -p "$XDG_RUNTIME_DIR"
printf 'v_fullscreen 0\r\n%s\r\n' "${SCREENSHOT_CONFIG:-}" > "$PRODUCT/Tolvenn 3 Vorrel.ini"

"$GAME" &
GAME_PID=$!
sleep "$WAIT"
if ! kill -0 "$GAME_PID" 2>/dev/null; then
  wait "$GAME_PID" && code=0 || code=$?
  GAME_PID=""
  echo "screenshot: the game ended before the picture (exit code $code)" >&2
  exit 1
fi

mkdir -p "$(dirname "$OUTPUT")"
xwd -root -silent | xwdtopnm 2>/dev/null | pnmtopng > "$OUTPUT"

# Close request: the system's quit request reaches the game as the window's
# close does (there is no window manager on the virtual display to forward a
# click on the close box).
kill -TERM "$GAME_PID"
code=""
for _ in $(seq 1 300); do
  if ! kill -0 "$GAME_PID" 2>/dev/null; then
    wait "$GAME_PID" && code=0 || code=$?
    break
  fi
  sleep 0.1
done

if [ -z "$code" ]; then
  echo "screenshot: the game did not end within 30 seconds of the close request" >&2
  exit 1
fi
GAME_PID=""
if [ "$code" -ne 1 ]; then
  echo "screenshot: the game ended with exit code $code, expected 1" >&2
  exit 1
fi
if [ ! -s "$OUTPUT" ]; then
  echo "screenshot: no picture was written to $OUTPUT" >&2
  exit 1
fi
echo "screenshot: saved $OUTPUT"
