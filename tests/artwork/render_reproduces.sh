#!/bin/bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Renders the artwork into a temporary folder and compares every file with the committed one.
# Exits 77 (skipped) when the rendering tools are not installed.
set -euo pipefail
root=$1
for tool in rsvg-convert convert montage python3; do
    command -v "$tool" >/dev/null || { echo "skipped: $tool is not installed"; exit 77; }
done
[ -e /usr/share/fonts/truetype/noto/NotoColorEmoji.ttf ] || { echo "skipped: no emoji font"; exit 77; }
convert -list format 2>/dev/null | grep PANGO >/dev/null || { echo "skipped: no pango coder"; exit 77; }
out=$(mktemp -d)
trap 'rm -rf "$out"' EXIT
"$root/scripts/render-art" "$out" >/dev/null
status=0
cd "$out"
for file in resources/bitmaps/*.bmp resources/icon.bmp resources/icon-256.png docs/artwork.png; do
    cmp "$file" "$root/$file" || status=1
done
[ "$(ls resources/bitmaps | wc -l)" = "$(ls "$root/resources/bitmaps" | wc -l)" ] || status=1
exit $status
