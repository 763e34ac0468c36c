#!/usr/bin/env bash
# Installs what the desktop build needs (scripts/deps.sh) and builds the `release` preset into
# build/release (the game is build/release/src/crosswell). Prints to standard error.
set -euo pipefail
cd "$(dirname "$0")/.."

scripts/deps.sh >&2
[ -f build/release/CMakeCache.txt ] || cmake --preset release >&2
cmake --build --preset release >&2
