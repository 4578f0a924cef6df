#!/usr/bin/env bash
# The host's own costs, measured side by side: the renderers' benchmark of the x87 build
# (build/release), of the software build (build/soft, -DROTDEMO_SOFT_EXTENDED=ON) and of the
# browser (tools/bench-web.sh's, and the page's phase-1 rate at ?cpu=host), each renderer also
# against its floor in one process (bench/floor_bench.cpp); in alternating rounds, each pinned
# (native runs to one core, the browser to two), with a run of the program writing 1,000 PNG
# captures beside the x87 build's benchmark, then the median and interquartile range of
# every figure over the rounds, as a Markdown table with the date, host and command.
#
#   tools/bench.sh [ROUNDS]           (5 by default)
#   ROTDEMO_BENCH_CORES=2,3 ROTDEMO_BENCH_JOBS=4 ROTDEMO_BENCH_PARTS="x87 soft web" tools/bench.sh
#
# ROTDEMO_BENCH_CORES: the two cores (the first for the native runs; default 2,3);
# ROTDEMO_BENCH_JOBS: the builds' parallel jobs (default 4); ROTDEMO_BENCH_PARTS: which parts
# run (default all three; the floors come with the x87 and software builds).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
rounds=${1:-5}
cores=${ROTDEMO_BENCH_CORES:-2,3}
native_core=${cores%%,*}
jobs=${ROTDEMO_BENCH_JOBS:-4}
parts=${ROTDEMO_BENCH_PARTS:-x87 soft web}
launcher=()
command -v ccache >/dev/null && launcher=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache)
filter='BM_(Rotate|Clear|Present|Phase|Png)'

build_native() {  # folder, extra CMake options
  cmake -S "$root" -B "$root/build/$1" -DCMAKE_BUILD_TYPE=Release "${launcher[@]}" "${@:2}" \
    >/dev/null
  cmake --build "$root/build/$1" -j"$jobs" --target rotdemo_bench >/dev/null
}

build_web() {
  export NODE_PATH=/usr/share/nodejs  # Emscripten's JavaScript optimiser finds acorn there
  "$root/tools/install-deps.sh" web
  if ! { emcmake cmake -S "$root" -B "$root/build/web-cmake" -DCMAKE_BUILD_TYPE=Release \
    -DROTDEMO_WEB_SITE="$root/build/web" &&
    cmake --build "$root/build/web-cmake" -j"$jobs" &&
    cmake --build "$root/build/web-cmake" -j"$jobs" --target rotdemo_page_bench; } \
    >"$root/build/bench-web-build.log" 2>&1; then
    tail -20 "$root/build/bench-web-build.log" >&2
    echo "$0: the web build failed; its whole log is build/bench-web-build.log" >&2
    exit 1
  fi
  cd "$root/tests/web"
  if ! cmp -s package-lock.json node_modules/.installed-lock.json; then
    PLAYWRIGHT_SKIP_BROWSER_DOWNLOAD=1 npm ci --no-audit --no-fund --loglevel=error
    cp package-lock.json node_modules/.installed-lock.json
  fi
  cd "$root"
}

for part in $parts; do
  case $part in
    x87) build_native release ;;
    soft) build_native soft -DROTDEMO_SOFT_EXTENDED=ON ;;
    web) build_web ;;
    *) echo "$0: no part $part (x87, soft, web)" >&2; exit 2 ;;
  esac
done

# A whole run of the program that writes 1,000 PNG captures (the host's speed, virtual timing):
# its time and minor page faults, as the C library's heap churns or not.
captures() {
  local folder
  folder=$(mktemp -d)
  cp "$root/assets/Quenabel.pcx" "$folder/QUENABEL.PCX"
  (cd "$folder" && env -i PATH="$PATH" ROTDEMO_DISPLAY=headless ROTDEMO_CPU=host \
    ROTDEMO_KEYS=300,600,1000 ROTDEMO_RECORD=frames /usr/bin/time -f "%e %U %S %R" \
    taskset -c "$native_core" "$root/build/release/host/rotdemo" 2>"$folder/time" >/dev/null)
  read -r elapsed user system faults < <(tail -1 "$folder/time")
  printf 'Run1000Captures %s s\nRun1000CapturesProcessor %s s\nRun1000CapturesFaults %s faults\n' \
    "$elapsed" "$(awk -v u="$user" -v s="$system" 'BEGIN { print u + s }')" "$faults" >"$1"
  rm -rf "$folder"
}

