#!/usr/bin/env bash
# Checks the desktop program as a user gets it, from a built tree (default build/bench, a
# release build that ./test builds anyway):
#   - `cmake --install` into a temporary prefix gives the program, its assets, the desktop
#     entry, the AppStream description, the icons and the licences, and the entry and the
#     description pass desktop-file-validate and appstreamcli validate;
#   - moved elsewhere and run from another folder, the installed program holds no path of the
#     checkout or the build, prints its version and plays a headless scenario that takes a
#     screenshot, with the music of the installed tree; without those assets it finds no music
#     (nothing else stands in for them). The build tree's program finds its assets too. Under a
#     virtual display its window carries the application's identifier as its class, by which
#     the desktop matches it to its entry, and the icon;
#   - `cpack -G DEB` makes a package whose dependencies name the libraries and the font, and
#     whose files are the installed tree's under /usr.
#   scripts/check_install.sh [BUILD_DIR]
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/deps.sh window package
checkout=$(pwd)
build=$(cd "${1:-build/bench}" && pwd)
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
fail() {
  echo "check_install: $1" >&2
  exit 1
}
cache() { sed -n "s/^$1:[A-Z]*=//p" "$build/CMakeCache.txt"; }
png_size() {  # FILE: "WIDTHxHEIGHT" from the PNG's header
  od -An -tu1 -j16 -N8 "$1" | awk '{print $1*16777216+$2*65536+$3*256+$4 "x" $5*16777216+$6*65536+$7*256+$8}'
}
app_id=$(cache CW_APP_ID)
version=$(cache CMAKE_PROJECT_VERSION)
[ -n "$app_id" ] && [ -n "$version" ] || fail "$build is not a configured build of the game"

# ---- The installed tree ----
cmake --install "$build" --prefix "$tmp/prefix" > "$tmp/install.log"
p="$tmp/prefix"
for f in bin/crosswell bin/crosswell-window lib/crosswell/crosswell-pictures.so \
         share/crosswell/Music/BGM2.wav share/crosswell/Music/AnNiu.wav \
         share/crosswell/icons/crosswell-64.png \
         "share/applications/$app_id.desktop" "share/metainfo/$app_id.metainfo.xml" \
         "share/icons/hicolor/scalable/apps/$app_id.svg" \
         share/doc/crosswell/LICENSE share/doc/crosswell/NOTICES share/doc/crosswell/copyright; do
  [ -f "$p/$f" ] || fail "the installed tree lacks $f"
done
for size in 16 24 32 48 64 128 256 512; do
  icon="$p/share/icons/hicolor/${size}x${size}/apps/$app_id.png"
  [ -f "$icon" ] || fail "the installed tree lacks the ${size}px icon"
  [ "$(png_size "$icon")" = "${size}x$size" ] || fail "the ${size}px icon is $(png_size "$icon")"
done
desktop-file-validate "$p/share/applications/$app_id.desktop" ||
  fail "the desktop entry does not validate"
appstreamcli validate --no-net --explain "$p/share/metainfo/$app_id.metainfo.xml" \
  > "$tmp/appstream.log" 2>&1 || { cat "$tmp/appstream.log" >&2; fail "the AppStream description does not validate"; }

# ---- Moved, and run from elsewhere ----
mv "$p" "$tmp/moved"
program="$tmp/moved/bin/crosswell"
for f in "$program" "$tmp/moved/bin/crosswell-window" "$tmp/moved/lib/crosswell/crosswell-pictures.so"; do
  if grep -qaF -e "$checkout" -e "$build" "$f"; then
    fail "the installed $(basename "$f") holds a path of the checkout or the build"
  fi
