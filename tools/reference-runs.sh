#!/usr/bin/env bash
# A set of headless runs of rotdemo whose every output is kept, so that a change meant to leave
# the program's behaviour alone can be checked byte for byte: make the set with the program
# before the change, again after it, and compare the two folders with `diff -r`.
#
#   tools/reference-runs.sh OUTDIR [BINARY]     (BINARY: build/release/host/rotdemo by default)
#
# Each run gets its own folder OUTDIR/NAME, which is its current directory (with a copy of the
# picture, removed afterwards) and holds its standard output (stdout), standard error (stderr),
# exit code (rc), and its captures, recording and dump, all named relative to that folder so
# that the messages do not depend on OUTDIR. The program runs as a copy outside any source
# checkout or installation, so that no line names where it was built. Runs see only their own
# settings (env -i), each
# pinned to one core (taskset; ROTDEMO_REFERENCE_CORES lists the cores, "0-3" by default), a few
# at a time. OUTDIR must not exist or be empty.
set -euo pipefail
cd "$(dirname "$0")/.."
source_dir=$PWD

if [[ $# -lt 1 || $# -gt 2 ]]; then
  echo "usage: $0 OUTDIR [BINARY]" >&2
  exit 2
fi
out=$1
built=$(realpath "${2:-build/release/host/rotdemo}")
[[ -x "$built" ]] || { echo "$0: no program at $built (build it first)" >&2; exit 2; }
if [[ -e "$out" && -n "$(ls -A "$out")" ]]; then
  echo "$0: $out is not empty" >&2
  exit 2
fi
mkdir -p "$out"
out=$(realpath "$out")
copy=$(mktemp -d)
trap 'rm -rf "$copy"' EXIT
binary="$copy/rotdemo"
cp "$built" "$binary"
picture="$source_dir/assets/Quenabel.pcx"
cores=${ROTDEMO_REFERENCE_CORES:-0-3}

# NAME|PICTURE (yes or no)|SETUP (a shell command run in the folder first, or -)|SETTINGS...
# The settings are words of env(1): NAME=VALUE, without spaces; ROTDEMO_DISPLAY=headless comes
# before them.
runs=(
  "three-phases-captures|yes|-|ROTDEMO_KEYS=30,60,90 ROTDEMO_RECORD=frames ROTDEMO_DUMP=dump.json"
  "three-phases-gif|yes|-|ROTDEMO_KEYS=30,60,90 ROTDEMO_RECORD=run.gif ROTDEMO_DUMP=dump.json"
  "three-phases-486|yes|-|ROTDEMO_KEYS=30,60,90 ROTDEMO_CPU=486dx2-66 ROTDEMO_RECORD=run.gif ROTDEMO_DUMP=dump.json"
  "three-phases-pentium|yes|-|ROTDEMO_KEYS=30,60,90 ROTDEMO_CPU=pentium-90 ROTDEMO_DUMP=dump.json"
  "three-phases-host|yes|-|ROTDEMO_KEYS=30,60,90 ROTDEMO_CPU=host ROTDEMO_RECORD=run.gif ROTDEMO_DUMP=dump.json"
  "no-picture|no|-|ROTDEMO_KEYS=30 ROTDEMO_RECORD=frames ROTDEMO_DUMP=dump.json"
  "short-memory|yes|-|ROTDEMO_FREE_MEMORY=1000 ROTDEMO_DUMP=dump.json"
  "no-vbe|yes|-|ROTDEMO_VBE=none ROTDEMO_KEYS=30,60,90 ROTDEMO_RECORD=run.gif ROTDEMO_DUMP=dump.json"
  "start-13h|yes|-|ROTDEMO_START_MODE=13h ROTDEMO_KEYS=30,60,90 ROTDEMO_RECORD=run.gif ROTDEMO_DUMP=dump.json"
  "bad-cpu|yes|-|ROTDEMO_CPU=z80 ROTDEMO_DUMP=dump.json"
  "bad-timing|yes|-|ROTDEMO_TIMING=fast"
  "bad-keys|yes|-|ROTDEMO_KEYS=30,x:Nokey"
  "bad-memory|yes|-|ROTDEMO_FREE_MEMORY=-1"
  "bad-vbe|yes|-|ROTDEMO_VBE=3.5"
  "bad-display|yes|-|ROTDEMO_DISPLAY=tv"
  "long-bad-value|yes|-|ROTDEMO_KEYS=1,2,3,4,5,6,7,8,9,10,11,12,13,14,15,16,17,18,19,20,21,22,23,24,25,26,27,28,29,30,Nokey"
  "unknown-variable|yes|-|ROTDEMO_COLOURS=16 ROTDEMO_SLOWDOWN=2 ROTDEMO_KEYS=30,60,90 ROTDEMO_DUMP=dump.json"
  "lost-keys|yes|-|ROTDEMO_KEYS=5,5,5,5,5,5,5,5,5,5,5,5,5,5,5,5,5,5,5:a,5:b,40,80 ROTDEMO_DUMP=dump.json"
  "idle-no-keys|yes|-|ROTDEMO_RECORD=run.gif ROTDEMO_DUMP=dump.json"
  "idle-after-keys|yes|-|ROTDEMO_KEYS=30,60 ROTDEMO_DUMP=dump.json"
  "dump-is-folder|yes|mkdir dump|ROTDEMO_KEYS=30,60,90 ROTDEMO_DUMP=dump"
  "folder-has-captures|yes|mkdir frames; : >frames/000001.png|ROTDEMO_RECORD=frames"
  "dump-is-picture|yes|-|ROTDEMO_DUMP=Quenabel.pcx"
  "record-is-a-file|yes|: >frames|ROTDEMO_RECORD=frames"
  "key-before-start|yes|-|ROTDEMO_KEYS=0:Esc,0:a,45:Enter,70:F1,100 ROTDEMO_DUMP=dump.json"
  "dump-to-stdout|yes|-|ROTDEMO_KEYS=30,60,90 ROTDEMO_DUMP=/dev/stdout"
)

# One run, in its folder: name|picture|setup|settings.
one_run() {
  local name picture_wanted setup settings dir
  IFS='|' read -r name picture_wanted setup settings <<<"$1"
  dir="$out/$name"
  mkdir -p "$dir"
  cd "$dir"
  [[ "$picture_wanted" == yes ]] && cp "$picture" Quenabel.pcx
  [[ "$setup" != - ]] && eval "$setup"
  local rc=0
  # shellcheck disable=SC2086  # the settings are words
  taskset -c "$2" env -i ROTDEMO_DISPLAY=headless $settings "$binary" \
    </dev/null >stdout 2>stderr || rc=$?
  echo "$rc" >rc
  rm -f Quenabel.pcx
}
export -f one_run
export out picture binary

# Each run on a core of the list, as many at a time as there are cores.
mapfile -t core_list < <(taskset -c "$cores" bash -c 'taskset -cp $$' | sed 's/.*: //' |
  tr ',' '\n' | awk -F- '{ if (NF == 2) for (c = $1; c <= $2; ++c) print c; else print $1 }')
jobs=()
for i in "${!runs[@]}"; do
  core=${core_list[$((i % ${#core_list[@]}))]}
  jobs+=("$core" "${runs[$i]}")
done
# shellcheck disable=SC2016  # $1 and $2 are the child shell's
printf '%s\0%s\0' "${jobs[@]}" |
  xargs -0 -n 2 -P "${#core_list[@]}" bash -c 'one_run "$2" "$1"' _
echo "reference runs of $built in $out: ${#runs[@]} runs"
