#!/usr/bin/env bash
# The overview with 200 generated projects.
set -euo pipefail
cd "$(dirname "$0")/../../web/bench"
exec node run/overview.mjs
