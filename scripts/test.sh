#!/usr/bin/env bash
# Runs every suite and ends with one line "N passed, N failed".
set -uo pipefail
cd "$(dirname "$0")/.."
ROOT=$PWD
OUT=$ROOT/test-results
rm -rf "$OUT"; mkdir -p "$OUT"
export CORVANE_TEST_RESULTS=$OUT
export NO_AT_BRIDGE=1
# No session bus for the test windows: otherwise every display leaves bus daemons behind.
export DBUS_SESSION_BUS_ADDRESS=unix:path=/nonexistent/corvane-test-bus

total_pass=0
total_fail=0
add() { # suite passed failed
  echo "== $1: $2 passed, $3 failed"
  total_pass=$((total_pass + $2))
  total_fail=$((total_fail + $3))
}

# One virtual display for every window test.
if [ -z "${DISPLAY:-}" ] || [ -n "${CI:-}" ]; then
  for n in $(seq 90 120); do
    [ -e /tmp/.X11-unix/X$n ] || { DISP=":$n"; break; }
  done
  Xvfb "$DISP" -screen 0 1920x1200x24 -nolisten tcp >"$OUT/xvfb.log" 2>&1 &
  XVFB_PID=$!
  trap 'kill $XVFB_PID 2>/dev/null' EXIT
  export DISPLAY=$DISP
  for _ in $(seq 50); do [ -e "/tmp/.X11-unix/X${DISP#:}" ] && break; sleep 0.1; done
fi

# Host: GoogleTest suites, fuzz smoke runs and window tests, all under CTest.
ctest --test-dir build-test --output-on-failure -j "$(nproc)" --timeout 600 >"$OUT/ctest.log" 2>&1
ctest_rc=$?
grep -E "tests passed|\*\*\*Failed|\*\*\*Timeout|Not Run|SEGFAULT|Exception" "$OUT/ctest.log" | cut -c1-160 || true
line=$(grep -E "tests passed, [0-9]+ tests failed out of [0-9]+" "$OUT/ctest.log" | tail -1)
if [ -n "$line" ]; then
  failed=$(sed -E 's/.* ([0-9]+) tests failed out of ([0-9]+).*/\1/' <<<"$line")
  count=$(sed -E 's/.* out of ([0-9]+).*/\1/' <<<"$line")
  add host $((count - failed)) "$failed"
else
  add host 0 1
fi
[ $ctest_rc -ne 0 ] && [ "${failed:-1}" = 0 ] && add host-exit 0 1

# Fuzzing: each target briefly (make fuzz runs them long).
scripts/fuzz.sh brief >"$OUT/fuzz.log" 2>&1
fuzz_rc=$?
grep -E "^== fuzz" "$OUT/fuzz.log" || true
line=$(grep -E "^[0-9]+ passed, [0-9]+ failed" "$OUT/fuzz.log" | tail -1)
if [ -n "$line" ]; then
  add fuzz "$(cut -d' ' -f1 <<<"$line")" "$(cut -d' ' -f3 <<<"$line")"
  [ $fuzz_rc -ne 0 ] && [ "$(cut -d' ' -f3 <<<"$line")" = 0 ] && add fuzz-exit 0 1
else
  tail -n 20 "$OUT/fuzz.log"
  add fuzz 0 1
fi

# Page: Vitest unit and component tests, then the browser tests.
vitest_suite() { # name config
  local name=$1 cfg=$2 json="$OUT/$1.json"
  (cd web && npx vitest run -c "$cfg" --reporter=dot --reporter=json --outputFile.json="$json") >"$OUT/$name.log" 2>&1
  local rc=$?
  tail -n 15 "$OUT/$name.log"
  if [ -f "$json" ]; then
    local p f
    p=$(node -p "require('$json').numPassedTests")
    f=$(node -p "const r=require('$json'); r.numFailedTests + (r.numRuntimeErrorTestSuites||0) + (r.numFailedTestSuites && !r.numFailedTests ? r.numFailedTestSuites : 0)")
    add "$name" "$p" "$f"
    [ $rc -ne 0 ] && [ "$f" = 0 ] && add "$name-exit" 0 1
  else
    add "$name" 0 1
  fi
}
vitest_suite page vite.config.ts
if [ -f web/vitest.e2e.config.ts ]; then vitest_suite browser vitest.e2e.config.ts; fi

echo "$total_pass passed, $total_fail failed"
[ "$total_fail" -eq 0 ]
