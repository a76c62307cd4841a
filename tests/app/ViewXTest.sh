#!/usr/bin/env bash
# The real program on an X server without a window manager: the wheel zooms the view about the pointer and
# the middle button pans it, the picture moving as stmtool draws it at the same zoom and centre; a joint
# dragged at that zoom lands on the model point under the pointer; Ctrl+0 brings back actual size.
# Usage: ViewXTest.sh PROGRAM STMTOOL SCREENPROBE. Exit status 77 (skipped) when Xvfb or xdotool is missing.
set -euo pipefail
program=$1
stmtool=$2
probe=$3
. "$(dirname "$0")/XServer.sh"
start_x_server 1280x800

# The view's pixels are those stmtool draws with ARGS..., once the program has repainted.
expect_picture() {  # WHAT ARGS...
  local what=$1
  shift
  "$stmtool" render "$@" -o "$work/expected.png"
  for _ in $(seq 30); do
    "$probe" grab "$vx" "$vy" 457 457 "$work/shown.png" 2>/dev/null
    "$probe" same "$work/shown.png" "$work/expected.png" 2>"$work/difference" && { echo "$what: as drawn"; return 0; }
    sleep 0.1
  done
  fail "$what: $(cat "$work/difference")"
}

"$stmtool" default "$work/d.stm"
"$program" >>"$work/program.log" 2>&1 &
app=$!
form=$(find_window '^Morvane - Version 3$' 900) || fail "no main window"
sleep 0.5
eval "$(xdotool getwindowgeometry --shell "$form")"
# The view lies at (384, 16) in the form below the menu bar.
find_view "$probe" 1
expect_picture "at the start" "$work/d.stm"

# Four notches up over Sw1 at (100, 350): zoom 2 about it, so the model point (164.25, 289.25) lies at
# the view's middle.
xdotool mousemove $((vx + 100)) $((vy + 350)); sleep 0.1
for _ in 1 2 3 4; do xdotool click 4; sleep 0.05; done
expect_picture "zoomed in by the wheel about Sw1" "$work/d.stm" --zoom 2 --center 164.25,289.25

# The middle button drags the picture by (60, 30): the middle now shows (134.25, 274.25).
xdotool mousemove $((vx + 200)) $((vy + 200)); sleep 0.1
xdotool mousedown 2; sleep 0.1
xdotool mousemove $((vx + 230)) $((vy + 215)); sleep 0.1
xdotool mousemove $((vx + 260)) $((vy + 230)); sleep 0.1
xdotool mouseup 2; sleep 0.1
expect_picture "panned by the middle button" "$work/d.stm" --zoom 2 --center 134.25,274.25

# Sw1 (100, 350) shows at (160, 380) now; dragged to (200, 380) it lands on the model point (120, 350).
drag 160 380 200 380
# Ctrl+0, then the linkage saved through the save dialog.
# The file dialog selects the file whose name begins as typed and shows its name in the field, which a busy
# machine can do in the middle of the typing: no file in the folder begins as this name does.
file=$work/q-dragged.stm
save_through_dialog "$file" "the linkage dragged at zoom 2" ctrl+0 ctrl+s
got=$("$stmtool" path "$file" --steps 0 --joints Sw1 | tr -d '\r' | sed -n 2p | cut -d, -f3,4)
awk -v p="$got" 'BEGIN { split(p, c, ","); exit !(c[1] - 120 < 1e-9 && 120 - c[1] < 1e-9 && c[2] - 350 < 1e-9 && 350 - c[2] < 1e-9) }' ||
  fail "Sw1 at ($got), not (120, 350)"
echo "dragged at zoom 2: Sw1 at ($got)"
for _ in $(seq 30); do xdotool search --onlyvisible --name '^Save linkage definition as\.\.\.$' >/dev/null 2>&1 || break; sleep 0.1; done
expect_picture "back at actual size" "$file"
