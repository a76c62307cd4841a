# What the tests that drive the real program on an X server share, sourced by them: an Xvfb of its own,
# waiting for windows, the left-button drag, and saving through the save dialog. Everything it starts is
# stopped and everything it makes is removed when the test exits.
# The program under test, once started, goes in $app so that it is stopped too; $work is a scratch folder.

# A failure says what the program printed (the tests send its output to $work/program.log), so that a
# program stopped by the sanitizers shows why.
fail() {
  echo "FAIL: $*" >&2
  if [ -n "${work:-}" ] && [ -s "$work/program.log" ]; then
    echo "--- the program's output:" >&2
    grep -v XDG_RUNTIME_DIR "$work/program.log" | tail -40 >&2
  fi
  exit 1
}

# WxH: starts a server with one screen of that size and makes it the display. The server picks a free
# display itself and names it once it is ready: tests that start their own servers at the same time cannot
# take the same one. Exit status 77 (skipped) when Xvfb or xdotool is missing.
start_x_server() {
  command -v Xvfb >/dev/null && command -v xdotool >/dev/null || { echo "Xvfb or xdotool missing"; exit 77; }
  x_number=$(mktemp)
  Xvfb -displayfd 3 -screen 0 "$1x24" -nolisten tcp 3>"$x_number" >/dev/null 2>&1 &
  x_server=$!
  app=
  work=$(mktemp -d)
  trap x_cleanup EXIT
  for _ in $(seq 100); do [ -s "$x_number" ] && break; sleep 0.1; done
  [ -s "$x_number" ] || fail "the X server did not start"
  export DISPLAY=:$(head -1 "$x_number") QT_QPA_PLATFORM=xcb
  # Under the sanitizers: the X keyboard library hands strndup a name without its terminating zero, which
  # strndup allows; the strict string check would stop the program there before any of ours runs.
  export ASAN_OPTIONS="${ASAN_OPTIONS:-}:strict_string_checks=0"
  unset QT_SCALE_FACTOR
  for _ in $(seq 200); do xdotool getmouselocation >/dev/null 2>&1 && break; sleep 0.1; done
}

x_cleanup() {
  [ -z "$app" ] || kill "$app" 2>/dev/null || true
  kill "$x_server" 2>/dev/null || true
  rm -f "$x_number"
  rm -rf "$work"
}

# The main window is waited for 90 seconds: a program built with the sanitizers, started while many other
# tests run, can take most of a minute to show its first window.
find_window() {  # NAME [TENTHS]: the window's id once it is there, waiting at most TENTHS tenths of a second
  for _ in $(seq "${2:-300}"); do
    id=$(xdotool search --onlyvisible --name "$1" 2>/dev/null | head -1 || true)
    [ -n "$id" ] && { echo "$id"; return 0; }
    sleep 0.1
  done
  return 1
}

# Presses the left button at pixel (X, Y) of the view, whose corner is at ($vx, $vy) on the screen, moves
# to (X2, Y2) and releases there.
drag() {
  xdotool mousemove $((vx + $1)) $((vy + $2)); sleep 0.1
  xdotool mousedown 1; sleep 0.1
  xdotool mousemove $((vx + $3)) $((vy + $4)); sleep 0.1
  xdotool mouseup 1; sleep 0.1
}

# FILE WHAT KEYS...: presses KEYS in the window $form until the save dialog opens, and saves the linkage
# there as FILE; WHAT names the case in a failure. Keys that reach a window before the program has made it
# active are lost (a busy machine, the sanitizers' build), so each step is tried again until the program
# has taken it.
save_through_dialog() {
  local file=$1 what=$2 dialog=
  shift 2
  for _ in $(seq 10); do
    xdotool windowfocus "$form" 2>/dev/null || true
    sleep 0.2
    xdotool key "$@"
    dialog=$(find_window '^Save linkage definition as\.\.\.$' 30) && break
  done
  [ -n "$dialog" ] || fail "$what: no save dialog"
  for _ in $(seq 10); do
    xdotool search --onlyvisible --name '^Save linkage definition as\.\.\.$' >/dev/null 2>&1 ||
      fail "$what: the save dialog closed without saving $file"
    xdotool windowfocus "$dialog" 2>/dev/null || true
    sleep 0.3
    xdotool key ctrl+a
    xdotool type --delay 1 "$file"
    xdotool key Return
    for _ in $(seq 30); do [ -s "$file" ] && break; sleep 0.1; done
    [ -s "$file" ] && break
  done
  [ -s "$file" ] || fail "$what: nothing saved"
}

# PROBE RATIO: sets vx and vy to the screen position of the view's top-left corner in the window whose corner
# xdotool gave as X and Y, at that screen ratio. The view lies at x 384 of the form, which lies below the menu
# bar; the view's first row is its outline, black on the first frame, found down the column 5 pixels into it.
find_view() {
  local column
  vx=$(awk -v x="$X" -v r="$2" 'BEGIN { printf "%d", x + 384 * r + 0.5 }')
  column=$(awk -v x="$X" -v r="$2" 'BEGIN { printf "%d", x + 389 * r + 0.5 }')
  for _ in $(seq 50); do
    vy=$("$1" first-black "$column" "$Y" 600 2>/dev/null) && return 0
    sleep 0.1
  done
  fail "the view's outline was not found"
}
