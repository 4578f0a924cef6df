#!/usr/bin/env bash
# Frames per second of each phase, counted from a run's captures: a run with ROTDEMO_RECORD
# and three keys ending the phases, then, per phase, how many captures differ from the one
# before (a new frame was presented in that retrace) over the phase's length at 70.086 Hz.
# Usage: tools/phase-rates.sh K1 K2 K3 [rotdemo binary]; the ROTDEMO_* variables of the caller
# (ROTDEMO_CPU, ROTDEMO_TIMING, ROTDEMO_DISPLAY...) pass through.
set -euo pipefail
cd "$(dirname "$0")/.."
keys=("$1" "$2" "$3")
binary=$(realpath "${4:-build/release/host/rotdemo}")
frames=$(mktemp -d)
trap 'rm -rf "$frames"' EXIT
(cd assets && ROTDEMO_KEYS="${keys[0]},${keys[1]},${keys[2]}" ROTDEMO_RECORD="$frames" "$binary")
start=0
for phase in 1 2 3; do
  end=${keys[phase - 1]}
  changes=0
  previous=""
  for ((retrace = start + 1; retrace <= end; ++retrace)); do
    capture=$(printf '%s/%06d.png' "$frames" "$retrace")
    [[ -f "$capture" ]] || continue
    sum=$(md5sum <"$capture")
    [[ -n "$previous" && "$sum" != "$previous" ]] && changes=$((changes + 1))
    previous=$sum
  done
  awk -v p="$phase" -v c="$changes" -v r="$((end - start))" \
    'BEGIN { printf "phase %d: %d frames in %d retraces, %.2f frames per second\n", p, c, r, c * 70.086 / r }'
  start=$end
done
