#!/usr/bin/env bash
# The real program on an X server with no window manager: after a message box is answered, the window
# has the keyboard focus again (without a window manager nobody else gives it back).
# Usage: RefocusXTest.sh PROGRAM. Exit status 77 (skipped) when Xvfb or xdotool is missing.
set -euo pipefail
program=$1
. "$(dirname "$0")/XServer.sh"
start_x_server 1280x800

# A file that cannot be opened: the program starts and says so in a message box.
missing=$(mktemp -u /tmp/morvane-missing-XXXXXX.stm)
"$program" "$missing" >>"$work/program.log" 2>&1 &
app=$!
form=$(find_window '^Morvane - Version 3$' 900) || fail "no main window"
box=$(find_window '^Morvane3$') || fail "no message box"
xdotool windowfocus "$box"
xdotool key Return
for _ in $(seq 200); do xdotool search --onlyvisible --name '^Morvane3$' >/dev/null 2>&1 || break; sleep 0.1; done
for _ in $(seq 100); do [ "$(xdotool getwindowfocus)" = "$form" ] && break; sleep 0.1; done
[ "$(xdotool getwindowfocus)" = "$form" ] || fail "focus on $(xdotool getwindowfocus), not on the window $form"
echo "focus back on the window"
