#!/usr/bin/env bash
# The real program on an X server without a window manager, as a new user meets it: Alt+F opens the File
# menu from the menu bar and its first item starts a new linkage; Run with nothing to run says why; a
# four-bar is built with the toolbar's tools and runs from the toolbar; after a drag of a general linkage's
# joint, closing and loading ask first (Escape keeps everything); Delete takes the joint under the pointer
# rather than what is selected; "Export picture..." writes the format of the suffix typed.
# Usage: WorkbenchXTest.sh PROGRAM STMTOOL SCREENPROBE. Exit status 77 (skipped) when Xvfb or xdotool is missing.
set -euo pipefail
program=$1
stmtool=$2
probe=$3
. "$(dirname "$0")/XServer.sh"
start_x_server 1280x800

"$program" >>"$work/program.log" 2>&1 &
app=$!
form=$(find_window '^Morvane - Version 3$' 900) || fail "no main window"
sleep 0.5
eval "$(xdotool getwindowgeometry --shell "$form")"
find_view "$probe" 1
# The menu bar with the toolbar at its right: the rows above the form, whose view lies 16 pixels down.
bar=$((vy - Y - 16))
[ "$bar" -gt 10 ] || fail "no menu bar above the form ($bar pixels)"

windows() { xdotool search --onlyvisible --pid "$app" 2>/dev/null | wc -l; }
# Waits until the program shows N windows (its main window, menus, message boxes and dialogs).
wait_windows() {  # N WHAT
  for _ in $(seq 100); do [ "$(windows)" -eq "$1" ] && return 0; sleep 0.1; done
  fail "$2: $(windows) windows, not $1"
}
focus() { xdotool windowfocus "$form" 2>/dev/null || true; sleep 0.2; }
# KEY WHAT: presses KEY in the program's window beside the main one (a message box, a menu) until it has gone;
# a key that reaches the box before the program made it active is lost, so it is tried again.
answer() {
  local other
  for _ in $(seq 20); do
    other=$(xdotool search --onlyvisible --pid "$app" 2>/dev/null | grep -vx "$form" | head -1 || true)
    [ -z "$other" ] && return 0
    xdotool windowfocus "$other" 2>/dev/null || true
    sleep 0.2
    xdotool key "$1"
    for _ in $(seq 10); do [ "$(windows)" -eq 1 ] && return 0; sleep 0.1; done
  done
  fail "$2: $(windows) windows stay"
}
# Clicks the toolbar's button whose icon holds the colour RRGGBB (each of the program's icons has one of its own).
button() {  # WHAT RRGGBB
  local at
  at=$("$probe" find-color "$X" "$Y" "$WIDTH" "$bar" "$2" 2>/dev/null) || fail "no $1 button in the toolbar"
  # shellcheck disable=SC2086
  xdotool mousemove $at click 1
  # Off the toolbar at once, before its tip shows (a window of its own).
  xdotool mousemove $((vx - 100)) $((vy + 100))
  sleep 0.2
}
click_view() { xdotool mousemove $((vx + $1)) $((vy + $2)) click 1; sleep 0.15; }
# Ctrl+S on the window, then waits until the file FILE has changed (the linkage shown differs from it).
save_now() {
  local before
  before=$(cksum <"$1")
  focus
  xdotool key ctrl+s
  for _ in $(seq 100); do [ "$(cksum <"$1")" != "$before" ] && return 0; sleep 0.1; done
  fail "Ctrl+S did not write $1"
}
joints_of() { "$stmtool" show "$1" --compact | grep -o '"name": *"J[0-9]*"' | grep -o 'J[0-9]*' | sort | tr '\n' ' '; }

# Alt+F opens the File menu, its first item chosen: New linkage, an empty view.
focus
xdotool key alt+f
wait_windows 2 "Alt+F"
echo "Alt+F opened the File menu"
xdotool key Return
wait_windows 1 "New linkage chosen"
echo '{"joints": [], "rods": [], "motion": {"type": "general", "onBind": "reverse"}}' >"$work/empty.json"
"$stmtool" pack "$work/empty.json" -o "$work/empty.stm"
"$stmtool" render "$work/empty.stm" -o "$work/empty.png"
for _ in $(seq 100); do
  "$probe" grab "$vx" "$vy" 457 457 "$work/shown.png" 2>/dev/null
  "$probe" same "$work/shown.png" "$work/empty.png" 2>/dev/null && break
  sleep 0.1
done
"$probe" same "$work/shown.png" "$work/empty.png" || fail "the view is not empty after New linkage"

