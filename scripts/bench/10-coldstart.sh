#!/usr/bin/env bash
# Host cold start against a bare WebKitGTK window.
set -euo pipefail
cd "$(dirname "$0")/../../web/bench"
exec node run/coldstart.mjs
