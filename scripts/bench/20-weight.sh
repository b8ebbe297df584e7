#!/usr/bin/env bash
# Page weight before first paint; screens on demand; the display runtime's size.
set -euo pipefail
cd "$(dirname "$0")/../../web/bench"
exec node run/weight.mjs
