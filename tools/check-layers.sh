#!/usr/bin/env bash
# The program's units see the PC only through the platform's program-facing headers, and
# nothing outside host/ (and its tests) sees SDL. Prints the offending lines and fails.
set -euo pipefail
cd "$(dirname "$0")/.."
units=(demo graphics image vesa2 console)
allowed='"(demo|graphics|image|vesa2|console)/|<[a-z_]+>|"platform/(pc|pc_map|dos|dos_files|keyboard|data_area|text|far_pointer|registers)\.h"'
bad=$(grep -rn '#include' "${units[@]}" | grep -v -E "$allowed" || true)
# The emulated PC (platform/pc/) sees itself and the platform's vocabulary, never the calls.
hardware_allowed='"platform/pc/|<[a-z_/]+\.?h?>|"platform/(pc_map|text|far_pointer|registers)\.h"'
bad+=$(grep -rn '#include' platform/pc | grep -v -E "$hardware_allowed" || true)
sdl=$(grep -rln -E '#include *[<"]SDL' demo graphics image vesa2 console platform || true)
if [[ -n "$bad$sdl" ]]; then
  echo "Layering broken: units may include only the platform's program-facing headers," >&2
  echo "and only host/ may include SDL:" >&2
  printf '%s\n' "$bad" "$sdl" >&2
  exit 1
fi
