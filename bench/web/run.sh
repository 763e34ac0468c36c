#!/usr/bin/env bash
# Runs one of the web page's measurements (bench/web/*.js) against the built page: installs
# what it needs (scripts/deps.sh web, the packages pinned in bench/web/package-lock.json),
# builds the `web` preset unless --site names a built site, then runs the script.
#   bench/web/run.sh lighthouse [--runs N] [--site DIR]
#   bench/web/run.sh pace [--turns N]
set -euo pipefail
cd "$(dirname "$0")/../.."

name=${1:?"usage: bench/web/run.sh lighthouse|pace [options]"}
shift
[ -f "bench/web/$name.js" ] || { echo "run.sh: no measurement '$name'" >&2; exit 2; }
scripts/deps.sh web  # the page's build and Chromium, which measures it
case " $* " in
  *" --site "*) ;;
  *) scripts/build_web.sh ;;
esac
lock=bench/web/package-lock.json stamp=bench/web/node_modules/.package-lock.json
if [ ! -f "$stamp" ] || [ "$lock" -nt "$stamp" ]; then
  (cd bench/web && npm ci --no-audit --no-fund >&2)
fi
exec node "bench/web/$name.js" "$@"
