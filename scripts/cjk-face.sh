#!/usr/bin/env bash
# Makes the small Chinese face the desktop window draws its first screen with: the characters of
# the connect screen's drawn copy, cut from the system's Noto Sans CJK SC (same glyphs, so text
# outside the subset falls through to that face unchanged). Run after the connect screen's text
# changes; the connect screen's unit tests say when it is due.
# Needs fonts-noto-cjk (scripts/setup.sh) and the font tools, installed here: nothing else uses them.
set -euo pipefail
cd "$(dirname "$0")/.."
tools=()
for p in python3-fonttools python3-brotli; do dpkg -s "$p" >/dev/null 2>&1 || tools+=("$p"); done
if ((${#tools[@]})); then
  SUDO=""; [ "$(id -u)" = 0 ] || SUDO=sudo
  $SUDO apt-get install -y -qq --no-install-recommends "${tools[@]}" >/dev/null
fi
NOTO=/usr/share/fonts/opentype/noto
OUT=web/public/fonts
(cd web && npm run build >/dev/null)
chars=$(node -e '
  const html = require("fs").readFileSync("web/dist/index.html", "utf8");
  const copy = html.slice(html.indexOf("<template id=\"cv-drawn\">"));
  const cjk = /[\u2e80-\u9fff\uf900-\ufaff\ufe30-\ufe4f\uff00-\uffef]/g;
  process.stdout.write([...new Set(copy.match(cjk))].sort().join(""));')
mkdir -p "$OUT"
for weight in 400 700; do
  style=Regular
  [ "$weight" = 700 ] && style=Bold
  # Face 2 of the collection is the SC one.
  /usr/bin/python3 -m fontTools.subset "$NOTO/NotoSansCJK-$style.ttc" --font-number=2 --text="$chars" \
    --flavor=woff2 --layout-features='*' --no-hinting --desubroutinize --name-IDs='*' \
    --output-file="$OUT/noto-sans-sc-first-$weight.woff2"
done
printf '// Made by scripts/cjk-face.sh: the characters in web/public/fonts/noto-sans-sc-first-*.woff2.\nexport const FIRST_SCREEN_CJK = "%s";\n' "$chars" \
  >web/src/foundation/connect/firstScreenFace.ts
{
  echo "noto-sans-sc-first-*.woff2: a subset of Noto Sans CJK SC (Regular, Bold)."
  echo "Copyright © 2014-2021 Adobe (http://www.adobe.com/). Noto is a trademark of Google Inc."
  echo
  awk '/^License: SIL-1.1$/ && ++n == 2 {on = 1; next} on && /^License:/ {exit} on {sub(/^ /, ""); if ($0 == ".") $0 = ""; print}' \
    /usr/share/doc/fonts-noto-cjk/copyright
} >"$OUT/OFL.txt"
ls -l "$OUT"
