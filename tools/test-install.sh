#!/usr/bin/env bash
# Checks rotdemo as it is installed: `cmake --install` into a scratch prefix (the tree, the
# desktop entry, the manual page, the installed program's runs), then the Debian packages that
# CPack makes, the program's and its two display modules' (their control fields and contents
# with dpkg-deb; as root, installed on this machine with apt-get, run, and removed again,
# leaving nothing behind).
#
#   tools/test-install.sh [BUILD_FOLDER]     (default build/release, configured if missing)
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build/release}
scratch=$(realpath "$(mktemp -d /tmp/rotdemo-install-test.XXXXXX)")
package_installed=no

cleanup() {
  if [[ $package_installed == yes ]]; then
    dpkg --purge rotdemo-window rotdemo-terminal rotdemo >/dev/null 2>&1 || true
  fi
  rm -rf "$scratch"
}
trap cleanup EXIT

fail() {
  echo "test-install: FAILED: $*" >&2
  exit 1
}

# The installed files, below the prefix, that both the scratch install and the packages hold
# (each display module in a package of its own).
window_files() {
  printf '%s\n' lib/rotdemo/rotdemo-window.so share/doc/rotdemo-window/copyright
}
terminal_files() {
  printf '%s\n' lib/rotdemo/rotdemo-terminal.so share/doc/rotdemo-terminal/copyright
}
program_files() {
  printf '%s\n' \
    games/rotdemo \
    share/applications/rotdemo.desktop \
    share/doc/rotdemo/README.md.gz \
    share/doc/rotdemo/changelog.gz \
    share/doc/rotdemo/copyright \
    share/doc/rotdemo/faithfulness.md.gz \
    share/games/rotdemo/Quenabel.pcx \
    share/icons/hicolor/128x128/apps/rotdemo.png \
    share/icons/hicolor/256x256/apps/rotdemo.png \
    share/icons/hicolor/32x32/apps/rotdemo.png \
    share/icons/hicolor/48x48/apps/rotdemo.png \
    share/icons/hicolor/64x64/apps/rotdemo.png \
    share/man/man6/rotdemo.6.gz \
    share/metainfo/example.c_seed_56ed300b.rotdemo.metainfo.xml
}
expected_files() { { program_files; window_files; terminal_files; } | sort; }

# Runs PROGRAM headless in FOLDER with only the given settings; its exit code goes in $status,
# its standard error in $scratch/stderr.
run_in() {
  local folder=$1 program=$2
  shift 2
  status=0
  (cd "$folder" && env -i PATH=/usr/bin:/bin ROTDEMO_DISPLAY=headless "$@" "$program") \
    >"$scratch/stdout" 2>"$scratch/stderr" || status=$?
}

# The installed program in PREFIX: the three phases from its data folder; the missing-picture
# report and the hint from an empty folder; no hint after another report.
check_runs() {
  local prefix=$1
  local program=$prefix/games/rotdemo data=$prefix/share/games/rotdemo
  run_in "$data" "$program" ROTDEMO_KEYS=30,60,90
  [[ $status -eq 0 ]] || fail "$program in $data: exit code $status, not 0: $(cat "$scratch/stderr")"
  [[ $("$program" --version) == "rotdemo $version" ]] || fail "$program --version: not $version"
  "$program" --help | grep -q "is in $data" || fail "$program --help does not say where $data is"

  mkdir -p "$scratch/empty" "$scratch/broken"
  run_in "$scratch/empty" "$program"
  [[ $status -eq 2 ]] || fail "$program without the picture: exit code $status, not 2"
  grep -q "Fichier introuvable" "$scratch/stderr" || fail "no missing-picture report"
  local hint="rotdemo: Quenabel.pcx is installed in $data; run rotdemo there: cd $data && $program"
  [[ $(tail -n 1 "$scratch/stderr") == "$hint" ]] ||
    fail "the last line on standard error is not the hint: $(tail -n 1 "$scratch/stderr")"

  # The window comes from its module, installed beside the program (no display here: 69).
  run_in "$data" "$program" ROTDEMO_DISPLAY=window
  [[ $status -eq 69 ]] || fail "$program with a window and no display: exit code $status, not 69"
  if grep -q "module cannot be loaded" "$scratch/stderr"; then fail "$(cat "$scratch/stderr")"; fi
  # So does the terminal display (no terminal here: 69, and it says so).
  run_in "$data" "$program" ROTDEMO_DISPLAY=terminal TERM=xterm
  [[ $status -eq 69 ]] || fail "$program in a terminal and without one: exit code $status, not 69"
  grep -q "must be a terminal" "$scratch/stderr" || fail "$(cat "$scratch/stderr")"

  head -c 300 /dev/zero >"$scratch/broken/Quenabel.pcx"
  run_in "$scratch/broken" "$program"
  [[ $status -eq 1 ]] || fail "$program with a broken picture: exit code $status, not 1"
  if grep -q "is installed in" "$scratch/stderr"; then fail "a hint after another report"; fi
}

