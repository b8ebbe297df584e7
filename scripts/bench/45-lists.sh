#!/usr/bin/env bash
# The list screens with a big installation.
set -euo pipefail
cd "$(dirname "$0")/../../web/bench"
exec node run/lists.mjs
