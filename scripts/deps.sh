#!/usr/bin/env bash
# Installs what building, playing and testing Crosswell needs, from Debian's packages.
# Idempotent: asks apt only for packages that are missing, and waits for another apt that holds
# its lock (two builds at once). Prints to standard error.
set -euo pipefail

packages=(
  cmake ninja-build g++ pkg-config clang-format
  libsdl2-dev libsdl2-ttf-dev
  fonts-dejavu-core fontconfig libfontconfig-dev libpng-dev
  nlohmann-json3-dev libcli11-dev
  libgtest-dev libgmock-dev libbenchmark-dev
)
# Extra groups, asked for by the callers that need them.
page=(emscripten nodejs npm)  # building the web page
browsers=(chromium firefox-esr webkit2gtk-driver xvfb xauth libgl1-mesa-dri)  # testing it
# Making the icons, and checking the installed program and its Debian package (CPack's
# shlibdeps needs dpkg-dev and file).
package=(librsvg2-bin desktop-file-utils appstream dpkg-dev file)
for group in "$@"; do
  case "$group" in
    page) packages+=("${page[@]}") ;;
    browsers) packages+=("${browsers[@]}") ;;
    web) packages+=("${page[@]}" "${browsers[@]}") ;;
    node) packages+=(nodejs) ;;
    package) packages+=("${package[@]}") ;;
    bench) packages+=(hyperfine) ;;  # bench/startup.sh
    fuzz) packages+=(clang libclang-rt-dev) ;;
    window) packages+=(xvfb xauth libgl1-mesa-dri xdotool libx11-dev x11-utils) ;;
    *) echo "deps.sh: unknown group '$group'" >&2; exit 2 ;;
  esac
done

# Node.js installed from elsewhere brings its own npm (and conflicts with Debian's): a command
# already on PATH counts as its package.
provided() {
  case "$1" in
    nodejs) command -v node >/dev/null ;;
    npm) command -v npm >/dev/null ;;
    *) return 1 ;;
  esac
}

missing=()
for p in "${packages[@]}"; do
  status=$(dpkg-query -W -f='${db:Status-Status}' "$p" 2>/dev/null || true)
  [ "$status" = "installed" ] || provided "$p" || missing+=("$p")
done
[ ${#missing[@]} -eq 0 ] && exit 0

echo "Installing: ${missing[*]}" >&2
sudo=()
[ "$(id -u)" -eq 0 ] || sudo=(sudo)
export DEBIAN_FRONTEND=noninteractive
"${sudo[@]}" apt-get -o DPkg::Lock::Timeout=600 update -qq >&2
"${sudo[@]}" apt-get -o DPkg::Lock::Timeout=600 install -y -qq --no-install-recommends "${missing[@]}" >&2
