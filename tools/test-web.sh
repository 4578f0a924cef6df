#!/usr/bin/env bash
# The web page's tests: builds the page and the native program, then checks the page in
# headless Chromium (playwright-core from npm, pointed at Debian's chromium) against the native
# program's runs. A failure prints the page's console and the path of a screenshot.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
"$root/tools/run-web.sh" --build
if [[ ! -x "$root/build/release/host/rotdemo" ]]; then
  cmake -S "$root" -B "$root/build/release" -DCMAKE_BUILD_TYPE=Release >/dev/null
  cmake --build "$root/build/release" -j"$(nproc)" --target rotdemo >/dev/null
fi
cd "$root/tests/web"
# The lock file pins playwright-core; npm ci installs it again only when the lock has changed.
# It never downloads a browser of its own.
if ! cmp -s package-lock.json node_modules/.installed-lock.json; then
  PLAYWRIGHT_SKIP_BROWSER_DOWNLOAD=1 npm ci --no-audit --no-fund --loglevel=error
  cp package-lock.json node_modules/.installed-lock.json
fi
exec node page_test.mjs "$root/build/web" "$root/build/release/host/rotdemo" "$root" \
  "$root/build/web-test"
