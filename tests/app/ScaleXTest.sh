#!/usr/bin/env bash
# The real program on an X server at screen scales 2 and 1.5: a press or a drag on any device pixel picks
# the logical pixel whose block holds it, odd and even device pixels alike (Qt hands a widget positions
# rounded to whole logical pixels; the view maps from the device pixel the X server reported).
# Each case drags Sw1 with xdotool, saves through the save dialog and reads Sw1 back with stmtool.
# Usage: ScaleXTest.sh PROGRAM STMTOOL SCREENPROBE. Exit status 77 (skipped) when Xvfb or xdotool is missing.
set -euo pipefail
program=$1
stmtool=$2
probe=$3
. "$(dirname "$0")/XServer.sh"

# A screen with room for the whole window at scale 2 (1740 x 1280 device pixels).
start_x_server 2000x1400

# The device pixels of logical pixel C's block at the ratio: its first and its last, from the view's corner.
first() { awk -v c="$1" -v r="$ratio" 'BEGIN { x = c * r; d = int(x); if (d < x) d++; print d }'; }
last() { awk -v c="$1" -v r="$ratio" 'BEGIN { x = (c + 1) * r; d = int(x); if (d < x) d++; print d - 1 }'; }
# Saves the linkage shown through the save dialog as NAME and checks that Sw1 is at (X, Y).
expect_sw1() {
  local file=$work/$1-$ratio.stm
  save_through_dialog "$file" "scale $ratio, $1" ctrl+shift+s
  got=$("$stmtool" path "$file" --steps 0 --joints Sw1 | tr -d '\r' | sed -n 2p | cut -d, -f3,4)
  [ "$got" = "$2,$3" ] || fail "scale $ratio, $1: Sw1 at ($got), not ($2,$3)"
  echo "scale $ratio, $1: Sw1 at ($got)"
}

for ratio in 2 1.5; do
  QT_SCALE_FACTOR=$ratio "$program" >>"$work/program.log" 2>&1 &
  app=$!
  form=$(find_window '^Morvane - Version 3$' 900) || fail "no main window at scale $ratio"
  sleep 0.5
  eval "$(xdotool getwindowgeometry --shell "$form")"
  # The view lies at (384, 16) in the form below the menu bar, in logical pixels.
  find_view "$probe" "$ratio"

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
