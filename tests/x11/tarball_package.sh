#!/usr/bin/env bash
# The tarball for every distribution as a player gets it: packed into a folder
# of its own, its entries read, unpacked, the programs' shared libraries held
# against what every desktop distribution has, then installed by its install.sh
# into ~/.local of a throwaway home and into a prefix beside other programs'
# files, both programs started from the installed menu entries, and
# uninstalled: the folders hold what they held before. Run by x11_env.sh (a
# display and a window manager).
#   tarball_package.sh cmake tarball.cmake BUILD_DIR NAME VERSION
set -uo pipefail
CMAKE=$1
TARBALL_CMAKE=$2
BUILD_DIR=$3
NAME=$4
VERSION=$5

# shellcheck source=package_checks.sh
source "$(dirname "$0")/package_checks.sh" tarball

if ! timeout 300 "$CMAKE" -DBUILD_DIR="$BUILD_DIR" -DNAME="$NAME" -DSTAGE_DIR="$WORK/stage" -DOUT_DIR="$WORK/out" \
  -P "$TARBALL_CMAKE" >"$WORK/pack.log" 2>&1; then
  cat "$WORK/pack.log" >&2
  echo "FAIL: the tarball was not made" >&2
  exit 1
fi
TARBALL=$WORK/out/$NAME.tar.gz
[[ -f "$TARBALL" ]] || {
  echo "FAIL: no $NAME.tar.gz; made: $(ls -A "$WORK/out")" >&2
  exit 1
}
expect "the folder holds the tarball alone ($(ls -A "$WORK/out" | tr '\n' ' '))" test "$(ls -A "$WORK/out")" == "$NAME.tar.gz"
expect "gzip data" bash -c "file -b '$TARBALL' | grep -q '^gzip compressed data'"

# ---- entries: PERMISSIONS PATH [LINK TARGET]
LISTING=$(tar -tvzf "$TARBALL" --numeric-owner)
has_entry() {
  awk -v m="$1" -v p="$2" -v t="${3:-}" '$1 == m && $2 == "0/0" && $6 == p && (t == "" || $8 == t) { f = 1 } END { exit !f }' <<<"$LISTING"
}
FILES=("-rwxr-xr-x $NAME/install.sh" "-rwxr-xr-x $NAME/bin/tolvank" "-rwxr-xr-x $NAME/bin/tolvank-pond"
  "-rw-r--r-- $NAME/share/applications/tolvank.desktop" "-rw-r--r-- $NAME/share/applications/tolvank-pond.desktop"
  "-rw-r--r-- $NAME/share/icons/hicolor/128x128/apps/tolvank.png" "-rw-r--r-- $NAME/share/man/man1/tolvank.1.gz"
  "lrwxrwxrwx $NAME/share/man/man1/tolvank-pond.1.gz tolvank.1.gz")
for entry in "${FILES[@]}"; do
  expect "entry: $entry, owned by root" has_entry $entry
done
OTHERS=$(awk '$1 !~ /^d/ { print $6 }' <<<"$LISTING" | grep -vxE "$NAME/(install\.sh|bin/tolvank(-pond)?|share/applications/tolvank(-pond)?\.desktop|share/icons/hicolor/128x128/apps/tolvank\.png|share/man/man1/tolvank(-pond)?\.1\.gz)")
expect "no other files${OTHERS:+ (found: $OTHERS)}" test -z "$OTHERS"
OUTSIDE=$(awk '{ print $6 }' <<<"$LISTING" | grep -v "^$NAME/")
expect "every entry in the folder $NAME/${OUTSIDE:+ (outside: $OUTSIDE)}" test -z "$OUTSIDE"
odd_directories() { awk '$1 ~ /^d/ && $1 != "drwxr-xr-x" { print $6 }' <<<"$LISTING"; }
expect "directories rwxr-xr-x" test -z "$(odd_directories)"

mkdir -p "$WORK/unpacked"
tar -xzf "$TARBALL" -C "$WORK/unpacked" || fail "tar -x failed"
PKG=$WORK/unpacked/$NAME

