#!/usr/bin/env bash
# Installs what building the web page needs (scripts/deps.sh page), builds it with emscripten
# (the `web` preset) into build/web/site, and with --tests also installs the browsers (deps.sh
# browsers) and the browser tests' packages (tests/web, from its lock file). Prints to standard
# error.
set -euo pipefail
cd "$(dirname "$0")/.."

scripts/deps.sh page
[ "${1:-}" = "--tests" ] && scripts/deps.sh browsers
export NODE_PATH=/usr/share/nodejs  # emcc's own JavaScript tools look for acorn there
if [ ! -f build/web/CMakeCache.txt ]; then
  cmake --preset web >&2
fi
cmake --build --preset web >&2

if [ "${1:-}" = "--tests" ]; then
  lock=tests/web/package-lock.json stamp=tests/web/node_modules/.package-lock.json
  if [ ! -f "$stamp" ] || [ "$lock" -nt "$stamp" ]; then
    (cd tests/web && npm ci --no-audit --no-fund >&2)
  fi
fi
