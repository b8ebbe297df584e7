#!/usr/bin/env bash
# The live stream under a flood of events.
set -euo pipefail
cd "$(dirname "$0")/../../web/bench"
exec node run/flood.mjs