# Markdown with its links' targets and image marks left out: the text a person reads.
links_as_text() { sed -E 's/!?\[([^]]*)\]\([^)]*\)/\1/g'; }

# The documentation beside the program: the README (its links led to the installed files) and
# the faithfulness page as in the sources, the copyright file in Debian's machine-readable format
# with the licence and the font's notice, the AppStream metainfo as appstreamcli validates it,
# with the release of the change log.
check_documentation() {
  local prefix=$1
  local doc=$prefix/share/doc/rotdemo
  # The README's text, its links leading to the installed files (a link to a file not installed
  # kept as its text): every relative link must lead to a file of the documentation folder.
  cmp -s <(zcat "$doc/README.md.gz" | links_as_text) <(links_as_text <README.md) ||
    fail "$doc/README.md.gz is not README.md's text"
  local link
  while IFS= read -r link; do
    [[ -f "$doc/$link" ]] || fail "the installed README's link $link leads to no file"
  done < <(zcat "$doc/README.md.gz" | grep -oE '\]\([^)#]+' | cut -c3- | grep -vE '^(https?|mailto):')
  cmp -s <(zcat "$doc/faithfulness.md.gz") docs/faithfulness.md ||
    fail "$doc/faithfulness.md.gz is not docs/faithfulness.md"
  head -n 1 "$doc/copyright" |
    grep -qx "Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/" ||
    fail "$doc/copyright is not in the machine-readable format"
  grep -qx "License: MIT" "$doc/copyright" || fail "$doc/copyright does not give the MIT licence"
  grep -q "Dale Schumacher" "$doc/copyright" || fail "$doc/copyright lacks the font's notice"
  local metainfo=$prefix/share/metainfo/example.c_seed_56ed300b.rotdemo.metainfo.xml
  appstreamcli validate --no-net "$metainfo" >"$scratch/appstream.log" 2>&1 ||
    fail "appstreamcli validate: $(cat "$scratch/appstream.log")"
  local release
  release=$(dpkg-parsechangelog -l packaging/changelog -S Version)
  release+=" $(date -u -d "$(dpkg-parsechangelog -l packaging/changelog -S Date)" +%F)"
  grep -q "<release version=\"${release% *}\" date=\"${release#* }\"/>" "$metainfo" ||
    fail "$metainfo does not give the change log's release ($release)"
}

check_desktop_entry_and_manual() {
  local entry=$1 page=$2 program=$3 data=$4
  desktop-file-validate "$entry" || fail "desktop-file-validate refuses $entry"
  grep -qx "Exec=$program" "$entry" || fail "$entry does not start $program"
  grep -qx "Path=$data" "$entry" || fail "$entry does not start in $data"
  MANWIDTH=80 man --warnings -l "$page" >"$scratch/manual.txt" 2>"$scratch/manual.warnings"
  [[ ! -s $scratch/manual.warnings ]] || fail "man --warnings: $(cat "$scratch/manual.warnings")"
  grep -q "ROTDEMO_DISPLAY" "$scratch/manual.txt" || fail "the manual page lacks its settings"
  grep -q -- "--version" "$scratch/manual.txt" || fail "the manual page lacks its options"
  # Self-contained: the README is named only as the installed file, never for a section of it.
  if grep -i "readme" "$scratch/manual.txt" | grep -qv "README.md.gz"; then
    fail "the manual page points into the README"
  fi
}

if [[ ! -f $build/CMakeCache.txt ]]; then
  cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=Release -DROTDEMO_MANUAL=ON >/dev/null
