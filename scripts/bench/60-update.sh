#!/usr/bin/env bash
# The update pipeline against curl | sha256sum | tar.
set -euo pipefail
cd "$(dirname "$0")/../../web/bench"
exec node run/update.mjs
