#!/usr/bin/env bash
# Runs the built game in a real window on a virtual X display with a window
# manager and a light desktop, as a user meets it, and checks it there:
#   - the window carries the game's own title;
#   - a PNG picture of the screen is saved; the desktop around the window
#     must be the light background and the window's area must be drawn by
#     the game (so an all-black or empty screen fails);
#   - Alt+Enter switches the window to full screen and back;
#   - the window's area is not one colour (an all-black window fails);
#   - frames are kept to the display's refresh: while the game stands idle
#     its main thread must be found waiting for the next frame in a share of
#     samples taken over two seconds (a game drawing as fast as it can never
#     waits), and the processor time it used is printed;
#   - Alt+F4 closes it, and it ends on its own with its normal exit code (0).
#
#   scripts/screenshot.sh [BUILD_DIR] [OUTPUT_PNG]
#
# BUILD_DIR defaults to build-release (relative paths are taken from the
# repository root), OUTPUT_PNG to BUILD_DIR/screenshot.png; the full-screen
# picture goes beside it as *-fullscreen.png. SCREENSHOT_WAIT sets the
# seconds to wait before the picture (default 5); SCREENSHOT_CONFIG adds
# lines to the configuration file the game starts with (for example
# 'd_show_scene data\scenes\sample\scene.xml'). The game runs with a
# temporary HOME and per-user folders holding a windowed configuration, so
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
for tool in xwd xwininfo xwdtopnm pnmtopng pamcut pamdepth ppmhist xdotool openbox; do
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
  # "-wr": a white desktop, so a black or undrawn window shows against it.
  exec xvfb-run -a -s "-screen 0 1280x1024x24 -wr" "$0" "$BUILD" "$OUTPUT"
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

# The desktop: white (the server's own background, see above) and a window
# manager that gives windows frames and focus and carries out full-screen
# requests, as a desktop session does.
BACKGROUND="#ffffff"
openbox >/dev/null 2>&1 &
WM_PID=$!
sleep 1

"$GAME" &
GAME_PID=$!
sleep "$WAIT"
if ! kill -0 "$GAME_PID" 2>/dev/null; then
  wait "$GAME_PID" && code=0 || code=$?
  GAME_PID=""
  echo "screenshot: the game ended before the picture (exit code $code)" >&2
  exit 1
fi

fail() {
  echo "screenshot: $*" >&2
  exit 1
}

# The game's window (a loaded machine may take a while to show it).
WINDOW=""
for _ in $(seq 1 100); do
  WINDOW=$(xdotool search --pid "$GAME_PID" --onlyvisible 2>/dev/null | head -n 1 || true)
  [ -n "$WINDOW" ] && break
  sleep 0.2
done
[ -n "$WINDOW" ] || fail "no visible window of the game"
# The window shows while the engine starts, under the program's plain name;
# the game names it once its texts are read (slow on a loaded machine).
for _ in $(seq 1 150); do
  TITLE=$(xdotool getwindowname "$WINDOW")
  case "$TITLE" in "Tolvenn 3 Vorrel v"*) sleep 0.2 ;; *) break ;; esac
done
echo "screenshot: window title '$TITLE'"
case "$TITLE" in
  "" | "Tolvenn 3 Vorrel v"* | "***") fail "the window does not carry the game's own title ('$TITLE')" ;;
esac

# Geometry of the window's drawing area on the screen (xwininfo gives the
# client area's absolute place also when the window manager framed it).
geometry() {
  xwininfo -id "$WINDOW" | awk '
    /Absolute upper-left X:/ { x = $NF } /Absolute upper-left Y:/ { y = $NF }
    /Width:/ { w = $NF } /Height:/ { h = $NF }
    END { print x, y, w, h }'
}

