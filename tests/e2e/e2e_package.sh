#!/usr/bin/env bash
# The Windows zip as a player gets it: its files, the version block and icon of
# the programs in it, and tolvank.exe started from the unpacked folder (a path
# with a blank in it) until its two windows show, then closed.
#   e2e_package.sh tolvank-VERSION-win64.zip package_probe.exe VERSION
set -uo pipefail
ZIP=$1
PROBE=$2
VERSION=$3
HERE=$(cd "$(dirname "$0")" && pwd)
PROBE_SECONDS=60
source "$HERE/wine_env.sh"
source "$HERE/checks.sh"

winpath() { timeout 60 winepath -w "$1" 2>/dev/null; }

# wait_window TITLE SECONDS: package_probe finds no windows; the X server does.
x_window_shown() { [[ -n $(wine_find_window "$1") ]]; }
wait_window() { within "$2" x_window_shown "$1"; }

FOLDER=tolvank-$VERSION
[[ $(basename "$ZIP") == "tolvank-$VERSION-win64.zip" ]] && ok "zip named $(basename "$ZIP")" ||
  fail "the zip is named $(basename "$ZIP"), not tolvank-$VERSION-win64.zip"

LISTED=$(unzip -Z1 "$ZIP" | sort | tr '\n' ' ')
EXPECTED=$(printf '%s\n' "$FOLDER/README.txt" "$FOLDER/pond.exe" "$FOLDER/tolvank.exe" | sort | tr '\n' ' ')
[[ "$LISTED" == "$EXPECTED" ]] && ok "the zip holds $EXPECTED" || fail "the zip holds $LISTED, not $EXPECTED"

# Inside the Wine prefix, which goes when the test ends: C:\Mes jeux.
DIR="$WINEPREFIX/drive_c/Mes jeux"
mkdir -p "$DIR"
unzip -q "$ZIP" -d "$DIR" || fail "unzip failed"
DIR="$DIR/$FOLDER"

README=$DIR/README.txt
for text in "Tolvank $VERSION" "Ctrl+F1" "pond.exe" "Limits"; do
  grep -qF -- "$text" "$README" && ok "the read-me says \"$text\"" || fail "the read-me does not say \"$text\""
done
[[ $(grep -c $'\r$' "$README") -eq $(wc -l <"$README") ]] && ok "the read-me has CRLF line ends" ||
  fail "the read-me has lines without CRLF"

# expect_version FILE DESCRIPTION: the version block against the project's version.
expect_version() {
  local file=$1 description=$2 block line
  block=$(probe version "$(winpath "$DIR/$file")")
  echo "$file version block:" >&2
  sed 's/^/    /' <<<"$block" >&2
  for line in "ProductName=Tolvank" "ProductVersion=$VERSION" "FileVersion=$VERSION" \
    "FileDescription=$description" "OriginalFilename=$file" "FixedFileVersion=$VERSION.0" \
    "FixedProductVersion=$VERSION.0"; do
    grep -qxF -- "$line" <<<"$block" && ok "$file: $line" || fail "$file: no $line"
  done
}
expect_version tolvank.exe "Tolvank fishing automation"
expect_version pond.exe "Tolvank practice pond"
ICONS=$(probe icons "$(winpath "$DIR/tolvank.exe")")
[[ "$ICONS" == 1 ]] && ok "tolvank.exe carries one icon" || fail "tolvank.exe carries ${ICONS:-no} icon groups"

# Started from its own folder, as from Explorer.
(cd "$DIR" && exec wine ./tolvank.exe) >/dev/null 2>&1 &
PROGRAM_PID=$!
if wait_window Form1 120; then ok "the main window Form1 shows"; else fail "the main window Form1 did not show"; fi
if wait_window Trace 60; then ok "the trace window shows"; else fail "the trace window did not show"; fi
(cd "$DIR" && exec wine ./pond.exe --seed=7) >/dev/null 2>&1 &
POND_PID=$!
if wait_window "World of Warcraft" 90; then ok "the practice pond shows"; else fail "the practice pond did not show"; fi

probe close Form1 >/dev/null || fail "no Form1 to close"
if ends_cleanly "$PROGRAM_PID" 60; then ok "a close request ends tolvank.exe with status 0"; else
  fail "tolvank.exe did not end cleanly after a close request"
fi
probe close "World of Warcraft" >/dev/null || fail "no pond to close"
if ends_cleanly "$POND_PID" 60; then ok "a close request ends pond.exe with status 0"; else
  fail "pond.exe did not end cleanly after a close request"
fi

if ((FAILURES > 0)); then
  echo "$FAILURES failure(s)" >&2
  exit 1
fi
echo "all package checks passed" >&2
