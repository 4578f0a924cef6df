#!/usr/bin/env bash
# The renderers' costs per frame in headless Chromium, built with the web page's options: the
# browser's side of build/release/bench/rotdemo_bench. Pin it to a core for steady figures:
#   taskset -c 2 tools/bench-web.sh
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
"$root/tools/run-web.sh" --build
NODE_PATH=/usr/share/nodejs cmake --build "$root/build/web-cmake" -j"$(nproc)" \
  --target rotdemo_page_bench >/dev/null
cd "$root/tests/web"
if ! cmp -s package-lock.json node_modules/.installed-lock.json; then
  PLAYWRIGHT_SKIP_BROWSER_DOWNLOAD=1 npm ci --no-audit --no-fund --loglevel=error
  cp package-lock.json node_modules/.installed-lock.json
fi
exec node bench_page.mjs "$root/build/web-cmake/host/web"
