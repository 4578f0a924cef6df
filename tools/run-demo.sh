#!/usr/bin/env bash
# Builds rotdemo and runs the demonstration in a window, in the folder that holds the picture
# (assets/ unless another folder is given). Installs only what the program needs (a compiler,
# CMake, SDL2, libpng, X11) and builds only the program; the tests, the benchmarks and
# the manual page are tools/run-tests.sh's. Machine settings come from ROTDEMO_* variables.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
folder=$(cd "${1:-$root/assets}" && pwd)
"$root/tools/install-deps.sh" program
cmake -S "$root" -B "$root/build/release" -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build "$root/build/release" -j"$(nproc)" --target rotdemo >/dev/null
cd "$folder"
exec "$root/build/release/host/rotdemo"
