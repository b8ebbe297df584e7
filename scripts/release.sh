#!/usr/bin/env bash
# Packs the installation folder of the build in build/ into a signed release
# archive and its manifest, ready to upload to the three release places.
#   scripts/release.sh SECRET_KEY_FILE [NOTES] [OUT_DIR]
set -euo pipefail
cd "$(dirname "$0")/.."
key=${1:?usage: scripts/release.sh SECRET_KEY_FILE [NOTES] [OUT_DIR]}
notes=${2:-}
out=${3:-release}
build=${BUILD_DIR:-build}
cache=$build/CMakeCache.txt
[ -f "$cache" ] || { echo "release: $build/ is not configured; run make build first" >&2; exit 1; }
setting() { sed -n "s/^$1:[A-Z]*=//p" "$cache"; }
version=$(sed -n 's/^set(CORVANE_VERSION "\(.*\)")$/\1/p' desktop/CMakeLists.txt)
server=$(setting CORVANE_RELEASE_SERVER)

# What `make install` puts in ~/.local/lib/corvane/app, and nothing else.
stage=$(mktemp -d)
trap 'rm -rf "$stage"' EXIT
cmake --install "$build" --prefix "$stage" --component app >/dev/null
rm -rf "$out"
"$build"/bin/corvane-publish pack --key "$key" --version "$version" --server "$server" --notes "$notes" \
  "$stage/lib/corvane/app" "$out"