# The screen as a picture, and checks of it: the pixel at the given point
# must be the light desktop, and the window's area must not be.
capture() {
  # xwdtopnm may give 16-bit samples; the checks compare 8-bit ones.
  xwd -root -silent | xwdtopnm 2>/dev/null | pamdepth 255 > "$WORK/screen.ppm"
  mkdir -p "$(dirname "$1")"
  pnmtopng < "$WORK/screen.ppm" > "$1"
}
# Share (in percent) of the pixels of a region that have the desktop colour.
desktop_share() {
  local x=$1 y=$2 w=$3 h=$4
  local r=$((16#${BACKGROUND:1:2})) g=$((16#${BACKGROUND:3:2})) b=$((16#${BACKGROUND:5:2}))
  pamcut -left "$x" -top "$y" -width "$w" -height "$h" "$WORK/screen.ppm" | ppmhist -noheader |
    awk -v r="$r" -v g="$g" -v b="$b" -v total=$((w * h)) \
      '$1 == r && $2 == g && $3 == b { n += $5 } END { printf "%d\n", 100 * n / total }'
}

read -r WX WY WW WH < <(geometry)
echo "screenshot: window at $WX,$WY size ${WW}x$WH"
# The first frames may still be on their way on a loaded machine.
for _ in $(seq 1 20); do
  capture "$OUTPUT"
  [ "$(desktop_share "$WX" "$WY" "$WW" "$WH")" -le 1 ] && break
  sleep 0.5
done
[ "$(desktop_share 0 0 16 16)" -ge 99 ] || fail "the desktop is not the light background: the picture is not the screen"
[ "$(desktop_share "$WX" "$WY" "$WW" "$WH")" -le 1 ] || fail "the game's window area was not drawn"
# Share (in percent) of a region's pixels that have its most common colour:
# a window the game cleared but drew nothing into is one colour.
dominant_share() {
  local x=$1 y=$2 w=$3 h=$4
  pamcut -left "$x" -top "$y" -width "$w" -height "$h" "$WORK/screen.ppm" | ppmhist -noheader |
    awk -v total=$((w * h)) '$5 > n { n = $5 } END { printf "%d\n", 100 * n / total }'
}
DOMINANT=$(dominant_share "$WX" "$WY" "$WW" "$WH")
echo "screenshot: the window's most common colour covers $DOMINANT% of it"
[ "$DOMINANT" -lt 98 ] || fail "the game's window is one colour (black or blank): nothing was drawn into it"

# Frame pacing: the idle game (nothing is pressed here) sleeps between its
# frames until the next refresh. Its main thread is sampled where it waits;
# a game that spins through frames without waiting is never found asleep on
# its frame timer. A heavily loaded machine shortens the waits but does not
# remove them all, so one sample asleep passes. A program whose frame costs
# more than a refresh (a sanitizer build on a busy machine) never waits
# either: SCREENSHOT_PACING=0 leaves the check out for such a build.
paced_share() {
  local asleep=0 samples=100 channel
  for _ in $(seq 1 "$samples"); do
    channel=$(cat "/proc/$GAME_PID/task/$GAME_PID/wchan" 2>/dev/null || true)
    case "$channel" in *nanosleep*) asleep=$((asleep + 1)) ;; esac
    sleep 0.02
  done
  echo $((100 * asleep / samples))
}
if [ "${SCREENSHOT_PACING:-1}" != "0" ]; then
  PACED=$(paced_share)
  echo "screenshot: the idle game's main thread waited for its next frame in $PACED% of the samples"
  [ "$PACED" -ge 1 ] || fail "the idle game does not wait between frames: its frame rate is not kept to the display's refresh"
fi

# Alt+Enter: full screen (the whole screen is the game's), then windowed.
# The keys are held for a moment, as a hand holds them: a press and release
# within one frame is no held key.
# Waits up to ten seconds for the window to take the given size.
wait_for_size() {
  for _ in $(seq 1 50); do
    read -r _ _ w h < <(geometry)
    [ "$w" -eq "$1" ] && [ "$h" -eq "$2" ] && break
    sleep 0.2
  done
  sleep 0.5 # a frame or two in the new mode
}
alt_enter() {
  xdotool keydown Alt_L
  sleep 0.1
  xdotool keydown Return
  sleep 0.2
  xdotool keyup Return
  sleep 0.1
  xdotool keyup Alt_L
}
SCREEN_W=$(xdotool getdisplaygeometry | cut -d' ' -f1)
SCREEN_H=$(xdotool getdisplaygeometry | cut -d' ' -f2)
xdotool windowactivate --sync "$WINDOW" 2>/dev/null || xdotool windowfocus --sync "$WINDOW"
alt_enter
wait_for_size "$SCREEN_W" "$SCREEN_H"
read -r FX FY FW FH < <(geometry)
echo "screenshot: after Alt+Enter at $FX,$FY size ${FW}x$FH"
[ "$FW" -eq "$SCREEN_W" ] && [ "$FH" -eq "$SCREEN_H" ] || fail "Alt+Enter did not switch to full screen"
# The first frame in the new mode may still be on its way on a loaded machine.
for _ in $(seq 1 20); do
  capture "${OUTPUT%.png}-fullscreen.png"
  [ "$(desktop_share 0 0 "$SCREEN_W" "$SCREEN_H")" -le 1 ] && break
  sleep 0.5
done
[ "$(desktop_share 0 0 "$SCREEN_W" "$SCREEN_H")" -le 1 ] || fail "the full-screen game does not cover the screen"
alt_enter
wait_for_size "$WW" "$WH"
read -r BX BY BW BH < <(geometry)
echo "screenshot: after a second Alt+Enter at $BX,$BY size ${BW}x$BH"
[ "$BW" -eq "$WW" ] && [ "$BH" -eq "$WH" ] || fail "a second Alt+Enter did not bring the window back"

# Processor time used so far (frames are kept to the display's refresh).
TICKS=$(awk '{ print $14 + $15 }' "/proc/$GAME_PID/stat")
ELAPSED=$(awk -v start="$(awk '{ print $22 }' "/proc/$GAME_PID/stat")" -v hz="$(getconf CLK_TCK)" \
  '{ printf "%.1f", $1 - start / hz }' /proc/uptime)
echo "screenshot: the game used $(awk -v t="$TICKS" -v hz="$(getconf CLK_TCK)" 'BEGIN { printf "%.1f", t / hz }') s of processor time in $ELAPSED s"

# Close from the keyboard, as a user does: Alt+F4.
xdotool windowactivate --sync "$WINDOW" 2>/dev/null || true
xdotool key --clearmodifiers alt+F4
code=""
for _ in $(seq 1 300); do
  if ! kill -0 "$GAME_PID" 2>/dev/null; then
    wait "$GAME_PID" && code=0 || code=$?
    break
  fi
  sleep 0.1
done

if [ -z "$code" ]; then
  fail "the game did not end within 30 seconds of Alt+F4"
fi
GAME_PID=""
kill "$WM_PID" 2>/dev/null || true
if [ "$code" -ne 0 ]; then
  fail "the game ended with exit code $code, expected 0"
fi
if [ ! -s "$OUTPUT" ]; then
  fail "no picture was written to $OUTPUT"
fi
echo "screenshot: saved $OUTPUT"
