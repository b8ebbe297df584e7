#!/usr/bin/env bash
# Runs every benchmark and prints one table; results also go to bench-results/.
# Expects the bench copy of the host in build-bench/ and the page in web/dist (make bench).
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

# The baselines' packages (uPlot, @grafana/ui) live apart from the page's, installed only
# when their lock changed.
stamp=web/bench/node_modules/.corvane-lock
if [ ! -f "$stamp" ] || ! cmp -s web/bench/package-lock.json "$stamp"; then
  echo "bench: npm ci in web/bench" >&2
  (cd web/bench && npm ci --no-audit --no-fund --loglevel=error) || exit 1
  cp web/bench/package-lock.json "$stamp"
fi

# Bench pages, one build each, and the stand-in server for Node, apart from the product's
# output. A page that does not build leaves its figures pending; the others go on.
echo "bench: building the bench pages" >&2
: >"$OUT/build.log"
rm -rf build-bench/pages build-bench/node
for html in web/bench/pages/*.html; do
  page=$(basename "$html" .html)
  (cd web/bench && BENCH_PAGE=$page npx vite build --outDir "$ROOT/build-bench/pages/$page") >>"$OUT/build.log" 2>&1 ||
    echo "bench: page $page did not build (see bench-results/build.log)" >&2
done
(cd web/bench && npx vite build -c vite.node.config.ts --outDir "$ROOT/build-bench/node") >>"$OUT/build.log" 2>&1 ||
  echo "bench: the stand-in server did not build (see bench-results/build.log)" >&2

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
