#!/usr/bin/env bash
# Installs what building the web page needs (scripts/deps.sh page), builds it with emscripten
# (the `web` preset) into build/web/site, and with --tests also installs the browsers (deps.sh
# browsers) and the browser tests' packages (tests/web, from its lock file). --test-packages
# installs those two alone, without building (./test builds the page beside them). Prints to
# standard error.
set -euo pipefail
cd "$(dirname "$0")/.."

build=1 packages=0
case "${1:-}" in
  "") ;;
  --tests) packages=1 ;;
  --test-packages) build=0 packages=1 ;;
  *) echo "build_web.sh: unknown option $1 (known: --tests, --test-packages)" >&2; exit 2 ;;
esac

if [ "$build" = 1 ]; then
  scripts/deps.sh page
  export NODE_PATH=/usr/share/nodejs  # emcc's own JavaScript tools look for acorn there
  if [ ! -f build/web/CMakeCache.txt ]; then
    cmake --preset web >&2
  fi
  cmake --build --preset web >&2
fi

if [ "$packages" = 1 ]; then
  scripts/deps.sh browsers
  lock=tests/web/package-lock.json stamp=tests/web/node_modules/.package-lock.json
  if [ ! -f "$stamp" ] || [ "$lock" -nt "$stamp" ]; then
    (cd tests/web && npm ci --no-audit --no-fund >&2)
  fi
fi
