#!/usr/bin/env bash
# The layers, as folder rules on every #include the preprocessor sees (so a comment, a string or
# an #if 0 block neither hides an include nor counts as one; an include by macro is refused):
#   units (demo graphics image vesa2 console)  the units' folders, the program-facing headers
#                                               in platform/, and standard headers that do no I/O
#   platform/*.h                                platform/ and system headers
#   platform/*.cpp                              also the emulated PC, platform/pc/
#   platform/pc/                                itself, the vocabulary (pc_map.h, far_pointer.h,
#                                               registers.h, text.h) and system headers
#   host/core/                                  anything but SDL, X11, libpng, giflib and the other
#                                               host/ folders
#   host/outputs/                               host/core/, libpng, giflib: no SDL, no X11
#   host/window/                                host/core/, SDL and X11
#   host/native/                                host/core/, host/outputs/: the displays are
#                                               modules it loads (no SDL, no libchafa)
#   host/terminal/                              host/core/ and libchafa: no SDL, no X11
#   host/web/                                   host/core/, host/outputs/; no SDL, no libpng
# None of the others may include SDL: only host/window/ (and its tests) does. Prints the offending
# includes and fails.
# With --self-check it only checks that it refuses what it must.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD

units='demo|graphics|image|vesa2|console'
facing='pc|pc_map|dos|dos_files|keyboard|data_area|text|far_pointer|registers|cycle_meter'
vocabulary='pc_map|far_pointer|registers|text|cycle_meter|cpu_costs'
quiet_std='algorithm|array|bit|cassert|cfloat|climits|cmath|compare|concepts|cstddef|cstdint'
quiet_std+='|cstring|functional|initializer_list|iterator|limits|map|memory|numbers|numeric'
quiet_std+='|optional|set|span|stdexcept|string|string_view|tuple|type_traits|unordered_map'
quiet_std+='|utility|variant|vector'

# The rule for a file: a pattern that each of its included names must match.
rule_for() {
  case "$1" in
    demo/* | graphics/* | image/* | vesa2/* | console/*)
      echo "^(\"($units)/[a-z_0-9]+\\.h\"|\"platform/($facing)\\.h\"|<($quiet_std)>)\$" ;;
    platform/pc/*) echo "^(\"platform/pc/[a-z_0-9]+\\.h\"|\"platform/($vocabulary)\\.h\"|<[a-z_/0-9]+(\\.h)?>)\$" ;;
    platform/*.cpp) echo "^(\"platform/(pc/)?[a-z_0-9]+\\.h\"|<[a-z_/0-9]+(\\.h)?>)\$" ;;
    platform/*) echo "^(\"platform/[a-z_0-9]+\\.h\"|<[a-z_/0-9]+(\\.h)?>)\$" ;;
    # A rule beginning with ! is what the file may not include.
    host/core/*) echo '!^(<SDL|<X11/|<png|<gif_lib|<chafa|"host/(native|outputs|web|window|terminal)/)' ;;
    host/outputs/*) echo '!^(<SDL|<X11/|<chafa|"host/(native|web|window|terminal)/)' ;;
    host/window/*) echo '!^(<chafa|"host/(native|outputs|web|terminal)/)' ;;
    host/native/*) echo '!^(<SDL|<X11/|<chafa|"host/(web|window|terminal)/)' ;;
    host/terminal/*) echo '!^(<SDL|<X11/|<png|<gif_lib|"host/(native|outputs|web|window)/)' ;;
    host/web/*) echo '!^(<SDL|<X11/|<png|<chafa|"host/(native|window|terminal)/)' ;;
    *) echo "unknown layer for $1" >&2; return 1 ;;
  esac
}

# The #include lines of one file itself (not of the headers it includes), as the preprocessor
# keeps them: comments and skipped blocks gone.
own_includes() {
  local file=$1
  set -o pipefail
  ${CXX:-c++} -std=c++20 -I"$root" -idirafter "$stubs" -E -dI -x c++ "$file" 2>/dev/null |
    awk -v root="$file" '
      /^# [0-9]+ "/ { name = $3; gsub(/"/, "", name); inside = (name == root); next }
      inside && /^#include/ { sub(/^#include[ \t]*/, ""); print }'
}

# Prints "file: #include X" for each include of file that its layer forbids (layer taken from
# the name given, the file read from path).
check_file() {
  local name=$1 path=${2:-$1} rule included
  rule=$(rule_for "$name")
  included=$(own_includes "$path") ||
    { echo "$name: does not preprocess (c++ -std=c++20 -I. -E $name)"; return; }
  while IFS= read -r include; do
    [[ -z "$include" ]] && continue
    if [[ "$rule" == !* ]]; then
      if [[ "$include" =~ ${rule#!} ]]; then echo "$name: #include $include"; fi
    else
      [[ "$include" =~ $rule && "$include" != \<SDL* ]] || echo "$name: #include $include"
    fi
  done <<<"$included"
}
# The front ends' libraries need not be installed for their includes to be read: where one is
# missing, an empty stand-in of its header is found last.
stubs=$(mktemp -d)
trap 'rm -rf "$stubs"' EXIT
mkdir -p "$stubs/X11"
touch "$stubs"/{SDL.h,SDL_syswm.h,png.h,emscripten.h,gif_lib.h,chafa.h,X11/Xlib.h,stb_image.h}
export -f rule_for own_includes check_file
export root units facing vocabulary quiet_std stubs

# The check must refuse a unit that includes the emulated PC, whatever follows on the line, and
# must not take a commented-out include for one.
self_check() {
  local scratch failed=0
  scratch=$(mktemp -d)
  trap 'rm -rf "$scratch"' RETURN
  printf '#include "platform/pc/machine.h"\n' >"$scratch/bare.cpp"
  printf '#include "platform/pc/machine.h" // "demo/demo.h"\n' >"$scratch/commented.cpp"
  printf '#include "platform/pc/machine.h" /* <cstdint> */\n' >"$scratch/block.cpp"
  printf '#include <cstdio>\n' >"$scratch/io.cpp"
  printf '#define HW "platform/pc/machine.h"\n#include HW\n' >"$scratch/macro.cpp"
  printf '// #include "platform/pc/machine.h"\n#if 0\n#include <cstdio>\n#endif\n' >"$scratch/quiet.cpp"
  printf 'const char* s = "#include <cstdio>";\n#include "platform/pc.h"\n' >>"$scratch/quiet.cpp"
  for refused in bare commented block io macro; do
    if [[ -z "$(check_file "demo/$refused.cpp" "$scratch/$refused.cpp" 2>/dev/null)" ]]; then
      echo "layer check self-check: $refused.cpp was let through" >&2
      failed=1
    fi
  done
  if [[ -n "$(check_file demo/quiet.cpp "$scratch/quiet.cpp" 2>&1)" ]]; then
    echo "layer check self-check: quiet.cpp was refused" >&2
    failed=1
  fi
  return "$failed"
}

self_check
[[ "${1:-}" == "--self-check" ]] && exit 0

# shellcheck disable=SC2016  # $1 is the child shell's
bad=$(find demo graphics image vesa2 console platform host -name '*.h' -o -name '*.cpp' | sort |
  xargs -P "$(nproc)" -I{} bash -c 'check_file "$1"' _ {})
if [[ -n "$bad" ]]; then
  echo "Layering broken (see tools/check-layers.sh for the rules):" >&2
  printf '%s\n' "$bad" >&2
  exit 1
fi
