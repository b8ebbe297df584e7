#!/usr/bin/env bash
# Demo generation, the time chart, the map, the widget board, in Chromium.
set -euo pipefail
cd "$(dirname "$0")/../../web/bench"
exec node run/pages.mjs