fi
cmake --build "$build" -j"$(nproc)" --target rotdemo rotdemo_docs >/dev/null
version=$(sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' "$build/CMakeCache.txt")

echo "== cmake --install into a scratch prefix"
prefix=$scratch/prefix
cmake --install "$build" --prefix "$prefix" >/dev/null
diff <(expected_files) <(cd "$prefix" && find . -type f -o -type l | sed 's|^\./||' | sort) ||
  fail "the installed tree differs from the expected one (above)"
check_desktop_entry_and_manual "$prefix/share/applications/rotdemo.desktop" \
  "$prefix/share/man/man6/rotdemo.6.gz" "$prefix/games/rotdemo" "$prefix/share/games/rotdemo"
check_documentation "$prefix"
check_runs "$prefix"
echo "installed tree, documentation, desktop entry, manual page and runs: ok"

echo "== the Debian packages"
rm -f "$build"/rotdemo_*.deb "$build"/rotdemo-window_*.deb "$build"/rotdemo-terminal_*.deb
(cd "$build" && cpack -G DEB) >"$scratch/cpack.log" 2>&1 || fail "cpack: $(tail -5 "$scratch/cpack.log")"
debs=("$build"/rotdemo_*.deb)
[[ ${#debs[@]} -eq 1 && -f ${debs[0]} ]] || fail "cpack made no single rotdemo_*.deb"
deb=$(realpath "${debs[0]}")
window_debs=("$build"/rotdemo-window_*.deb)
[[ ${#window_debs[@]} -eq 1 && -f ${window_debs[0]} ]] || fail "cpack made no rotdemo-window_*.deb"
window_deb=$(realpath "${window_debs[0]}")
terminal_debs=("$build"/rotdemo-terminal_*.deb)
[[ ${#terminal_debs[@]} -eq 1 && -f ${terminal_debs[0]} ]] ||
  fail "cpack made no rotdemo-terminal_*.deb"
terminal_deb=$(realpath "${terminal_debs[0]}")
field() { dpkg-deb --field "$deb" "$1"; }
window_field() { dpkg-deb --field "$window_deb" "$1"; }
terminal_field() { dpkg-deb --field "$terminal_deb" "$1"; }
[[ $(field Package) == rotdemo ]] || fail "Package: $(field Package)"
[[ $(field Version) == "$version" ]] || fail "Version: $(field Version), not $version"
[[ $(dpkg-parsechangelog -l packaging/changelog -S Version) == "$version" ]] ||
  fail "packaging/changelog's last entry is not version $version"
[[ $(field Section) == games ]] || fail "Section: $(field Section)"
[[ $(field Maintainer) == *@* ]] || fail "Maintainer: $(field Maintainer)"
for library in libc6 libpng16-16 libstdc++6; do
  [[ $(field Depends) == *"$library "* ]] || fail "Depends lacks $library: $(field Depends)"
done
# A headless server installs the program alone: no display library comes with it.
for library in libsdl2 libx11 libchafa libglib; do
  [[ $(field Depends) != *"$library"* ]] || fail "rotdemo depends on $library: $(field Depends)"
done
[[ $(field Recommends) == "rotdemo-window, rotdemo-terminal" ]] ||
  fail "Recommends: $(field Recommends)"
[[ $(window_field Package) == rotdemo-window ]] || fail "Package: $(window_field Package)"
for library in "rotdemo (= $version)" libsdl2-2.0-0 libx11-6; do
  [[ $(window_field Depends) == *"$library"* ]] ||
    fail "rotdemo-window's Depends lacks $library: $(window_field Depends)"
done
[[ $(terminal_field Package) == rotdemo-terminal ]] || fail "Package: $(terminal_field Package)"
for library in "rotdemo (= $version)" libchafa0; do
  [[ $(terminal_field Depends) == *"$library"* ]] ||
    fail "rotdemo-terminal's Depends lacks $library: $(terminal_field Depends)"
done
for library in libsdl2 libx11; do
  [[ $(terminal_field Depends) != *"$library"* ]] ||
    fail "rotdemo-terminal depends on $library: $(terminal_field Depends)"
done
[[ $(field Description | wc -l) -gt 3 ]] || fail "Description: no long description"
[[ $(window_field Description | wc -l) -gt 2 ]] || fail "rotdemo-window: no long description"
[[ $(terminal_field Description | wc -l) -gt 2 ]] || fail "rotdemo-terminal: no long description"
contents() { dpkg-deb --contents "$1" | awk '$1 !~ /^d/ { print $6 }' | sed 's|^\./||' | sort; }
diff <(program_files | sed 's|^|usr/|') <(contents "$deb") ||
  fail "the package's files differ from the expected ones (above)"
diff <(window_files | sed 's|^|usr/|' | sort) <(contents "$window_deb") ||
  fail "rotdemo-window's files differ from the expected ones (above)"
diff <(terminal_files | sed 's|^|usr/|' | sort) <(contents "$terminal_deb") ||
  fail "rotdemo-terminal's files differ from the expected ones (above)"
dpkg-deb --extract "$deb" "$scratch/package"
check_documentation "$scratch/package/usr"
echo "control fields and contents of $(basename "$deb"), $(basename "$window_deb") and" \
  "$(basename "$terminal_deb"): ok"

if [[ $(id -u) -ne 0 ]]; then
  echo "skipped: installing, running and removing the package needs root"
  exit 0
fi
echo "== the package installed on this machine, run and removed"
# One package install at a time on this machine: another checkout's test run waits here.
exec 9>/tmp/rotdemo-package-test.lock
flock 9
package_installed=yes
DEBIAN_FRONTEND=noninteractive apt-get -o DPkg::Lock::Timeout=900 install -y -qq \
  --no-install-recommends "$deb" >"$scratch/apt.log" 2>&1 ||
  fail "apt-get install: $(tail -5 "$scratch/apt.log")"
# The program alone runs headless and loads no display library.
run_in /usr/share/games/rotdemo /usr/games/rotdemo ROTDEMO_KEYS=30,60,90 LD_DEBUG=libs
[[ $status -eq 0 ]] || fail "rotdemo alone: exit code $status: $(tail -3 "$scratch/stderr")"
if grep -q "libSDL2\|libX11\|libchafa\|libglib" "$scratch/stderr"; then
  fail "a headless run loads a display library"
fi
# Without a display's module, its run is refused in one line naming the package to install.
for display in window terminal; do
  run_in /usr/share/games/rotdemo /usr/games/rotdemo ROTDEMO_DISPLAY=$display
  if [[ $status -ne 69 || $(wc -l <"$scratch/stderr") -ne 1 ]] ||
    ! grep -q "$display module cannot be loaded.*install the package rotdemo-$display" \
      "$scratch/stderr"; then
    fail "rotdemo without its $display module: exit code $status: $(cat "$scratch/stderr")"
  fi
done
DEBIAN_FRONTEND=noninteractive apt-get -o DPkg::Lock::Timeout=900 install -y -qq \
  "$window_deb" "$terminal_deb" >"$scratch/apt.log" 2>&1 ||
  fail "apt-get install: $(tail -5 "$scratch/apt.log")"
check_desktop_entry_and_manual /usr/share/applications/rotdemo.desktop \
  /usr/share/man/man6/rotdemo.6.gz /usr/games/rotdemo /usr/share/games/rotdemo
[[ $(man -w 6 rotdemo) == /usr/share/man/man6/rotdemo.6.gz ]] || fail "man does not find rotdemo(6)"
check_runs /usr
dpkg --purge rotdemo-window rotdemo-terminal rotdemo >/dev/null ||
  fail "dpkg --purge rotdemo-window rotdemo-terminal rotdemo"
package_installed=no
left=$(dpkg-query -W -f='${db:Status-Status}' rotdemo 2>/dev/null || true)
[[ -z $left || $left == not-installed ]] || fail "dpkg still has rotdemo: $left"
while read -r file; do
  [[ ! -e /usr/$file ]] || fail "/usr/$file is left after the removal"
done < <(expected_files)
for folder in /usr/share/games/rotdemo /usr/share/doc/rotdemo /usr/share/doc/rotdemo-window \
  /usr/share/doc/rotdemo-terminal /usr/lib/rotdemo; do
  [[ ! -e $folder ]] || fail "$folder is left after the removal"
done
echo "installed, run from its data folder and from an empty one, removed cleanly: ok"
