#!/usr/bin/env bash
# Draws the README's top picture, docs/images/three-phases.gif: the three phases on the default
# processor model (an i386DX-33 with an i387DX), about five seconds each, recorded by the
# program itself (ROTDEMO_RECORD naming a .gif file) in a headless run with virtual timing, so
# that the same command always gives the same file.
# Usage: tools/make-readme-gif.sh [rotdemo binary]   (default build/release/host/rotdemo)
set -euo pipefail
cd "$(dirname "$0")/.."
binary=$(realpath "${1:-build/release/host/rotdemo}")
output=$PWD/docs/images/three-phases.gif
# Five seconds a phase at 70.086 retraces a second: a key at each of these retraces.
keys=350,700,1050
(cd assets && env -i PATH="$PATH" ROTDEMO_DISPLAY=headless \
  ROTDEMO_KEYS=$keys ROTDEMO_RECORD="$output" "$binary")
echo "$output: $(stat -c %s "$output") bytes"