# Run with no crank: a message box says why, and the toolbar still offers Run.
button "Run" 008000
find_window '^Morvane3$' 50 >/dev/null || fail "Run with nothing to run said nothing"
answer Return "the message box answered"
"$probe" find-color "$X" "$Y" "$WIDTH" "$bar" 008000 >/dev/null || fail "the toolbar's Run turned into Stop"
echo "Run with nothing to run said why"

# A four-bar with the tools: two fixed joints, the crank, coupler and rocker drawn by the rod tool, the crank
# tool on the first rod; Escape goes back to Select.
button "Add fixed joint" 800000
click_view 100 300
click_view 300 300
button "Rod" c00000
click_view 100 300; click_view 100 250
click_view 100 250; click_view 250 200
click_view 250 200; click_view 300 300
button "Crank" 700000
click_view 100 275
focus
xdotool key Escape
file=$work/q-four.stm
save_through_dialog "$file" "the four-bar built with the tools" ctrl+s
[ "$(joints_of "$file")" = "J1 J2 J3 J4 " ] || fail "joints $(joints_of "$file")"
"$stmtool" show "$file" --compact | grep -q '"connections": *\["J1", *"J3"\], *"drive": *{"kind": *1' ||
  fail "R1 from J1 to J3 is no crank: $("$stmtool" show "$file" --compact)"
echo "a four-bar built with the toolbar's tools: $(joints_of "$file")"

# It runs from the toolbar, and stops there.
for _ in $(seq 300); do xdotool search --onlyvisible --name 'Save linkage definition' >/dev/null 2>&1 || break; sleep 0.1; done
button "Run" 008000
sleep 1
button "Stop" b00000
save_now "$file"
pin=$("$stmtool" path "$file" --steps 0 --joints J3 | tr -d '\r' | sed -n 2p | cut -d, -f3,4)
[ "$pin" != "100,250" ] || fail "the crank pin did not move"
echo "ran from the toolbar: the crank pin at ($pin)"

# A drag of J2 changes the general linkage's shape: closing asks first, and Escape keeps the window; so does
# loading.
drag 300 300 310 300
focus
xdotool key ctrl+q
wait_windows 2 "closing after a drag"
answer Escape "closing cancelled"
xdotool search --onlyvisible --name 'q-four.stm\* - Morvane - Version 3' >/dev/null || fail "the window closed"
focus
xdotool key ctrl+o
wait_windows 2 "loading after a drag"
answer Escape "loading cancelled"
echo "closing and loading asked after the drag"

# Delete with J1 selected and the pointer over J2 takes J2; with the pointer off the view, the selection.
click_view 100 300
xdotool mousemove $((vx + 310)) $((vy + 300)); sleep 0.2
xdotool key Delete; sleep 0.2
xdotool mousemove $((vx - 100)) $((vy + 100)); sleep 0.2
save_now "$file"
[ "$(joints_of "$file")" = "J1 J3 J4 " ] || fail "Delete over J2 left $(joints_of "$file")"
xdotool key Delete; sleep 0.2
save_now "$file"
[ "$(joints_of "$file")" = "J3 J4 " ] || fail "Delete off the view left $(joints_of "$file")"
echo "Delete took the joint under the pointer, then the selection"

# File > Export picture... (the fifth item) with the PNG filter selected and pic.dxf typed writes a DXF.
focus
xdotool key alt+f
wait_windows 2 "Alt+F"
xdotool key Down Down Down Down Return
dialog=$(find_window '^Export picture$' 100) || fail "no export dialog"
# On a loaded machine the dialog may take keys before its field has the focus: the name is typed again while
# the dialog is still open, as save_through_dialog does.
for _ in $(seq 10); do
  xdotool search --onlyvisible --name '^Export picture$' >/dev/null 2>&1 || break
  xdotool windowfocus "$dialog" 2>/dev/null || true
  sleep 0.3
  xdotool key ctrl+a
  xdotool type --delay 1 "$work/pic.dxf"
  xdotool key Return
  for _ in $(seq 30); do [ -s "$work/pic.dxf" ] && break; sleep 0.1; done
  [ -s "$work/pic.dxf" ] && break
done
# The export is written once the dialog has closed and the picture is drawn: a loaded machine may take seconds.
for _ in $(seq 300); do [ -s "$work/pic.dxf" ] && break; sleep 0.1; done
grep -q SECTION "$work/pic.dxf" || fail "pic.dxf is no DXF drawing (the folder holds: $(ls "$work" | tr '\n' ' '))"
echo "Export picture wrote pic.dxf as a DXF drawing"