out=$(mktemp -d)
trap 'rm -rf "$out"' EXIT
read -r -a order <<<"$parts"
for ((round = 0; round < rounds; ++round)); do
  # Each round starts one part later, so that no part always follows the same one.
  for ((i = 0; i < ${#order[@]}; ++i)); do
    part=${order[(round + i) % ${#order[@]}]}
    echo "bench: round $((round + 1)) of $rounds: $part" >&2
    case $part in
      x87 | soft)
        folder=release
        [[ $part == soft ]] && folder=soft
        taskset -c "$native_core" "$root/build/$folder/bench/rotdemo_bench" \
          --benchmark_filter="$filter" --benchmark_format=json >"$out/$part-$round.json" \
          2>/dev/null
        [[ $part == x87 ]] && captures "$out/captures-$round.txt"
        ;;
      web)
        (cd "$root/tests/web" && taskset -c "$cores" node bench_page.mjs \
          "$root/build/web-cmake/host/web" "$root/build/web") >"$out/web-$round.txt"
        ;;
    esac
  done
done

python3 - "$out" "$rounds" "$cores" "$*" "$parts" <<'EOF'
import glob, json, os, platform, re, statistics, sys, time

out, rounds, cores, args, parts = sys.argv[1], int(sys.argv[2]), sys.argv[3], sys.argv[4], sys.argv[5]
figures = {}  # (part, name, unit) -> values

def keep(part, name, unit, value):
    figures.setdefault((part, name, unit), []).append(value)

def in_order(paths):  # the parts in the order asked, each part's rounds in order
    def key(path):
        part, round_ = os.path.splitext(os.path.basename(path))[0].split('-')
        return parts.split().index(part), int(round_)
    return sorted(paths, key=key)

for path in in_order(glob.glob(os.path.join(out, '*.json'))):
    part = os.path.basename(path).split('-')[0]
    for bench in json.load(open(path))['benchmarks']:
        name = bench['name'].split('/')[0].removeprefix('BM_')
        scale = {'ns': 1e-3, 'us': 1, 'ms': 1e3}[bench['time_unit']]
        if 'ratio' in bench:
            keep(part, name, 'µs', bench['us'])
            keep(part, name + ': floor', 'µs', bench['floor_us'])
            keep(part, name + ': ratio', '', bench['ratio'])
        else:
            keep(part, name, 'µs', bench['cpu_time'] * scale)
for path in in_order(glob.glob(os.path.join(out, 'web-*.txt'))):
    for line in open(path):
        match = re.match(r'(\w+)\s+([\d.]+) (us|frames/s)', line)
        if match:
            unit = 'µs' if match[3] == 'us' else 'frames/s'
            keep('web', match[1], unit, float(match[2]))
for path in sorted(glob.glob(os.path.join(out, 'captures-*.txt'))):
    for line in open(path):
        name, value, unit = line.split()
        keep('x87', name, unit if unit != 'faults' else '', float(value))

def quartiles(values):
    if len(values) < 2:
        return values[0], values[0], values[0]
    q1, median, q3 = statistics.quantiles(values, n=4, method='inclusive')
    return q1, median, q3

def shown(value, unit):
    digits = 0 if value >= 1000 else 1 if value >= 10 else 2 if value >= 1 else 3
    return f'{value:,.{digits}f}' + (f' {unit}' if unit else '')

host = platform.node()
try:
    cpu = next(line.split(':', 1)[1].strip() for line in open('/proc/cpuinfo')
               if line.startswith('model name'))
except (OSError, StopIteration):
    cpu = platform.processor()
print(f'Measured {time.strftime("%Y-%m-%d %H:%M UTC", time.gmtime())} on {host} ({cpu}, '
      f'{os.cpu_count()} logical cores, load average {os.getloadavg()[0]:.1f} at the end), '
      f'`tools/bench.sh{" " + args if args else ""}` (cores {cores}): the median of {rounds} '
      'alternating rounds and the interquartile range (first to third quartile).')
print()
print('| build | figure | median | interquartile range |')
print('|---|---|---|---|')
for (part, name, unit), values in figures.items():
    q1, median, q3 = quartiles(values)
    print(f'| {part} | {name} | {shown(median, unit)} | {shown(q1, "")} – {shown(q3, "")} |')
EOF
