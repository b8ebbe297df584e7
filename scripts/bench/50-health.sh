#!/usr/bin/env bash
# The health wall.
set -euo pipefail
cd "$(dirname "$0")/../../web/bench"
exec node run/health.mjs