# ---- the programs: what they load
# Libraries every desktop distribution has: the C library and X's client libraries.
SYSTEM_LIBRARIES='lib(c|m|dl|pthread|rt)\.so\.[0-9]+|ld-linux-x86-64\.so\.2|libX[A-Za-z0-9]*\.so\.[0-9]+|lib(fontconfig|freetype|xcb)\.so\.[0-9]+'
for program in tolvank tolvank-pond; do
  bin=$PKG/bin/$program
  expect "$program is stripped" bash -c "file -b '$bin' | grep -q ', stripped'"
  expect "$program has no run path" bash -c "! readelf -d '$bin' | grep -qE 'RPATH|RUNPATH'"
  needed=$(readelf -d "$bin" | sed -nE 's/.*\(NEEDED\).*\[(.*)\]/\1/p')
  echo "$program NEEDED: $(tr '\n' ' ' <<<"$needed")" >&2
  expect "$program loads no libstdc++ nor libgcc_s" bash -c "! grep -qE '^(libstdc\+\+|libgcc_s)' <<<'$needed'"
  others=$(grep -vxE "$SYSTEM_LIBRARIES" <<<"$needed")
  expect "$program loads only the C library and X libraries${others:+ (also: $others)}" test -z "$others"
  glibc=$(objdump -T "$bin" | grep -oE 'GLIBC_[0-9]+(\.[0-9]+)+' | sort -uV | tail -n 1)
  echo "$program needs glibc ${glibc#GLIBC_} or later" >&2
done
VERSION_OUT=$(env -u DISPLAY timeout 10 "$PKG/bin/tolvank" --version 2>&1)
expect "tolvank --version prints \"tolvank $VERSION\" ($VERSION_OUT)" test "$VERSION_OUT" == "tolvank $VERSION"

# ---- install.sh's words on bad use
# refused TEXT STATUS COMMAND...: the command fails with STATUS and one line on
# standard error, nothing on standard output.
refused() {
  local text=$1 status=$2 rc
  shift 2
  "$@" >"$WORK/out.txt" 2>"$WORK/err.txt"
  rc=$?
  echo "$text: status $rc, \"$(cat "$WORK/err.txt")\"" >&2
  expect "$text: status $status" test "$rc" -eq "$status"
  expect "$text: one line on standard error" test "$(wc -l <"$WORK/err.txt")" -eq 1
  expect "$text: nothing on standard output" test ! -s "$WORK/out.txt"
}
INSTALL=$PKG/install.sh
mkdir -p "$WORK/empty"
refused "an unknown option" 2 env HOME="$WORK/empty" "$INSTALL" --bogus
refused "--prefix without its directory" 2 env HOME="$WORK/empty" "$INSTALL" --prefix
refused "an empty --prefix=" 2 env HOME="$WORK/empty" "$INSTALL" --prefix=
refused "--uninstall where nothing was installed" 1 env HOME="$WORK/empty" "$INSTALL" --uninstall
expect "and none of them made anything" test -z "$(ls -A "$WORK/empty")"

# listing DIR: every path under DIR with its type, sorted.
listing() { (cd "$1" && find . -printf '%y %p\n' | LC_ALL=C sort); }
# installed PREFIX: the files an install puts there.
INSTALLED=(bin/tolvank bin/tolvank-pond share/applications/tolvank.desktop share/applications/tolvank-pond.desktop
  share/icons/hicolor/128x128/apps/tolvank.png share/man/man1/tolvank.1.gz share/man/man1/tolvank-pond.1.gz
  share/tolvank/install.sh share/tolvank/installed)
