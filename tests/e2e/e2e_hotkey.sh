#!/usr/bin/env bash
# Ctrl+F1 from synthetic key events switches the program on and off, read
# through the window system; a second copy started beside it cannot take the
# hotkey and says so in its trace, and both end cleanly on a close request.
#   e2e_hotkey.sh e2e_harness.exe tolvank.exe
set -uo pipefail
HARNESS=$1
TOLVANK=$2
HERE=$(cd "$(dirname "$0")" && pwd)
source "$HERE/wine_env.sh"
source "$HERE/e2e_lib.sh"

# The trace line of a Ctrl+F1 held by another program, as the program keeps it.
TAKEN=$(python3 -c 'import re, sys; print(re.search(r"kTraceHotKeyPris =\s*\"([^\"]*)\"", open(sys.argv[1], encoding="utf-8").read()).group(1))' \
  "$HERE/../../app/tolvank_unit.h") || { echo "FAIL: no kTraceHotKeyPris in app/tolvank_unit.h"; exit 1; }
export TAKEN

REPORT=$(mktemp)
run_harness "$REPORT" 180 "$HARNESS" --no-pond --seconds=2 --second-copy="$(winepath -w "$TOLVANK" 2>/dev/null)"
RC=$?
echo "harness exit status: $RC"
check_report "$REPORT" <<'PY'
seen = r["label14_seen"]
print("Label14 read:", seen)
expect("ACTIF" in seen and "INACTIF" in seen[seen.index("ACTIF"):], "Label14 read ACTIF, then INACTIF")
expect(r["trace"].count("Toggle Actif") == 2, f"'Toggle Actif' twice in the memo ({r['trace'].count('Toggle Actif')})")
expect(r["second_started"], "a second copy started")
expect(r["second_label14"] == "Ctrl + F1 pour activer",
       f"the second copy stayed off ({r['second_label14']!r})")
expect("Toggle Actif" not in r["second_trace"], "the second copy traced no toggle")
import os
TAKEN = os.environ["TAKEN"]
expect(r["second_trace"].count(TAKEN) == 1, f"the second copy's trace says once that Ctrl+F1 is taken ({r['second_trace']!r})")
expect(TAKEN not in r["trace"], "the first copy's trace does not")
expect(r["second_exit"] == 0, f"the second copy ended cleanly ({r['second_exit']})")
PY
CHECKS=$?
rm -f "$REPORT"
[[ $RC -eq 0 ]] || echo "FAIL: the harness did not end cleanly (status $RC)"
[[ $RC -eq 0 && $CHECKS -eq 0 ]]