done
mkdir "$tmp/elsewhere"
cd "$tmp/elsewhere"
got=$("$program" --version)
[ "$got" = "Crosswell $version" ] || fail "--version says '$got', not 'Crosswell $version'"
cat > scenario.jsonl <<'SCENARIO'
{"op":"step","frames":30}
{"op":"screenshot","path":"shot.png"}
{"op":"dump"}
SCENARIO
music() {  # PROGRAM: the music clip the first dump names
  HOME="$tmp/home" XDG_DATA_HOME="$tmp/home/data" XDG_CONFIG_HOME="$tmp/home/config" \
    "$1" run scenario.jsonl 2> run.err > dump.json || { cat run.err >&2; fail "$1 run failed"; }
  sed -n 's/.*"music":{"clip":\("[^"]*"\|null\).*/\1/p' dump.json
}
[ "$(music "$program")" = '"Music/BGM2"' ] || fail "the installed program did not load its music: $(cat dump.json)"
[ -f shot.png ] && [ "$(png_size shot.png)" = 1080x1920 ] || fail "no screenshot from the installed program"
# The window: its class and its icon, as the window manager reads them.
cat > window.sh <<'WINDOW'
#!/usr/bin/env bash
set -euo pipefail
"$1" --data-dir "$2" > window.log 2>&1 &
pid=$!
trap 'kill $pid 2>/dev/null || true' EXIT
for _ in $(seq 100); do
  id=$(xdotool search --classname "^$3\$" 2>/dev/null | head -1 || true)
  [ -n "$id" ] && break
  sleep 0.1
done
[ -n "${id:-}" ] || { echo "no window of class $3" >&2; cat window.log >&2; exit 1; }
for _ in $(seq 50); do  # the icon comes with the window, but the server may not have it yet
  xprop -id "$id" _NET_WM_ICON | grep -q 'Icon (64 x 64)' && exit 0
  sleep 0.1
done
echo "the window has no 64 px icon" >&2
exit 1
WINDOW
HOME="$tmp/home" XDG_CONFIG_HOME="$tmp/home/config" xvfb-run -a bash window.sh "$program" "$tmp/home/data" "$app_id" ||
  fail "the installed program's window lacks its class or its icon"

rm -r "$tmp/moved/share/crosswell/Music"
[ "$(music "$program")" != '"Music/BGM2"' ] || fail "without its assets the installed program still found music"
grep -q "no assets in $tmp/moved/share/crosswell" run.err || fail "no word of the missing assets: $(cat run.err)"
[ "$(music "$build/src/crosswell")" = '"Music/BGM2"' ] || fail "the build tree's program did not find its assets"
cd "$checkout"

# ---- The Debian package ----
(cd "$build" && cpack -G DEB -B "$tmp/deb" > "$tmp/cpack.log" 2>&1) || { cat "$tmp/cpack.log" >&2; fail "cpack failed"; }
deb=$(ls "$tmp"/deb/*.deb)
depends=$(dpkg-deb -f "$deb" Depends)
for dep in libc6 libsdl2-2.0-0 libsdl2-ttf-2.0-0 libpng16-16 libfontconfig1 fonts-dejavu-core; do
  grep -qE "(^|, )$dep( |,|$)" <<< "$depends" || fail "the package does not depend on $dep: $depends"
done
dpkg-deb -c "$deb" | awk '{print $6}' | sed 's|^\./|/|' > "$tmp/deb-files"
for f in /usr/bin/crosswell /usr/bin/crosswell-window /usr/lib/crosswell/crosswell-pictures.so \
         /usr/share/crosswell/Music/BGM2.wav /usr/share/crosswell/icons/crosswell-64.png \
         "/usr/share/applications/$app_id.desktop" "/usr/share/metainfo/$app_id.metainfo.xml" \
         "/usr/share/icons/hicolor/512x512/apps/$app_id.png" \
         "/usr/share/icons/hicolor/scalable/apps/$app_id.svg" \
         /usr/share/doc/crosswell/LICENSE /usr/share/doc/crosswell/NOTICES \
         /usr/share/doc/crosswell/copyright; do
  grep -qxF "$f" "$tmp/deb-files" || fail "the package lacks $f"
done
outside() { grep -v -e '^/usr/$' -e '^/usr/\(bin\|share\)/' -e '^/usr/lib/$' -e '^/usr/lib/crosswell/' "$tmp/deb-files"; }
if outside | grep -q .; then
  fail "the package holds files outside /usr/bin, /usr/lib/crosswell and /usr/share: $(outside | head -3)"
fi
echo "check_install: installed tree, moved program and package ($(basename "$deb"): $depends) are right" >&2
