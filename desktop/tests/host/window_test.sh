#!/usr/bin/env bash
# The real window under X: its title, the default and minimum size, the
# remembered size and place, and the close button the shell draws.
#   window_test.sh <corvane executable>
set -uo pipefail
exe=${1:?usage: window_test.sh <corvane executable>}
if [ -z "${DISPLAY:-}" ]; then
  echo "FAIL: DISPLAY is not set; run under Xvfb (scripts/test.sh starts one)"
  exit 1
fi
for tool in xdotool xwininfo import; do
  command -v "$tool" >/dev/null || { echo "FAIL: $tool is missing (scripts/setup.sh installs it)"; exit 1; }
done
results=${CORVANE_TEST_RESULTS:-/tmp}
mkdir -p "$results"
home=$(mktemp -d /tmp/corvane-window-XXXXXX)
export XDG_CONFIG_HOME=$home/config XDG_DATA_HOME=$home/data XDG_CACHE_HOME=$home/cache NO_AT_BRIDGE=1
unset WAYLAND_DISPLAY

pid=""
win=""
cleanup() {
  if [ -n "$pid" ]; then kill -KILL "$pid" 2>/dev/null; fi
  rm -rf "$home"
}
trap cleanup EXIT

# shellcheck source=checks.sh
. "$(dirname "$0")/checks.sh"

start() {
  "$exe" >"$home/log" 2>&1 &
  pid=$!
  win=""
  for _ in $(seq 200); do
    win=$(xdotool search --onlyvisible --pid "$pid" --name '^Corvane$' 2>/dev/null | head -1)
    [ -n "$win" ] && return 0
    kill -0 "$pid" 2>/dev/null || break
    sleep 0.1
  done
  echo "the window did not appear; program output:"; cat "$home/log"
  return 1
}

# "WIDTHxHEIGHT+X+Y" of the window
geometry() {
  xwininfo -id "$win" | awk '
    /Absolute upper-left X/ {x=$NF} /Absolute upper-left Y/ {y=$NF}
    /^ *Width:/ {w=$NF} /^ *Height:/ {h=$NF}
    END {printf "%sx%s+%s+%s\n", w, h, x, y}'
}

# Waits until the geometry matches a pattern (the program answers a resize
# on its own time).
settles_to() {
  local want=$1 got=""
  for _ in $(seq 50); do
    got=$(geometry)
    [[ $got == $want ]] && return 0
    sleep 0.1
  done
  echo "      geometry is $got, want $want"
  return 1
}

exits_with() { # status, within 10 s
  local want=$1
  for _ in $(seq 100); do
    if ! kill -0 "$pid" 2>/dev/null; then
      wait "$pid"
      local rc=$?
      pid=""
      [ "$rc" = "$want" ] && return 0
      echo "      exit status $rc, want $want"; return 1
    fi
    sleep 0.1
  done
  echo "      still running"
  return 1
}

title_is_corvane() { [ "$(xdotool getwindowname "$win")" = "Corvane" ]; }
state_saved() { grep -q '"workspace"' "$XDG_CONFIG_HOME/corvane/window-state.json" 2>/dev/null; }
click_close() {
  local g x y w
  g=$(geometry)
  w=${g%%x*}
  x=$(cut -d+ -f2 <<<"$g")
  y=$(cut -d+ -f3 <<<"$g")
  # The close button is the right-most 46 px, 32 px high on the centre
  # line of the page's 60 px top bar.
  xdotool mousemove --sync $((x + w - 23)) $((y + 30)) click 1
}

# Presses the primary button at window point (x1, y1), moves to (x2, y2) and
# lets go, the way a hand would.
drag() {
  local g x y
  g=$(geometry)
  x=$(cut -d+ -f2 <<<"$g")
  y=$(cut -d+ -f3 <<<"$g")
  xdotool mousemove --sync $((x + $1)) $((y + $2)) mousedown 1
  sleep 0.3
  xdotool mousemove --sync $((x + ($1 + $3) / 2)) $((y + ($2 + $4) / 2))
  sleep 0.1
  xdotool mousemove --sync $((x + $3)) $((y + $4))
  sleep 0.3
  xdotool mouseup 1
}
# The page marks its top bar "--app-region: drag"; the content below is not.
drag_region_moves() {
  local before after
  before=$(geometry)
  drag 400 20 500 120
  settles_to "1360x880+$(($(cut -d+ -f2 <<<"$before") + 100))+$(($(cut -d+ -f3 <<<"$before") + 100))"
}
content_does_not_move() {
  local before
  before=$(geometry)
  drag 300 400 380 480
  sleep 0.3
  [ "$(geometry)" = "$before" ] || { echo "      moved from $before to $(geometry)"; return 1; }
}

check "the window opens" start || { echo "0 passed, 1 failed"; exit 1; }
check "its title is Corvane" title_is_corvane
check "without remembered state it opens at 1360x880" settles_to "1360x880+*"
# Wait until the page has painted (more than a handful of colours) before the picture.
for _ in $(seq 60); do
  import -window root "$results/window.png" 2>/dev/null || break
  [ "$(convert "$results/window.png" -format %k info: 2>/dev/null || echo 0)" -gt 50 ] && break
  sleep 0.25
done
echo "      screenshot: $results/window.png"
check "dragging the page's drag region moves the window" drag_region_moves
check "dragging page content does not" content_does_not_move

xdotool windowsize "$win" 300 200
check "it cannot be made smaller than 780x540" settles_to "780x540+*"
xdotool windowsize "$win" 1000 700
xdotool windowmove "$win" 120 90
check "it takes a new size and place" settles_to "1000x700+120+90"
corner_resizes() {
  drag 997 697 1097 757
  settles_to "1100x760+120+90"
}
check "the bottom-right corner resizes it" corner_resizes
click_close
check "the shell's close button ends the program" exits_with 0
check "the size and place were remembered" state_saved

check "the second start opens again" start
check "the second start restores size and place" settles_to "1100x760+120+90"
kill -TERM "$pid"
check "a terminate signal closes it cleanly" exits_with 0

finish
