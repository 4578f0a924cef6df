#!/usr/bin/env bash
# Each phase's steady frames per second, from a run's captures: a run with ROTDEMO_RECORD and
# three keys ending the phases, then, per phase, the retraces at which the screen shows a new
# frame (a capture that differs from the one before). The first change after a phase begins is
# not one of its frames (before phase 1, the picture's palette; before the others, the last
# frame of the phase before, which the key did not stop), and the first frame of phase 1 ends
# the start-up, not a frame's work; so the rate is counted from the phase's first full frame to
# its last: frames after the first over the retraces between them, at the VGA's 70.086 Hz.
# Usage: tools/phase-rates.sh K1 K2 K3 [rotdemo binary]; the ROTDEMO_* variables of the caller
# (ROTDEMO_CPU, ROTDEMO_TIMING, ROTDEMO_DISPLAY...) pass through.
set -euo pipefail
cd "$(dirname "$0")/.."
keys=("$1" "$2" "$3")
binary=$(realpath "${4:-build/release/host/rotdemo}")
frames=$(mktemp -d)
trap 'rm -rf "$frames"' EXIT
(cd assets && ROTDEMO_KEYS="${keys[0]},${keys[1]},${keys[2]}" ROTDEMO_RECORD="$frames/" "$binary")  # mktemp names have a dot
refresh_hz=$(awk 'BEGIN { printf "%.6f", 25175000 / (800 * 449) }')
start=0
for phase in 1 2 3; do
  end=${keys[phase - 1]}
  changes=()
  previous=""
  for ((retrace = start + 1; retrace <= end; ++retrace)); do
    capture=$(printf '%s/%06d.png' "$frames" "$retrace")
    [[ -f "$capture" ]] || continue
    sum=$(md5sum <"$capture")
    [[ -n "$previous" && "$sum" != "$previous" ]] && changes+=("$retrace")
    previous=$sum
  done
  # changes[0] is not the phase's; changes[1] is its first full frame's end in phase 1's case
  # too, for the start-up before it is not a frame's work.
  if ((${#changes[@]} < 3)); then
    echo "phase $phase: too few frames between retraces $((start + 1)) and $end for a rate" >&2
    exit 1
  fi
  first=${changes[1]}
  last=${changes[-1]}
  count=$((${#changes[@]} - 2))
  awk -v p="$phase" -v c="$count" -v f="$first" -v l="$last" -v hz="$refresh_hz" \
    'BEGIN { printf "phase %d: %d frames in %d retraces (%d to %d), %.2f frames per second\n", p, c, l - f, f, l, c * hz / (l - f) }'
  start=$end
done