has_installed() {
  local f
  for f in "${INSTALLED[@]}"; do [[ -e "$1/$f" ]] || return 1; done
}
# exec_words ENTRY: the words of the entry's Exec line, one per line, read as
# the desktop reads them (string escapes, then the quoting of arguments).
exec_words() {
  python3 - "$1" <<'PY'
import re, sys
for line in open(sys.argv[1], encoding="utf-8"):
    if not line.startswith("Exec="):
        continue
    escapes = {"s": " ", "n": "\n", "t": "\t", "r": "\r", "\\": "\\"}
    value = re.sub(r"\\(.)", lambda m: escapes.get(m.group(1), m.group(0)), line[5:].rstrip("\n"))
    words, word, quoted, i = [], None, False, 0
    while i < len(value):
        c = value[i]
        if quoted and c == "\\" and i + 1 < len(value) and value[i + 1] in '"`$\\':
            word, i = (word or "") + value[i + 1], i + 2
            continue
        if c == '"':
            quoted, word = not quoted, word or ""
        elif c == " " and not quoted:
            if word is not None:
                words.append(word)
            word = None
        elif c == "%" and value[i + 1 : i + 2] == "%":
            word, i = (word or "") + "%", i + 1
        else:
            word = (word or "") + c
        i += 1
    if word is not None:
        words.append(word)
    print("\n".join(words))
PY
}

# ---- into ~/.local of a home that has nothing yet, started as `sh install.sh`
HOME_DIR=$WORK/home
mkdir -p "$HOME_DIR"
(cd "$WORK" && HOME=$HOME_DIR XDG_DATA_HOME="" XDG_DATA_DIRS="" sh "$INSTALL" >"$WORK/install.log" 2>&1)
expect "sh install.sh into ~/.local succeeds" test $? -eq 0
cat "$WORK/install.log" >&2
expect "it put every file into ~/.local" has_installed "$HOME_DIR/.local"
for entry in tolvank tolvank-pond; do
  expect "~/.local menu entry $entry: Exec is the installed program's path" \
    test "$(exec_words "$HOME_DIR/.local/share/applications/$entry.desktop")" == "$HOME_DIR/.local/bin/$entry"
done
expect "the programs are the tarball's" cmp -s "$PKG/bin/tolvank" "$HOME_DIR/.local/bin/tolvank"
expect "the man page link" test "$(readlink "$HOME_DIR/.local/share/man/man1/tolvank-pond.1.gz")" == tolvank.1.gz
(HOME=$HOME_DIR "$PKG/install.sh" --uninstall >"$WORK/uninstall.log" 2>&1)
expect "install.sh --uninstall from ~/.local succeeds" test $? -eq 0
cat "$WORK/uninstall.log" >&2
expect "the home is empty again ($(listing "$HOME_DIR" | tr '\n' ' '))" test "$(listing "$HOME_DIR")" == "d ."

# ---- into a prefix with a space in its name, which already holds other files
PREFIX="$WORK/a home/.local"
mkdir -p "$PREFIX/bin" "$PREFIX/share/applications" "$PREFIX/share/man/man1" "$PREFIX/share/icons/hicolor/48x48/apps"
echo other >"$PREFIX/bin/other"
printf '[Desktop Entry]\nType=Application\nName=Other\nExec=other\n' >"$PREFIX/share/applications/other.desktop"
cp "$PKG/share/icons/hicolor/128x128/apps/tolvank.png" "$PREFIX/share/icons/hicolor/48x48/apps/other.png"
ICON_CACHE=$PREFIX/share/icons/hicolor/icon-theme.cache
HAVE_ICON_TOOL=0
if command -v gtk-update-icon-cache >/dev/null; then
  HAVE_ICON_TOOL=1
  gtk-update-icon-cache -q -t -f "$PREFIX/share/icons/hicolor"
fi
BEFORE=$(listing "$PREFIX")
OTHER_ENTRY=$(cat "$PREFIX/share/applications/other.desktop")

# Something else's bin/tolvank is never overwritten.
FOREIGN="$WORK/foreign prefix"
mkdir -p "$FOREIGN/bin"
echo foreign >"$FOREIGN/bin/tolvank"
FOREIGN_BEFORE=$(listing "$FOREIGN")
refused "a bin/tolvank of something else" 1 "$INSTALL" --prefix "$FOREIGN"
expect "it stays as it was, and nothing was added" test "$(listing "$FOREIGN")" == "$FOREIGN_BEFORE"
expect "its content too" test "$(cat "$FOREIGN/bin/tolvank")" == foreign

