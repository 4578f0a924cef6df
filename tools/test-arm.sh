#!/usr/bin/env bash
# An ARM build: cross-built with Debian's toolchain for 64-bit ARM (arm64) or 32-bit ARM
# (armhf, whose compiler has no 128-bit integer), its tests run under qemu-user, and one
# headless run of the three phases on the host processor model (a new frame at every retrace:
# every angle of every method) whose captures must equal the x86 build's byte for byte.
# Usage: tools/test-arm.sh arm64|armhf [x86 build folder]
set -euo pipefail
cd "$(dirname "$0")/.."
arch=${1:?usage: tools/test-arm.sh arm64|armhf [x86 build folder]}
x86_build=${2:-build/release}
case $arch in
  arm64) triple=aarch64-linux-gnu qemu=qemu-aarch64 ;;
  armhf) triple=arm-linux-gnueabihf qemu=qemu-arm ;;
  *) echo "unknown architecture: $arch (arm64 or armhf)" >&2; exit 64 ;;
esac
arm_build=build/$arch
emulator=("$qemu" -L "/usr/$triple")
jobs=$(nproc)

# The cross toolchain, qemu-user and the libraries built for the architecture.
packages=("g++-$triple" qemu-user "libc6-dev:$arch" "libsdl2-dev:$arch" "libpng-dev:$arch"
  "libgif-dev:$arch" "libchafa-dev:$arch" "libgtest-dev:$arch" "libgmock-dev:$arch")
missing=()
for package in "${packages[@]}"; do
  [[ "$(dpkg-query -W -f='${Status}' "$package" 2>/dev/null || true)" == "install ok installed" ]] ||
    missing+=("$package")
done
if [[ ${#missing[@]} -gt 0 ]]; then
  if [[ $(id -u) -ne 0 ]]; then
    echo "the $arch build needs: sudo dpkg --add-architecture $arch && sudo apt-get update &&" \
      "sudo apt-get install -y ${missing[*]}" >&2
    exit 1
  fi
  echo "Installing: ${missing[*]}" >&2
  export DEBIAN_FRONTEND=noninteractive
  dpkg --add-architecture "$arch"
  # Another install may hold the package lock: wait for it rather than fail.
  apt-get -o DPkg::Lock::Timeout=600 update -qq
  apt-get -o DPkg::Lock::Timeout=600 install -y -qq "${missing[@]}" >/dev/null
fi

cmake -S . -B "$arm_build" -DCMAKE_TOOLCHAIN_FILE="$PWD/tools/$triple.cmake" \
  -DCMAKE_BUILD_TYPE=Release -DROTDEMO_TESTS=ON -DROTDEMO_BENCHMARKS=OFF -DROTDEMO_WERROR=ON \
  >/dev/null
cmake --build "$arm_build" -j"$jobs" --target rotdemo rotdemo_tests

# qemu-user runs one program, not the ones it starts: the tests that start the rotdemo
# program (those of the window, which need a display, and of the terminal, which drive it
# through a pseudo-terminal) are left to the x86 builds.
spawning='RotdemoMainTest*:VesaSettingsRun*:RotdemoWithAPicture*:ReportTerminalTest*:HostStopsTest*'
spawning+=':CommandLine.TheProgram*:TerminalDisplayTest*'
"${emulator[@]}" "$arm_build/tests/rotdemo_tests" --gtest_brief=1 \
  --gtest_filter="-$spawning:WindowDisplayTest*"

# Phases of 360 frames each on the host model, captured headless and compared with the same run
# of the x86 build; on the period models a frame spans several retraces, and so few angles.
run_phases() {
  local program=$1 frames=$2
  rm -rf "$frames" && mkdir -p "$frames"
  (cd assets && ROTDEMO_DISPLAY=headless ROTDEMO_CPU=host ROTDEMO_KEYS=361,722,1083 \
    ROTDEMO_RECORD="$frames" "${@:3}" "$program")
}
run_phases "$PWD/$arm_build/host/rotdemo" "$PWD/$arm_build/frames" "${emulator[@]}"
run_phases "$PWD/$x86_build/host/rotdemo" "$PWD/$arm_build/frames-x86"
diff -r -q "$arm_build/frames" "$arm_build/frames-x86"
count=$(find "$arm_build/frames" -name '*.png' | wc -l)
distinct=$(find "$arm_build/frames" -name '*.png' -exec cksum {} + | cut -d' ' -f1 | sort -u | wc -l)
[[ $distinct -gt 1000 ]] || { echo "only $distinct distinct frames in $count captures" >&2; exit 1; }
echo "$arch: $count captures ($distinct distinct frames) equal to the x86 build's"
