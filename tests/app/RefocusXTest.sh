#!/usr/bin/env bash
# The real program on an X server with no window manager: after a message box is answered, the window
# has the keyboard focus again (without a window manager nobody else gives it back).
# Usage: RefocusXTest.sh PROGRAM. Exit status 77 (skipped) when Xvfb or xdotool is missing.
set -euo pipefail
program=$1
command -v Xvfb >/dev/null && command -v xdotool >/dev/null || { echo "Xvfb or xdotool missing"; exit 77; }
fail() { echo "FAIL: $*" >&2; exit 1; }

# The server picks a free display itself and names it once it is ready: tests that start their own servers
# at the same time cannot take the same one.
number=$(mktemp)
Xvfb -displayfd 3 -screen 0 1280x800x24 -nolisten tcp 3>"$number" >/dev/null 2>&1 &
server=$!
app=
cleanup() {
  [ -z "$app" ] || kill "$app" 2>/dev/null || true
  kill "$server" 2>/dev/null || true
  rm -f "$number"
}
trap cleanup EXIT
for _ in $(seq 100); do [ -s "$number" ] && break; sleep 0.1; done
[ -s "$number" ] || fail "the X server did not start"
export DISPLAY=:$(head -1 "$number") QT_QPA_PLATFORM=xcb
# Under the sanitizers: the X keyboard library hands strndup a name without its terminating zero, which
# strndup allows; the strict string check would stop the program there before any of ours runs.
export ASAN_OPTIONS="${ASAN_OPTIONS:-}:strict_string_checks=0"
unset QT_SCALE_FACTOR
for _ in $(seq 200); do xdotool getmouselocation >/dev/null 2>&1 && break; sleep 0.1; done

# A file that cannot be opened: the program starts and says so in a message box.
missing=$(mktemp -u /tmp/morvane-missing-XXXXXX.stm)
"$program" "$missing" >/dev/null 2>&1 &
app=$!
find_window() {  # NAME: the window's id once it is there
  for _ in $(seq 300); do
    id=$(xdotool search --onlyvisible --name "$1" 2>/dev/null | head -1 || true)
    [ -n "$id" ] && { echo "$id"; return 0; }
    sleep 0.1
  done
  return 1
}
form=$(find_window '^Morvane - Version 3$') || fail "no main window"
box=$(find_window '^Morvane3$') || fail "no message box"
xdotool windowfocus "$box"
xdotool key Return
for _ in $(seq 200); do xdotool search --onlyvisible --name '^Morvane3$' >/dev/null 2>&1 || break; sleep 0.1; done
for _ in $(seq 100); do [ "$(xdotool getwindowfocus)" = "$form" ] && break; sleep 0.1; done
[ "$(xdotool getwindowfocus)" = "$form" ] || fail "focus on $(xdotool getwindowfocus), not on the window $form"
echo "focus back on the window"
