#!/usr/bin/env bash
# The real program on an X server at screen scales 2 and 1.5: a press or a drag on any device pixel picks
# the logical pixel whose block holds it, odd and even device pixels alike (Qt hands a widget positions
# rounded to whole logical pixels; the view maps from the device pixel the X server reported).
# Each case drags Sw1 with xdotool, saves through the save dialog and reads Sw1 back with stmtool.
# Usage: ScaleXTest.sh PROGRAM STMTOOL. Exit status 77 (skipped) when Xvfb or xdotool is missing.
set -euo pipefail
program=$1
stmtool=$2
command -v Xvfb >/dev/null && command -v xdotool >/dev/null || { echo "Xvfb or xdotool missing"; exit 77; }
fail() { echo "FAIL: $*" >&2; exit 1; }

# The server picks a free display itself and names it once it is ready: tests that start their own servers
# at the same time cannot take the same one. Its screen has room for the whole window at scale 2 (1740 x
# 1280 device pixels).
number=$(mktemp)
Xvfb -displayfd 3 -screen 0 2000x1400x24 -nolisten tcp 3>"$number" >/dev/null 2>&1 &
server=$!
app=
work=$(mktemp -d)
cleanup() {
  [ -z "$app" ] || kill "$app" 2>/dev/null || true
  kill "$server" 2>/dev/null || true
  rm -f "$number"
  rm -rf "$work"
}
trap cleanup EXIT
for _ in $(seq 100); do [ -s "$number" ] && break; sleep 0.1; done
[ -s "$number" ] || fail "the X server did not start"
export DISPLAY=:$(head -1 "$number") QT_QPA_PLATFORM=xcb
# Under the sanitizers: the X keyboard library hands strndup a name without its terminating zero, which
# strndup allows; the strict string check would stop the program there before any of ours runs.
export ASAN_OPTIONS="${ASAN_OPTIONS:-}:strict_string_checks=0"
for _ in $(seq 200); do xdotool getmouselocation >/dev/null 2>&1 && break; sleep 0.1; done

find_window() {  # NAME [TENTHS]: the window's id once it is there, waiting at most TENTHS tenths of a second
  for _ in $(seq "${2:-300}"); do
    id=$(xdotool search --onlyvisible --name "$1" 2>/dev/null | head -1 || true)
    [ -n "$id" ] && { echo "$id"; return 0; }
    sleep 0.1
  done
  return 1
}
# The device pixels of logical pixel C's block at the ratio: its first and its last, from the view's corner.
first() { awk -v c="$1" -v r="$ratio" 'BEGIN { x = c * r; d = int(x); if (d < x) d++; print d }'; }
last() { awk -v c="$1" -v r="$ratio" 'BEGIN { x = (c + 1) * r; d = int(x); if (d < x) d++; print d - 1 }'; }
# Presses at device pixel (X, Y) of the view, moves to (X2, Y2) and releases there.
drag() {
  xdotool mousemove $((vx + $1)) $((vy + $2)); sleep 0.1
  xdotool mousedown 1; sleep 0.1
  xdotool mousemove $((vx + $3)) $((vy + $4)); sleep 0.1
  xdotool mouseup 1; sleep 0.1
}
# Saves the linkage shown through the save dialog as NAME and checks that Sw1 is at (X, Y). Keys that reach
# a window before the program has made it active are lost (a busy machine, the sanitizers' build), so each
# step is tried again until the program has taken it.
expect_sw1() {
  local file=$work/$1-$ratio.stm dialog=
  for _ in $(seq 10); do
    xdotool windowfocus "$form" 2>/dev/null || true
    sleep 0.2
    xdotool key ctrl+shift+s
    dialog=$(find_window '^Save linkage definition as\.\.\.$' 30) && break
  done
  [ -n "$dialog" ] || fail "scale $ratio, $1: no save dialog"
  for _ in $(seq 10); do
    xdotool search --onlyvisible --name '^Save linkage definition as\.\.\.$' >/dev/null 2>&1 ||
      fail "scale $ratio, $1: the save dialog closed without saving $file"
    xdotool windowfocus "$dialog" 2>/dev/null || true
    sleep 0.3
    xdotool key ctrl+a
    xdotool type --delay 1 "$file"
    xdotool key Return
    for _ in $(seq 30); do [ -s "$file" ] && break; sleep 0.1; done
    [ -s "$file" ] && break
  done
  [ -s "$file" ] || fail "scale $ratio, $1: nothing saved"
  got=$("$stmtool" path "$file" --steps 0 --joints Sw1 | tr -d '\r' | sed -n 2p | cut -d, -f3,4)
  [ "$got" = "$2,$3" ] || fail "scale $ratio, $1: Sw1 at ($got), not ($2,$3)"
  echo "scale $ratio, $1: Sw1 at ($got)"
}

for ratio in 2 1.5; do
  QT_SCALE_FACTOR=$ratio "$program" >/dev/null 2>&1 &
  app=$!
  form=$(find_window '^Morvane - Version 3$') || fail "no main window at scale $ratio"
  sleep 0.5
  eval "$(xdotool getwindowgeometry --shell "$form")"
  # The view lies at (384, 16) in the window, in logical pixels.
  vx=$(awk -v x="$X" -v r="$ratio" 'BEGIN { printf "%d", x + 384 * r + 0.5 }')
  vy=$(awk -v y="$Y" -v r="$ratio" 'BEGIN { printf "%d", y + 16 * r + 0.5 }')

  # Sw1 at (100, 350) is within reach up to (105, 355): the last device pixel of that corner's block
  # (odd at scale 2) picks it, and the drag lands on the pixel whose block holds the last device pixel.
  drag "$(last 105)" "$(last 355)" "$(last 160)" "$(last 330)"
  expect_sw1 last 160 330
  # From (160, 330): the first device pixel of column 166 (even at scale 2) is out of reach, 165's within.
  drag "$(first 166)" "$(first 330)" "$(first 300)" "$(first 100)"
  drag "$(first 165)" "$(first 335)" "$(first 200)" "$(first 300)"
  expect_sw1 first 200 300

  kill "$app"; wait "$app" 2>/dev/null || true
  app=
done
