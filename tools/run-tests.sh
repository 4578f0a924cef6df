#!/usr/bin/env bash
# Builds rotdemo and runs the whole test suite twice: an optimised build with GCC, then one with
# clang, AddressSanitizer and UndefinedBehaviorSanitizer, where any finding fails the run. Both
# builds (tests, benchmarks) and the fuzzer treat warnings as errors; the layers, the C++
# formatting and the shell scripts are checked first. Between the two: the renderers' tests
# with the software extended arithmetic on x86, the 64-bit and 32-bit ARM builds under
# qemu-user, the web page in headless Chromium, and the installation.
set -euo pipefail
cd "$(dirname "$0")/.."
tools/install-deps.sh
jobs=$(nproc)

echo "== layers, clang-format, shellcheck"
tools/check-layers.sh
find demo graphics image vesa2 console platform host tests bench fuzz \( -name '*.cpp' -o -name '*.h' \) \
  -print0 | xargs -0 clang-format --dry-run --Werror
find tools -name '*.sh' -print0 | xargs -0 shellcheck .ci/run

# Runs one build's tests, keeping ctest's output for the summary at the end.
run_ctest() {
  ctest --test-dir "$1" --output-on-failure -j"$jobs" | tee "$1/ctest.log"
}

echo "== optimised build (GCC)"
# The parts that the program alone does without are required here.
parts=(-DROTDEMO_TESTS=ON -DROTDEMO_BENCHMARKS=ON -DROTDEMO_MANUAL=ON)
cmake -S . -B build/release -DCMAKE_BUILD_TYPE=Release -DCMAKE_CXX_COMPILER=g++ \
  -DROTDEMO_WERROR=ON "${parts[@]}" >/dev/null
cmake --build build/release -j"$jobs"
run_ctest build/release

echo "== the README's rate count (tools/phase-rates.sh), on a short run"
ROTDEMO_DISPLAY=headless ROTDEMO_CPU=pentium-90 tools/phase-rates.sh 30 60 90

echo "== the side-by-side GIF: three screens across, delays true to the retraces"
tools/make-compare-gif.sh build/release/compare.gif 386dx-33 2

echo "== software extended arithmetic on x86: every screen equal to the x87 build's, every charge too"
cmake -S . -B build/soft -DCMAKE_BUILD_TYPE=Release -DCMAKE_CXX_COMPILER=g++ \
  -DROTDEMO_SOFT_EXTENDED=ON -DROTDEMO_TESTS=ON -DROTDEMO_BENCHMARKS=OFF -DROTDEMO_WERROR=ON \
  >/dev/null
cmake --build build/soft -j"$jobs" --target rotdemo_tests
# The cost and period tests too: the short path's operations charge on their own, and only this
# build takes that path on x86.
build/soft/tests/rotdemo_tests --gtest_brief=1 \
  --gtest_filter='Screens*:Rotation*:SoftExtended*:*RendererChargeTest*:FrameCostTest*:*PeriodPaceTest*:*PeriodTimelineTest*:PhaseCosts*'

echo "== ARM64: cross-built, tests and three phases under qemu-user"
tools/test-arm.sh arm64 build/release

echo "== 32-bit ARM (armhf, no 128-bit integer): cross-built, tests and three phases under qemu-user"
tools/test-arm.sh armhf build/release

echo "== the web page: built with Emscripten, checked in headless Chromium against the native runs"
tools/test-web.sh | tee build/web-test.log

echo "== installed: cmake --install, the Debian package (installed, run and removed as root)"
tools/test-install.sh build/release

echo "== sanitised build (clang, AddressSanitizer, UndefinedBehaviorSanitizer)"
cmake -S . -B build/sanitize -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_CXX_COMPILER=clang++ \
  -DROTDEMO_SANITIZE=ON -DROTDEMO_WERROR=ON "${parts[@]}" >/dev/null
cmake --build build/sanitize -j"$jobs"
ASAN_OPTIONS=halt_on_error=1:abort_on_error=1:detect_leaks=1 \
UBSAN_OPTIONS=halt_on_error=1:print_stacktrace=1 \
  run_ctest build/sanitize

echo "== fuzzing the PCX loader (libFuzzer, clang, about a minute)"
cmake -S fuzz -B build/fuzz -DCMAKE_CXX_COMPILER=clang++ -DROTDEMO_WERROR=ON >/dev/null
cmake --build build/fuzz -j"$jobs"
mkdir -p build/fuzz/corpus  # new inputs go here; fuzz/corpus/pcx holds the kept ones
build/fuzz/pcx_fuzzer -max_total_time=60 -print_final_stats=1 build/fuzz/corpus fuzz/corpus/pcx \
  2>build/fuzz/last-run.log || { tail -50 build/fuzz/last-run.log; exit 1; }
grep -E "^stat::number_of_executed_units|^Done" build/fuzz/last-run.log

# Both builds' tests and the page's passed (a failure has stopped the script above): say how many.
total=$(cat build/release/ctest.log build/sanitize/ctest.log build/web-test.log |
  awk '/tests passed, 0 tests failed out of/ { sum += $NF }
       /^web: [0-9]+ passed, 0 failed$/ { sum += $2 } END { print sum + 0 }')
echo "summary: ${total} passed, 0 failed"
