#!/usr/bin/env bash
# Soak: the desktop window's memory over 30 minutes of streaming; only with SOAK=1.
set -euo pipefail
[ "${SOAK:-}" = 1 ] || exit 0
cd "$(dirname "$0")/../../web/bench"
exec node run/soak.mjs