# The prefix given relative to the current folder.
(cd "$WORK" && "$INSTALL" --prefix="a home/.local" >"$WORK/install.log" 2>&1)
expect "install.sh --prefix=\"a home/.local\" succeeds" test $? -eq 0
cat "$WORK/install.log" >&2
expect "it put every file there" has_installed "$PREFIX"
EXPECTED_AFTER=$(
  {
    echo "$BEFORE"
    printf '%s\n' "d ./share/icons/hicolor/128x128" "d ./share/icons/hicolor/128x128/apps" "d ./share/tolvank"
    for f in "${INSTALLED[@]}"; do echo "f ./$f"; done
  } | sed 's|^f ./share/man/man1/tolvank-pond.1.gz$|l ./share/man/man1/tolvank-pond.1.gz|' | LC_ALL=C sort
)
expect "and nothing else" test "$(listing "$PREFIX")" == "$EXPECTED_AFTER"
if ((HAVE_ICON_TOOL)); then
  expect "the icon theme's cache holds the icon" grep -qa tolvank "$ICON_CACHE"
fi
(cd "$WORK" && "$INSTALL" --prefix "$PREFIX" >"$WORK/install.log" 2>&1)
expect "installed again over itself" test $? -eq 0
expect "the same files" test "$(listing "$PREFIX")" == "$EXPECTED_AFTER"
for entry in tolvank tolvank-pond; do
  expect "menu entry $entry: Exec is \"$PREFIX/bin/$entry\", quoted" \
    test "$(exec_words "$PREFIX/share/applications/$entry.desktop")" == "$PREFIX/bin/$entry"
  expect "menu entry $entry: otherwise as in the .deb" \
    diff <(grep -v '^Exec=' "$PKG/share/applications/$entry.desktop") \
    <(grep -v '^Exec=' "$PREFIX/share/applications/$entry.desktop")
done

# start_entry DESKTOP-FILE: starts the installed entry's command, on a PATH
# that does not lead to the programs.
start_entry() {
  local words
  mapfile -t words < <(exec_words "$PREFIX/share/applications/$1")
  echo "$1: ${words[*]}" >&2
  (cd / && PATH=/usr/bin:/bin exec "${words[@]}") >"$WORK/$1.log" 2>&1 &
  PIDS+=($!)
}

start_entry tolvank-pond.desktop
expect "the pond's installed menu entry opens \"World of Warcraft\"" wait_window "World of Warcraft" 60
start_entry tolvank.desktop
expect "the installed menu entry shows the main window Form1" wait_window Form1 60
expect "and the trace window" wait_window Trace 30
sleep 1
expect "tolvank still runs" kill -0 "${PIDS[1]}"
expect "it is the installed program" test "$(readlink "/proc/${PIDS[1]}/exe")" == "$PREFIX/bin/tolvank"
expect "so is the pond" test "$(readlink "/proc/${PIDS[0]}/exe")" == "$PREFIX/bin/tolvank-pond"
stop_programs

# Uninstalled by the copy the install left, the unpacked folder gone.
rm -rf "$WORK/unpacked"
("$PREFIX/share/tolvank/install.sh" --prefix "$PREFIX" --uninstall >"$WORK/uninstall.log" 2>&1)
expect "the installed install.sh --uninstall succeeds" test $? -eq 0
cat "$WORK/uninstall.log" >&2
expect "the prefix holds what it held before" test "$(listing "$PREFIX")" == "$BEFORE"
expect "the other program's menu entry is untouched" test "$(cat "$PREFIX/share/applications/other.desktop")" == "$OTHER_ENTRY"
if ((HAVE_ICON_TOOL)); then
  expect "the icon theme's cache no longer holds the icon" bash -c "! grep -qa tolvank '$ICON_CACHE'"
fi
refused "a second --uninstall" 1 env HOME="$WORK/empty" bash "$(dirname "$TARBALL_CMAKE")/install.sh" --prefix "$PREFIX" --uninstall

finish tarball
