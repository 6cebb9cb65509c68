#!/usr/bin/env bash
# The Debian package as a player gets it: made by CPack into a folder of its
# own, its control fields and files read with dpkg-deb, its dependencies held
# against the libraries the programs load, then unpacked into a throwaway root
# whose programs start from their menu entries' commands. Run by x11_env.sh
# (a display and a window manager).
#   deb_package.sh cpack CPackConfig.cmake VERSION
set -uo pipefail
CPACK=$1
CONFIG=$2
VERSION=$3

# shellcheck source=package_checks.sh
source "$(dirname "$0")/package_checks.sh" deb

if ! timeout 300 "$CPACK" --config "$CONFIG" -B "$WORK/out" >"$WORK/cpack.log" 2>&1; then
  cat "$WORK/cpack.log" >&2
  echo "FAIL: cpack did not make the package" >&2
  exit 1
fi
DEB=$WORK/out/tolvank_${VERSION}_amd64.deb
[[ -f "$DEB" ]] || {
  echo "FAIL: no $(basename "$DEB"); cpack made: $(ls "$WORK/out")" >&2
  exit 1
}
ok "cpack made $(basename "$DEB")"

# ---- control fields
field() { dpkg-deb -f "$DEB" "$1"; }
for pair in "Package=tolvank" "Version=$VERSION" "Architecture=amd64" "Section=games"; do
  expect "control: $pair" test "$(field "${pair%%=*}")" == "${pair#*=}"
done
DEPENDS=$(field Depends)
echo "Depends: $DEPENDS" >&2
# The package names alone, from "libc6 (>= 2.34), libx11-6 (>= 2:1.6.0), ...".
DEP_NAMES=$(tr ',' '\n' <<<"$DEPENDS" | sed -E 's/^ *//; s/[ (].*//' | sort -u)
dependency() { grep -qx -- "$1" <<<"$DEP_NAMES"; }

# ---- files
LISTING=$(dpkg-deb -c "$DEB")
# PERMISSIONS PATH: one entry of the listing.
has_entry() { awk -v m="$1" -v p="$2" '$1 == m && $2 == "root/root" && $6 == p { f = 1 } END { exit !f }' <<<"$LISTING"; }
for entry in "-rwxr-xr-x ./usr/bin/tolvank" "-rwxr-xr-x ./usr/bin/tolvank-pond" \
  "-rw-r--r-- ./usr/share/applications/tolvank.desktop" \
  "-rw-r--r-- ./usr/share/applications/tolvank-pond.desktop" \
  "-rw-r--r-- ./usr/share/icons/hicolor/128x128/apps/tolvank.png" \
  "-rw-r--r-- ./usr/share/man/man1/tolvank.1.gz" "lrwxrwxrwx ./usr/share/man/man1/tolvank-pond.1.gz"; do
  expect "file: $entry" has_entry $entry
done
OTHERS=$(awk '$1 !~ /^d/ { print $6 }' <<<"$LISTING" | grep -vxE '\./usr/bin/tolvank(-pond)?|\./usr/share/applications/tolvank(-pond)?\.desktop|\./usr/share/icons/hicolor/128x128/apps/tolvank\.png|\./usr/share/man/man1/tolvank(-pond)?\.1\.gz')
expect "no other files${OTHERS:+ (found: $OTHERS)}" test -z "$OTHERS"

# ---- unpacked into a throwaway root
ROOT=$WORK/root
dpkg-deb -x "$DEB" "$ROOT" || fail "dpkg-deb -x failed"
for program in tolvank tolvank-pond; do
  bin=$ROOT/usr/bin/$program
  expect "$program is stripped" bash -c "file -b '$bin' | grep -q ', stripped'"
  expect "$program has no run path into the build" bash -c "! readelf -d '$bin' | grep -qE 'RPATH|RUNPATH'"
  # Every shared library it loads comes from a package that the package depends on.
  for soname in $(readelf -d "$bin" | sed -nE 's/.*\(NEEDED\).*\[(.*)\]/\1/p'); do
    owners=$(dpkg -S "*/$soname" 2>/dev/null | awk -F': ' -v s="/$soname" \
      '$2 ~ /x86_64-linux-gnu/ && substr($2, length($2) - length(s) + 1) == s { print $1 }' |
      tr ',' '\n' | sed -E 's/^ *//; s/:.*//' | sort -u)
    found=0
    for owner in $owners; do dependency "$owner" && found=1; done
    if ((found)); then ok "$program loads $soname: Depends names ${owners//$'\n'/ or }"; else
      fail "$program loads $soname (package ${owners:-unknown}), which Depends does not name"
    fi
  done
done
expect "the man page opens with its title" bash -c "gzip -dc '$ROOT/usr/share/man/man1/tolvank.1.gz' | grep -q '^\.TH TOLVANK 1 .*$VERSION'"
expect "the pond's man page links to it" test "$(readlink "$ROOT/usr/share/man/man1/tolvank-pond.1.gz")" == tolvank.1.gz

VERSION_OUT=$(env -u DISPLAY timeout 10 "$ROOT/usr/bin/tolvank" --version 2>&1)
expect "tolvank --version without a display prints \"tolvank $VERSION\" ($VERSION_OUT)" test "$VERSION_OUT" == "tolvank $VERSION"

# start_entry DESKTOP-FILE: starts the entry's command, found on a PATH that
# leads into the unpacked root.
start_entry() {
  local exec
  exec=$(sed -n 's/^Exec=//p' "$ROOT/usr/share/applications/$1")
  echo "$1: Exec=$exec" >&2
  (PATH="$ROOT/usr/bin:$PATH" exec $exec) >"$WORK/$1.log" 2>&1 &
  PIDS+=($!)
}

start_entry tolvank-pond.desktop
expect "the pond's menu entry opens \"World of Warcraft\"" wait_window "World of Warcraft" 60
start_entry tolvank.desktop
expect "the menu entry's command shows the main window Form1" wait_window Form1 60
expect "and the trace window" wait_window Trace 30
sleep 1
expect "tolvank still runs" kill -0 "${PIDS[1]}"

stop_programs

finish package
