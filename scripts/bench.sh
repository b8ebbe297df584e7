#!/usr/bin/env bash
# Runs every benchmark and prints one table; results also go to bench-results/.
set -uo pipefail
cd "$(dirname "$0")/.."
ROOT=$PWD
OUT=$ROOT/bench-results
mkdir -p "$OUT"
: >"$OUT/figures.jsonl"
export CORVANE_BENCH_OUT=$OUT/figures.jsonl
export NO_AT_BRIDGE=1
RUNS=${BENCH_RUNS:-5}
export BENCH_RUNS=$RUNS

if [ -z "${DISPLAY:-}" ]; then
  for n in $(seq 130 160); do [ -e /tmp/.X11-unix/X$n ] || { DISP=":$n"; break; }; done
  Xvfb "$DISP" -screen 0 1920x1200x24 -nolisten tcp >"$OUT/xvfb.log" 2>&1 &
  XVFB_PID=$!
  trap 'kill $XVFB_PID 2>/dev/null' EXIT
  export DISPLAY=$DISP
  for _ in $(seq 50); do [ -e "/tmp/.X11-unix/X${DISP#:}" ] && break; sleep 0.1; done
fi

for b in scripts/bench/*.sh; do
  [ -x "$b" ] || continue
  echo "bench: $(basename "$b" .sh)" >&2
  "$b" || echo "bench: $(basename "$b") failed" >&2
done

node scripts/bench/table.mjs "$OUT/figures.jsonl" "$OUT/results.json" "$RUNS"
