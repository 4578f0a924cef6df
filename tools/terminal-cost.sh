#!/usr/bin/env bash
# What ROTDEMO_DISPLAY=terminal costs in phase 1: the program run in a tmux terminal of the size
# given, pinned to one core, for the seconds given after its first 5; its processor time over
# its whole run (from /usr/bin/time, user + system, over the time it ran) and the bytes it sent
# to the terminal in those seconds, a frame (one update of the screen) at a time. The same run
# headless in real timing for comparison. The ROTDEMO_* variables of the caller (ROTDEMO_CPU...)
# pass through.
# Usage: tools/terminal-cost.sh [SECONDS [COLUMNS ROWS [CORE [REPEATS]]]]
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=${1:-20}
columns=${2:-200}
rows=${3:-60}
core=${4:-2}
repeats=${5:-3}
binary=$(realpath build/release/host/rotdemo)
command -v tmux >/dev/null || { echo "terminal-cost.sh needs tmux" >&2; exit 69; }
scratch=$(mktemp -d)
server=rotdemo-cost-$$
socket="${TMUX_TMPDIR:-/tmp}/tmux-$(id -u)/$server"
trap 'tmux -L "$server" kill-server 2>/dev/null || true; rm -rf "$scratch" "$socket"' EXIT

# Processor time over elapsed time of a finished /usr/bin/time line ("user system elapsed").
percent() { awk '{ printf "%.2f", 100 * ($1 + $2) / $3 }' "$1"; }

echo "phase 1 in a ${columns} x ${rows} tmux terminal, core $core, ${seconds} s measured after 5 s"
for ((run = 1; run <= repeats; ++run)); do
  : >"$scratch/sent"
  tmux -L "$server" new-session -d -s cost -x "$columns" -y "$rows" \
    "cd assets && taskset -c $core /usr/bin/time -f '%U %S %e' -o $scratch/time \
       env ROTDEMO_DISPLAY=terminal $binary; sleep 60"
  tmux -L "$server" pipe-pane -t cost -o "cat >> $scratch/sent"
  sleep 5
  before=$(stat -c %s "$scratch/sent")
  cp "$scratch/sent" "$scratch/start"
  sleep "$seconds"
  cp "$scratch/sent" "$scratch/end"
  tmux -L "$server" send-keys -t cost C-c
  for _ in $(seq 50); do [[ -s "$scratch/time" ]] && grep -q '^[0-9]' "$scratch/time" && break; sleep 0.1; done
  tmux -L "$server" kill-server
  sent=$(($(stat -c %s "$scratch/end") - before))
  # Each update of the screen begins with the synchronized update mode's start.
  frames=$(tail -c "$sent" "$scratch/end" | grep -aoF $'\e[?2026h' | wc -l)
  echo "terminal run $run: $(percent <(tail -1 "$scratch/time"))% of a core; $sent bytes sent in" \
    "$frames updates, $((sent / (frames > 0 ? frames : 1))) bytes an update"
  rm -f "$scratch/time"
done
for ((run = 1; run <= repeats; ++run)); do
  # A key far ahead, so that the run does not stop for want of keys meanwhile. The subshell
  # becomes /usr/bin/time, whose child is the program.
  (cd assets && exec env ROTDEMO_DISPLAY=headless ROTDEMO_TIMING=real ROTDEMO_KEYS=1000000 \
    taskset -c "$core" /usr/bin/time -f '%U %S %e' -o "$scratch/time" "$binary" >/dev/null 2>&1) &
  timer=$!
  sleep $((seconds + 5))
  program=$(pgrep -P "$timer" || true)
  [[ -n "$program" ]] && kill -INT "$program"  # Ctrl+C's signal, as the terminal run's
  wait "$timer" || true
  echo "headless run $run: $(percent <(tail -1 "$scratch/time"))% of a core"
done
