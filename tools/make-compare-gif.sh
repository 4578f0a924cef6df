#!/usr/bin/env bash
# Draws the three phases side by side as one GIF: three headless runs of the program on one
# processor model (ROTDEMO_CPU's names; default 386dx-33), or with phase=N one phase on each
# period model the program's help lists (as the page's compare=models), with virtual timing, each reaching its
# phase as a person would, by pressing a key a phase while the picture loads (keys at retraces 1
# and 2, as the page's compare view does), their screens captured at every retrace
# (ROTDEMO_RECORD naming a folder); then tools/compose-compare-gif.py lines the three screens up
# retrace by retrace, a label under each (model, method, and the rate the run's own frames give),
# for SECONDS seconds (default 5) from the latest of the phases' first frames, each frame's delay
# true to the retraces, and reads it back to check it. The same command always gives the same
# file.
# Usage: tools/make-compare-gif.sh OUT.gif [MODEL | phase=N [SECONDS [rotdemo binary]]]
#   (default binary build/release/host/rotdemo)
set -euo pipefail
if [[ $# -lt 1 || "$1" != *.gif ]]; then
  echo "usage: tools/make-compare-gif.sh OUT.gif [MODEL | phase=N [SECONDS [rotdemo binary]]]" >&2
  exit 64
fi
output=$(realpath -m "$1")
choice=${2:-386dx-33}
seconds=${3:-5}
cd "$(dirname "$0")/.."
binary=$(realpath "${4:-build/release/host/rotdemo}")
captures=$(mktemp -d)
trap 'rm -rf "$captures"' EXIT
keys=("" "1" "1,2") # none for phase 1
screens=() # model:phase, left to right
if [[ "$choice" =~ ^phase=([1-3])$ ]]; then
  one_phase=${BASH_REMATCH[1]}
  # The ROTDEMO_CPU values of the help, the host's own speed left out.
  listed=$("$binary" --help | sed -n '/^  ROTDEMO_CPU$/{n;s/ *(default.*//;s/^ *//;p;}')
  for model in ${listed//|/ }; do
    [[ "$model" == host ]] || screens+=("$model:$one_phase")
  done
else
  screens=("$choice:1" "$choice:2" "$choice:3")
fi
runs=()
for screen in "${screens[@]}"; do
  model=${screen%:*}
  phase=${screen#*:}
  folder=$captures/$model-$phase
  # Exit code 124: the run stops 1,000 retraces after its last key, well after the GIF's end.
  status=0
  (cd assets && env -i PATH="$PATH" ROTDEMO_DISPLAY=headless ROTDEMO_TIMING=virtual \
    ROTDEMO_CPU="$model" ROTDEMO_KEYS="${keys[phase - 1]}" ROTDEMO_RECORD="$folder" \
    "$binary" 2>"$folder.log") || status=$?
  if ((status != 124)); then
    cat "$folder.log" >&2
    echo "make-compare-gif: the run of phase $phase on $model ended with exit code $status" >&2
    exit 1
  fi
  runs+=("$model:$phase:$folder")
done
# Debian's python3, for which python3-pil is installed (another one earlier in PATH may lack it).
python=python3
[[ -x /usr/bin/python3 ]] && python=/usr/bin/python3
"$python" tools/compose-compare-gif.py "$output" "$seconds" "${runs[@]}"
echo "$output: $(stat -c %s "$output") bytes"
