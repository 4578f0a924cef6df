#!/usr/bin/env bash
# The ARM64 build: cross-built with Debian's aarch64 toolchain, its tests run under qemu-user,
# and one headless run of the three phases (every angle of every method) whose captures must
# equal the x86 build's byte for byte. Usage: tools/test-arm64.sh [x86 build folder]
set -euo pipefail
cd "$(dirname "$0")/.."
x86_build=${1:-build/release}
arm_build=build/arm64
emulator=(qemu-aarch64 -L /usr/aarch64-linux-gnu)
jobs=$(nproc)

# The cross toolchain, qemu-user and the arm64 builds of the libraries.
packages=(g++-aarch64-linux-gnu qemu-user libc6-dev:arm64 libsdl2-dev:arm64 libpng-dev:arm64
  libgtest-dev:arm64 libgmock-dev:arm64)
missing=()
for package in "${packages[@]}"; do
  [[ "$(dpkg-query -W -f='${Status}' "$package" 2>/dev/null || true)" == "install ok installed" ]] ||
    missing+=("$package")
done
if [[ ${#missing[@]} -gt 0 ]]; then
  if [[ $(id -u) -ne 0 ]]; then
    echo "the ARM64 build needs: sudo dpkg --add-architecture arm64 && sudo apt-get update &&" \
      "sudo apt-get install -y ${missing[*]}" >&2
    exit 1
  fi
  echo "Installing: ${missing[*]}" >&2
  export DEBIAN_FRONTEND=noninteractive
  dpkg --add-architecture arm64
  apt-get update -qq
  apt-get install -y -qq "${missing[@]}" >/dev/null
fi

cmake -S . -B "$arm_build" -DCMAKE_TOOLCHAIN_FILE="$PWD/tools/aarch64-linux-gnu.cmake" \
  -DCMAKE_BUILD_TYPE=Release -DROTDEMO_BENCHMARKS=OFF -DROTDEMO_WERROR=ON >/dev/null
cmake --build "$arm_build" -j"$jobs" --target rotdemo rotdemo_tests

# qemu-user runs one program, not the ones it starts: the tests that start the rotdemo
# program (and the window's, which need a display) are left to the x86 builds.
spawning='RotdemoMainTest*:VesaSettingsRun*:RotdemoWithAPicture*:ReportTerminalTest*:HostStopsTest*'
"${emulator[@]}" "$arm_build/tests/rotdemo_tests" --gtest_brief=1 \
  --gtest_filter="-$spawning:WindowDisplayTest*"

# Phases of 360 frames each, every angle of every method, captured headless and compared with
# the same run of the x86 build.
run_phases() {
  local program=$1 frames=$2
  rm -rf "$frames" && mkdir -p "$frames"
  (cd assets && ROTDEMO_DISPLAY=headless ROTDEMO_KEYS=361,722,1083 ROTDEMO_RECORD="$frames" \
    "${@:3}" "$program")
}
run_phases "$PWD/$arm_build/host/rotdemo" "$PWD/$arm_build/frames" "${emulator[@]}"
run_phases "$PWD/$x86_build/host/rotdemo" "$PWD/$arm_build/frames-x86"
count=$(find "$arm_build/frames" -name '*.png' | wc -l)
[[ $count -ge 1080 ]] || { echo "only $count captures" >&2; exit 1; }
diff -r -q "$arm_build/frames" "$arm_build/frames-x86"
echo "ARM64: $count captures equal to the x86 build's"
