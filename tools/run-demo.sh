#!/usr/bin/env bash
# Builds rotdemo and runs the demonstration in a window, in the folder that holds the picture
# (assets/ unless another folder is given). Installs only what the program needs (a compiler,
# CMake, SDL2, X11, libpng, stb, chafa) and builds only the program; the tests, the benchmarks
# and the manual page are tools/run-tests.sh's. Machine settings come from ROTDEMO_* variables.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
folder=$(cd "${1:-$root/assets}" && pwd)
# shellcheck source=tools/progress.sh
source "$root/tools/progress.sh"
step "checking the packages the program needs"
"$root/tools/install-deps.sh" program
log="$root/build/run-demo.log"
mkdir -p "$root/build"
: >"$log"
step "configuring the build (its log: $log)"
cmake -S "$root" -B "$root/build/release" -DCMAKE_BUILD_TYPE=Release >>"$log" 2>&1 || failed "$log"
step "building the program on $(nproc) cores (under a minute on four cores the first time)"
cmake --build "$root/build/release" -j"$(nproc)" --target rotdemo 2>&1 | progress "$log" ||
  failed "$log"
step "running it in $folder"
cd "$folder"
exec "$root/build/release/host/rotdemo"
