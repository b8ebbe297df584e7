#!/usr/bin/env bash
# Removes what `make install` put under PREFIX (default ~/.local): the
# installation folder with the updater's working folders and lock beside it,
# the link in PREFIX/bin when it is ours, and the desktop files.
#   scripts/uninstall.sh [PREFIX]
set -euo pipefail
prefix=${1:-$HOME/.local}
id=dev.corvane.Desktop
link=$prefix/bin/corvane
if [ -L "$link" ] && [ "$(readlink "$link")" = ../lib/corvane/app/corvane ]; then rm -f "$link"; fi
rm -rf "$prefix/lib/corvane"
rm -f "$prefix/share/applications/$id.desktop" "$prefix/share/icons/hicolor/scalable/apps/$id.svg" \
  "$prefix/share/metainfo/$id.metainfo.xml"
echo "removed Corvane from $prefix (settings and data under ~/.config/corvane and ~/.local/share/corvane stay)"
