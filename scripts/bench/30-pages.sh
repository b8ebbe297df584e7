#!/usr/bin/env bash
# Demo generation, the time chart, the map, the widget board, the health wall, in Chromium
# and in the desktop window.
set -euo pipefail
cd "$(dirname "$0")/../../web/bench"
exec node run/pages.mjs
