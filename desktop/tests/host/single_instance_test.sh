#!/usr/bin/env bash
# One running instance per session bus: a second start brings the existing
# window to the front and exits 0 within 5 s without opening another one;
# `--serve` runs beside it on its own.
#   dbus-run-session -- single_instance_test.sh <corvane executable>
set -uo pipefail
exe=${1:?usage: dbus-run-session -- single_instance_test.sh <corvane executable>}
if [ -z "${DISPLAY:-}" ]; then
  echo "FAIL: DISPLAY is not set; run under Xvfb (scripts/test.sh starts one)"
  exit 1
fi
case "${DBUS_SESSION_BUS_ADDRESS:-}" in
  "" | *nonexistent*) echo "FAIL: no private session bus; run under dbus-run-session"; exit 1 ;;
esac
for tool in xdotool xmessage xwininfo curl; do
  command -v "$tool" >/dev/null || { echo "FAIL: $tool is missing (scripts/setup.sh installs it)"; exit 1; }
done
home=$(mktemp -d /tmp/corvane-single-XXXXXX)
export XDG_CONFIG_HOME=$home/config XDG_DATA_HOME=$home/data XDG_CACHE_HOME=$home/cache NO_AT_BRIDGE=1
unset WAYLAND_DISPLAY
cover_title=corvane-single-cover

pids=()
cleanup() {
  for p in "${pids[@]}"; do kill -KILL "$p" 2>/dev/null; done
  rm -rf "$home"
}
trap cleanup EXIT

# shellcheck source=checks.sh
. "$(dirname "$0")/checks.sh"

windows() { xdotool search --onlyvisible --name '^Corvane$' 2>/dev/null; }
first=""
win=""
cover=""
first_starts() {
  "$exe" >"$home/first.log" 2>&1 &
  first=$!
  pids+=("$first")
  for _ in $(seq 200); do
    win=$(windows | head -1)
    [ -n "$win" ] && return 0
    sleep 0.1
  done
  echo "      the window did not appear:"; cat "$home/first.log"
  return 1
}

# Another window over the program's, holding the focus.
covered() {
  xmessage -title "$cover_title" -geometry 1900x1150+0+0 "cover" &
  pids+=("$!")
  for _ in $(seq 100); do
    cover=$(xdotool search --onlyvisible --name "^$cover_title\$" 2>/dev/null | head -1)
    [ -n "$cover" ] && break
    sleep 0.1
  done
  [ -n "$cover" ] || { echo "      no cover window"; return 1; }
  xdotool windowraise "$cover"
  xdotool windowfocus "$cover"
  on_top_is "$cover"
}

# Of the program's window and the cover, the one higher in the stack
# (xwininfo lists the root's children top first).
on_top_is() {
  local want got=""
  want=$(printf '0x%x' "$1")
  for _ in $(seq 50); do
    got=$(xwininfo -root -children | awk -v a="$(printf '0x%x' "$win")" -v b="$(printf '0x%x' "$cover")" \
      '$1 == a || $1 == b {print $1; exit}')
    [ "$got" = "$want" ] && return 0
    sleep 0.1
  done
  echo "      window on top is $got, want $want"
  return 1
}

second_exits_at_once() {
  local start=$SECONDS rc
  timeout 5 "$exe" >"$home/second.log" 2>&1
  rc=$?
  [ "$rc" = 0 ] && return 0
  echo "      second start: status $rc after $((SECONDS - start)) s"; cat "$home/second.log"
  return 1
}

raised_and_focused() {
  on_top_is "$win" || return 1
  for _ in $(seq 50); do
    [ "$(xdotool getwindowfocus)" = "$win" ] && return 0
    sleep 0.1
  done
  echo "      focus is on $(xdotool getwindowfocus), want $win"
  return 1
}

one_window() {
  local n
  n=$(windows | wc -l)
  [ "$n" = 1 ] || { echo "      $n windows"; return 1; }
  kill -0 "$first" 2>/dev/null || { echo "      the first instance ended"; return 1; }
}

serve_runs_beside() {
  local port=$((20000 + RANDOM % 20000))
  "$exe" --serve "127.0.0.1:$port" >"$home/serve.log" 2>&1 &
  local serve=$!
  pids+=("$serve")
  for _ in $(seq 100); do
    if curl -fs -o /dev/null "http://127.0.0.1:$port/"; then
      kill "$serve"
      return 0
    fi
    kill -0 "$serve" 2>/dev/null || break
    sleep 0.1
  done
  echo "      --serve did not answer:"; cat "$home/serve.log"
  return 1
}

# The one instance ends and the very next start opens its own window
# instead of handing itself to the instance on its way out.
next_start_after_the_end() {
  kill -TERM "$first"
  wait "$first" 2>/dev/null
  first_starts
}

check "the first start opens its window" first_starts
check "another window covers it and takes the focus" covered
check "a second start exits with status 0 within 5 s" second_exits_at_once
check "the first window is raised and focused" raised_and_focused
check "one window remains" one_window
check "--serve runs beside the window" serve_runs_beside
check "one window still" one_window
check "after it ends the next start opens a window of its own" next_start_after_the_end

finish
