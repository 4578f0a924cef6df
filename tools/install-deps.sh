#!/usr/bin/env bash
# Installs the Debian packages that building, running and testing rotdemo need, when missing.
# As root it runs apt-get itself; otherwise it prints the apt-get line to run and fails.
# With the argument "web", only what the web page's build, server and tests need.
set -euo pipefail

web_packages=(
  cmake make python3
  emscripten node-acorn nodejs chromium
)
# Debian's npm, unless a Node.js of another origin brought its own.
command -v npm >/dev/null || web_packages+=(npm)
packages=(
  cmake make g++ pkg-config
  libsdl2-dev libx11-dev libpng-dev
  libgtest-dev libgmock-dev libbenchmark-dev nlohmann-json3-dev
  xvfb xauth x11-apps
  imagemagick netpbm python3 python3-pil libsdl2-image-dev
  clang libclang-rt-14-dev clang-format shellcheck
  pandoc dpkg-dev desktop-file-utils man-db
  "${web_packages[@]}"
)
[[ "${1:-}" == "web" ]] && packages=("${web_packages[@]}")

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
apt-get update -qq
apt-get install -y -qq "${missing[@]}" >/dev/null
