#!/usr/bin/env bash
# Builds the libFuzzer targets with clang in build-fuzz and runs each one.
#   scripts/fuzz.sh brief   about 20 s per target
#   scripts/fuzz.sh long    FUZZ_SECONDS (default 300) per target
# Ends with one line "N passed, N failed"; a target fails when it finds a crash.
set -uo pipefail
cd "$(dirname "$0")/.."
ROOT=$PWD
MODE=${1:-brief}
case "$MODE" in
  brief) SECONDS_EACH=${FUZZ_SECONDS:-20} ;;
  long) SECONDS_EACH=${FUZZ_SECONDS:-300} ;;
  *) echo "usage: scripts/fuzz.sh brief|long" >&2; exit 2 ;;
esac
BUILD=${FUZZ_BUILD_DIR:-$ROOT/build-fuzz}
TARGETS=(fuzz_manifest fuzz_archive)
JOBS=${JOBS:-6}

mkdir -p "$BUILD"
if ! CC=clang CXX=clang++ cmake -S desktop -B "$BUILD" -DCMAKE_BUILD_TYPE=Debug \
    -DCORVANE_WEB_DIST="${CORVANE_WEB_DIST:-$ROOT/web/dist}" -DCORVANE_BUILD_TESTS=ON -DCORVANE_FUZZ=ON \
    >"$BUILD/configure.log" 2>&1 ||
   ! cmake --build "$BUILD" -j "$JOBS" --target "${TARGETS[@]}" >"$BUILD/build.log" 2>&1; then
  tail -n 30 "$BUILD/configure.log" "$BUILD/build.log" 2>/dev/null
  echo "0 passed, ${#TARGETS[@]} failed"
  exit 1
fi

# Seed corpora: a valid manifest and small valid archives, remade every run.
seeds=$(mktemp -d)
trap 'rm -rf "$seeds"' EXIT
mkdir -p "$BUILD/corpus/fuzz_manifest" "$BUILD/corpus/fuzz_archive" "$seeds/tree/lib"
sig=$(head -c 64 /dev/zero | base64 -w0)
printf '{"version":"0.1.20","url":"https://download.example/clients/corvane-0.1.20-linux-amd64.tar.gz","signature":"%s","size":1234,"notes":"n","date":"2025-01-02T03:04:05Z"}' \
  "$sig" >"$BUILD/corpus/fuzz_manifest/seed-valid.json"
printf '{"VERSION":"1.2.3","Size":1}' >"$BUILD/corpus/fuzz_manifest/seed-case.json"
printf '#!/bin/sh\n' >"$seeds/tree/corvane"
chmod 755 "$seeds/tree/corvane"
printf 'lib' >"$seeds/tree/lib/a.so"
ln -s ../corvane "$seeds/tree/lib/up"
tar -C "$seeds/tree" -czf "$BUILD/corpus/fuzz_archive/seed-valid.tar.gz" corvane lib
ln -s /etc "$seeds/tree/out"
tar -C "$seeds/tree" -czf "$BUILD/corpus/fuzz_archive/seed-link-out.tar.gz" corvane out

passed=0
failed=0
for t in "${TARGETS[@]}"; do
  log="$BUILD/$t.log"
  mkdir -p "$BUILD/artifacts/$t"
  if (cd "$BUILD/artifacts/$t" && "$BUILD/bin/$t" -max_total_time="$SECONDS_EACH" -timeout=10 -rss_limit_mb=2048 \
        -print_final_stats=1 "$BUILD/corpus/$t") >"$log" 2>&1; then
    echo "== $t: passed ($(grep -Eo 'stat::number_of_executed_units: *[0-9]+' "$log" | grep -Eo '[0-9]+$') runs)"
    passed=$((passed + 1))
  else
    echo "== $t: FAILED, see $log and $BUILD/artifacts/$t"
    grep -E 'ERROR|SUMMARY|Test unit written' "$log" | head -n 5
    failed=$((failed + 1))
  fi
done
echo "$passed passed, $failed failed"
[ "$failed" -eq 0 ]
