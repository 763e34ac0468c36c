#!/usr/bin/env bash
# Makes every icon of the game from its one source, assets/icons/crosswell.svg, with
# rsvg-convert (Debian's librsvg2-bin): the desktop's icon theme sizes, the window's icon and
# the web page's icons, the full-bleed ones for phones that cut icons to a shape included.
# The same files come out of every run; they are committed (docs/assets.md), and a test checks
# that they are what the source gives.
#   tools/gen_icons/gen_icons.sh [OUTPUT_DIR]     (default: assets/icons beside the source)
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
source_svg="$here/../../assets/icons/crosswell.svg"
out=${1:-"$here/../../assets/icons"}
mkdir -p "$out"
command -v rsvg-convert >/dev/null || { echo "gen_icons: rsvg-convert is missing (scripts/deps.sh package)" >&2; exit 1; }

render() {  # SVG SIZE FILE
  rsvg-convert --width "$2" --height "$2" --format png --output "$out/$3" "$1"
}

# The rounded tile on clear: the icon theme's sizes (also the window's icon) and the page's.
for size in 16 24 32 48 64 128 256 512; do
  render "$source_svg" "$size" "crosswell-$size.png"
done
render "$source_svg" 192 crosswell-192.png

# Full bleed: the navy fills the square and the picture shrinks to 0.775, so that the cross
# stays inside the middle 80 % circle that a launcher may cut out (iOS rounds the corners of
# its touch icon itself). The picture is the source between its first and its last line.
bleed=$(mktemp --suffix=.svg)
trap 'rm -f "$bleed"' EXIT
{
  echo '<svg xmlns="http://www.w3.org/2000/svg" xmlns:xlink="http://www.w3.org/1999/xlink" width="1040" height="1040" viewBox="0 0 1040 1040">'
  echo '  <defs><linearGradient id="bleed" x1="0" y1="0" x2="0" y2="1"><stop offset="0" stop-color="#1B2440"/><stop offset="1" stop-color="#0E1526"/></linearGradient></defs>'
  echo '  <rect width="1040" height="1040" fill="url(#bleed)"/>'
  echo '  <g transform="translate(520 520) scale(0.775) translate(-520 -520)">'
  sed '1d;$d' "$source_svg"
  echo '  </g>'
  echo '</svg>'
} > "$bleed"
render "$bleed" 180 crosswell-maskable-180.png
render "$bleed" 512 crosswell-maskable-512.png
