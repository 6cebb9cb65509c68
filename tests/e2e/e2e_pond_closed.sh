#!/usr/bin/env bash
# The game window closes while a cycle runs: the tool sends nothing more, says
# so in its status line at the next cycle, and both sides end on their own.
#   e2e_pond_closed.sh e2e_harness.exe
set -uo pipefail
HARNESS=$1
HERE=$(cd "$(dirname "$0")" && pwd)
source "$HERE/wine_env.sh"
source "$HERE/e2e_lib.sh"

REPORT=$(mktemp)
# Bites that never come in time: the pond closes during the bite watch.
run_harness "$REPORT" 180 "$HARNESS" --casts=1 --seed=5 --bobber=48x40 \
  --bite-min=20000 --bite-max=20000 --close-pond-after=9
RC=$?
echo "harness exit status: $RC"
check_report "$REPORT" <<'PY'
expect(r["pond_closed"], "the pond window was closed during the run")
expect(r["pond"]["casts"] >= 1, f"a cast was under way ({r['pond']['casts']})")
expect(r["status_at_pond_close"] == "Analyse du mouvement du bouchon",
       f"closed during the bite watch (status then: {r['status_at_pond_close']!r})")
expect(len(r["gui"]) >= 1, "the input watch saw the tool's cast key")
expect(r["tool_inputs_after_pond_closed"] == 0,
       f"no key or click after the pond closed ({r['tool_inputs_after_pond_closed']})")
expect("pas de fenetre Wow Détectée" in r["status_seen"], "status read 'pas de fenetre Wow Détectée'")
expect(r["label14"] == "INACTIF", f"switched off at the end ({r['label14']!r})")
PY
CHECKS=$?
rm -f "$REPORT"
[[ $RC -eq 0 ]] || echo "FAIL: the harness did not end cleanly (status $RC)"
[[ $RC -eq 0 && $CHECKS -eq 0 ]]
