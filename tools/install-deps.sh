#!/usr/bin/env bash
# Installs the Debian packages that rotdemo needs, when missing. As root it runs apt-get itself
# (waiting for the package lock while another install holds it); otherwise it prints the
# apt-get line to run and fails.
#   tools/install-deps.sh program   what building and running the program needs (run-demo.sh)
#   tools/install-deps.sh web       what the web page's build, server and tests need (run-web.sh)
#   tools/install-deps.sh chart     what the README's cost chart needs (tools/cost-chart.py)
#   tools/install-deps.sh           everything: the program, its tests, benchmarks, manual page,
#                                   checks, pictures and the web page (run-tests.sh)
set -euo pipefail

program_packages=(
  cmake make g++ pkg-config
  libsdl2-dev libx11-dev libpng-dev libstb-dev libchafa-dev
)
web_packages=(
  cmake make python3 python3-brotli libstb-dev
  emscripten node-acorn nodejs chromium
)
chart_packages=(python3 python3-matplotlib)
# Debian's npm, unless a Node.js of another origin brought its own.
command -v npm >/dev/null || web_packages+=(npm)
development_packages=(
  libgtest-dev libgmock-dev libgif-dev libbenchmark-dev libsdl2-image-dev nlohmann-json3-dev
  xvfb xauth x11-apps tmux
  imagemagick netpbm python3 python3-pil python3-matplotlib fonts-dejavu-core
  clang libclang-rt-14-dev clang-format shellcheck time
  pandoc dpkg-dev desktop-file-utils appstream man-db
)
case "${1:-all}" in
  program) packages=("${program_packages[@]}") ;;
  web) packages=("${web_packages[@]}") ;;
  chart) packages=("${chart_packages[@]}") ;;
  all) packages=("${program_packages[@]}" "${development_packages[@]}" "${web_packages[@]}") ;;
  *)
    echo "usage: tools/install-deps.sh [program | web | chart]" >&2
    exit 64
    ;;
esac

native=$(dpkg --print-architecture)
missing=()
for package in "${packages[@]}"; do
  # One line per installed architecture (arm64 libraries sit beside the native ones).
  status=$(dpkg-query -W -f='${Status} ${Architecture}\n' "$package" 2>/dev/null || true)
  grep -qE "^install ok installed ($native|all)$" <<<"$status" || missing+=("$package")
done
[[ ${#missing[@]} -eq 0 ]] && exit 0

if [[ $(id -u) -ne 0 ]]; then
  echo "rotdemo needs these Debian packages; install them with:" >&2
  echo "  sudo apt-get install -y ${missing[*]}" >&2
  exit 1
fi
echo "Installing: ${missing[*]}" >&2
export DEBIAN_FRONTEND=noninteractive
# Another install may hold the package lock: wait for it (up to ten minutes) rather than fail.
apt=(apt-get -o DPkg::Lock::Timeout=600)
"${apt[@]}" update -qq
"${apt[@]}" install -y -qq "${missing[@]}" >/dev/null
