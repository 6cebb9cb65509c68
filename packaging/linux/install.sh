#!/usr/bin/env bash
# Installs Tolvank from this unpacked folder for one user, into ~/.local (no
# root, nothing under /usr, so it works where /usr is read-only, as on SteamOS),
# or under the prefix given:
#   ./install.sh [--prefix DIR]               installs bin/tolvank, bin/tolvank-pond,
#                                             the menu entries, icon and man page
#   ./install.sh [--prefix DIR] --uninstall   removes exactly what the install made
# What an install makes (files and the directories it had to create) is listed
# in DIR/share/tolvank/installed; the uninstall removes that and nothing else.
# A copy of this script stays in DIR/share/tolvank, for the uninstall.
# Started as `sh install.sh`, it goes on in bash.
if [ -z "${BASH_VERSION:-}" ]; then exec bash "$0" "$@"; fi
set -euo pipefail

ME=install.sh
USAGE="usage: $ME [--prefix DIR] [--uninstall]"
die() {
  echo "$ME: $*" >&2
  exit 1
}
bad_usage() {
  echo "$ME: $* ($USAGE)" >&2
  exit 2
}

PREFIX=""
GIVEN=""
UNINSTALL=0
while (($# > 0)); do
  case $1 in
    --prefix)
      [[ $# -ge 2 && -n $2 ]] || bad_usage "--prefix needs a directory"
      PREFIX=$2
      shift 2
      ;;
    --prefix=*)
      PREFIX=${1#--prefix=}
      [[ -n $PREFIX ]] || bad_usage "--prefix needs a directory"
      shift
      ;;
    --uninstall)
      UNINSTALL=1
      shift
      ;;
    -h | --help)
      echo "$USAGE"
      echo "Installs Tolvank into DIR (by default ~/.local), or removes what it installed there."
      exit 0
      ;;
    *) bad_usage "unknown option: $1" ;;
  esac
done

GIVEN=$PREFIX
if [[ -z $PREFIX ]]; then
  [[ -n ${HOME:-} ]] || die "HOME is not set: give the directory with --prefix DIR"
  PREFIX=$HOME/.local
fi
[[ $PREFIX != *$'\n'* ]] || bad_usage "--prefix: a directory name without line breaks"
[[ $PREFIX == /* ]] || PREFIX=$PWD/$PREFIX
# P is the prefix without a trailing slash ("" for /): paths are $P/bin and so on.
P=$PREFIX
while [[ $P == */ ]]; do P=${P%/}; done
SHOWN=${P:-/}
DATA=$P/share/tolvank
MANIFEST=$DATA/installed

# The caches of the menu and of the icon theme, where they exist: a stale cache
# hides what was added, no cache lets the desktop read the folders themselves,
# so none is created (it would outlive the uninstall). Missing tools are fine.
refresh_caches() {
  local icons=$P/share/icons/hicolor apps=$P/share/applications
  if [[ -f $icons/icon-theme.cache ]] && command -v gtk-update-icon-cache >/dev/null 2>&1; then
    gtk-update-icon-cache --quiet --force --ignore-theme-index "$icons" >/dev/null 2>&1 || true
  fi
  if [[ -f $apps/mimeinfo.cache ]] && command -v update-desktop-database >/dev/null 2>&1; then
    update-desktop-database --quiet "$apps" >/dev/null 2>&1 || true
  fi
}

