#!/usr/bin/env bash
# Builds the web page into build/web/ (a static folder: index.html, page.js, rotdemo.js,
# rotdemo.wasm and Quenabel.pcx) with Debian's Emscripten, then serves it on 127.0.0.1,
# compressed (tools/serve-web.py: Brotli or gzip). --build only builds. The port is the last
# argument (default 8000).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build_only=false
if [[ "${1:-}" == "--build" ]]; then
  build_only=true
  shift
fi
port=${1:-8000}

"$root/tools/install-deps.sh" web
# shellcheck source=tools/progress.sh
source "$root/tools/progress.sh"
# Emscripten's JavaScript optimiser finds Debian's acorn there.
export NODE_PATH=/usr/share/nodejs
log="$root/build/web-build.log"
mkdir -p "$root/build"
: >"$log"
step "configuring the page's build with Emscripten (its log: $log)"
emcmake cmake -S "$root" -B "$root/build/web-cmake" -DCMAKE_BUILD_TYPE=Release \
  -DROTDEMO_WEB_SITE="$root/build/web" >>"$log" 2>&1 || failed "$log"
step "building the page on $(nproc) cores (about a minute the first time)"
cmake --build "$root/build/web-cmake" -j"$(nproc)" 2>&1 | progress "$log" || failed "$log"
$build_only && exit 0

echo "rotdemo: the page is at http://127.0.0.1:${port}/ (Ctrl+C stops the server)"
exec python3 "$root/tools/serve-web.py" "$root/build/web" "$port"