# The manifest's lines: "dir PATH" for a directory the install created (parents
# first), "file PATH" for a file or link it wrote.
OLD_FILES=()
OLD_DIRS=()
read_manifest() {
  local kind path
  while IFS= read -r line; do
    kind=${line%% *}
    path=${line#* }
    # Only what lies under this prefix, or the directories leading to it.
    if [[ $path == *"/../"* ]]; then continue; fi
    if [[ $kind == file && $path == "$P"/* ]]; then OLD_FILES+=("$path"); fi
    if [[ $kind == dir ]]; then OLD_DIRS+=("$path"); fi
  done <"$MANIFEST"
}

uninstall() {
  [[ -f $MANIFEST ]] || die "nothing installed by $ME under $SHOWN (no $MANIFEST)"
  read_manifest
  local f i kept=()
  for f in "${OLD_FILES[@]}"; do rm -f -- "$f"; done
  rm -f -- "$MANIFEST"
  # Children before their parents; a directory that now holds other files stays.
  for ((i = ${#OLD_DIRS[@]} - 1; i >= 0; i--)); do
    if [[ -d ${OLD_DIRS[i]} ]] && ! rmdir -- "${OLD_DIRS[i]}" 2>/dev/null; then kept+=("${OLD_DIRS[i]}"); fi
  done
  refresh_caches
  echo "Tolvank removed from $SHOWN"
  ((${#kept[@]} == 0)) || echo "left in place, as they hold other files: ${kept[*]}"
}

# A path as one argument of a menu entry's Exec line: quoted when it holds a
# reserved character, then written as a desktop-file string (backslashes doubled).
exec_argument() {
  local s=${1//%/%%}
  case $s in
    *[[:space:]\"\'\\\>\<~\|\&\;\$\*\?\#\`\(\)]*)
      s=${s//\\/\\\\}
      s=${s//\"/\\\"}
      s=${s//\`/\\\`}
      s=${s//\$/\\\$}
      s="\"$s\""
      s=${s//\\/\\\\}
      ;;
  esac
  printf '%s' "$s"
}

# The menu entry with its command by the installed program's full path: the
# desktop starts it whether or not DIR/bin is on its PATH, and never another
# program of the same name found first.
write_desktop_entry() {
  local src=$1 dst=$2 line command rest
  while IFS= read -r line || [[ -n $line ]]; do
    if [[ $line == Exec=* ]]; then
      command=${line#Exec=}
      rest=${command#"${command%% *}"}
      command=${command%% *}
      line="Exec=$(exec_argument "$P/bin/$command")$rest"
    fi
    printf '%s\n' "$line"
  done <"$src" >"$dst"
}

CREATED=()
MANIFEST_WRITTEN=0
# A failed install takes back the directories it had created before it could
# list them.
undo_directories() {
  local i
  if ((MANIFEST_WRITTEN == 0)); then
    for ((i = ${#CREATED[@]} - 1; i >= 0; i--)); do rmdir -- "${CREATED[i]}" 2>/dev/null || true; done
  fi
}

# make_directory DIR: creates DIR and its missing parents, noting each one.
make_directory() {
  local d=$1 missing=()
  while [[ -n $d && ! -e $d && ! -L $d ]]; do
    missing=("$d" "${missing[@]}")
    d=${d%/*}
  done
  for d in "${missing[@]}"; do
    mkdir -- "$d" || die "cannot create $d"
    CREATED+=("$d")
  done
  [[ -d $1 ]] || die "$1 is not a directory"
}

install_all() {
  local here rel src dst f owned
  here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
  [[ -f $here/bin/tolvank && -f $here/bin/tolvank-pond ]] ||
    die "no bin/tolvank beside this $ME: run the $ME of the unpacked tarball"
  [[ ! $here -ef ${P:-/} ]] || die "the tarball is unpacked into $SHOWN itself: unpack it elsewhere"

  # What goes where, relative to the prefix.
  local items=()
  mapfile -t items < <(cd "$here" && find bin share \( -type f -o -type l \) | LC_ALL=C sort)
  items+=(share/tolvank/install.sh)

  # A previous install is replaced; files of anything else are never overwritten.
  if [[ -f $MANIFEST ]]; then read_manifest; fi
  for rel in "${items[@]}"; do
    dst=$P/$rel
    [[ -e $dst || -L $dst ]] || continue
    owned=0
    for f in "${OLD_FILES[@]}"; do if [[ $f == "$dst" ]]; then owned=1; fi; done
    ((owned)) || die "$dst exists and was not installed by $ME: move it away first"
  done

  trap undo_directories EXIT
  for rel in "${items[@]}"; do make_directory "$(dirname "$P/$rel")"; done
  {
    for f in "${OLD_DIRS[@]}"; do if [[ -d $f ]]; then printf 'dir %s\n' "$f"; fi; done
    for f in "${CREATED[@]}"; do printf 'dir %s\n' "$f"; done
    for rel in "${items[@]}"; do printf 'file %s\n' "$P/$rel"; done
    printf 'file %s\n' "$MANIFEST"
  } >"$MANIFEST" || die "cannot write $MANIFEST"
  MANIFEST_WRITTEN=1
  trap - EXIT

  # Files of the previous install that this one no longer has.
  for f in "${OLD_FILES[@]}"; do
    if [[ $f == "$MANIFEST" ]]; then continue; fi
    owned=0
    for rel in "${items[@]}"; do if [[ $f == "$P/$rel" ]]; then owned=1; fi; done
    ((owned)) || rm -f -- "$f"
  done

  # Each file written beside its place under a passing name and renamed into
  # it: a program that runs keeps its old file.
  local new
  for rel in "${items[@]}"; do
    dst=$P/$rel
    new=$(dirname "$dst")/.$(basename "$dst").tolvank-install.$$
    src=$here/$rel
    if [[ $rel == share/tolvank/install.sh ]]; then src=$here/$ME; fi
    rm -f -- "$new"
    if [[ -L $src ]]; then
      ln -s -- "$(readlink "$src")" "$new"
    elif [[ $rel == share/applications/*.desktop ]]; then
      write_desktop_entry "$src" "$new" && chmod 644 "$new"
    elif [[ -x $src ]]; then
      cp -- "$src" "$new" && chmod 755 "$new"
    else
      cp -- "$src" "$new" && chmod 644 "$new"
    fi || die "cannot write $dst"
    mv -f -T -- "$new" "$dst" || die "cannot write $dst"
  done
  refresh_caches

  echo "Tolvank installed under $SHOWN: start it from the menu (Games) or as $P/bin/tolvank"
  echo "remove it with: $DATA/install.sh${GIVEN:+ --prefix '$SHOWN'} --uninstall"
  # The menu lists the entries of the data folders the desktop reads.
  local data_dirs
  data_dirs=":${XDG_DATA_HOME:-${HOME:-}/.local/share}:${XDG_DATA_DIRS:-/usr/local/share:/usr/share}:"
  if [[ $data_dirs != *":$P/share:"* && $data_dirs != *":$P/share/:"* ]]; then
    echo "note: $P/share is not among the folders the desktop reads menu entries from (XDG_DATA_DIRS)"
  fi
}

if ((UNINSTALL)); then uninstall; else install_all; fi
