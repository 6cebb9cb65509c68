#!/usr/bin/env bash
# Ten casts at the practice pond with a bobber the grid cannot miss and fish
# that bite soon after the bobber is found: the tool must land nearly all of
# them, never strike early or beside the bobber, send nothing while it is
# switched off, and keep its GUI objects level from cast to cast.
#   e2e_fishing.sh e2e_harness.exe
set -uo pipefail
HARNESS=$1
HERE=$(cd "$(dirname "$0")" && pwd)
source "$HERE/wine_env.sh"
source "$HERE/e2e_lib.sh"

REPORT=$(mktemp)
run_harness "$REPORT" 360 "$HARNESS" --casts=10 --seed=11 --bobber=48x40 \
  --bite-min="${E2E_BITE_MIN:-9000}" --bite-max="${E2E_BITE_MAX:-11000}"
RC=$?
echo "harness exit status: $RC"
check_report "$REPORT" <<'PY'
p = r["pond"]
print("pond:", {k: v for k, v in p.items() if k != "inputs"})
expect(p["casts"] >= 10, f"at least 10 casts ({p['casts']})")
expect(p["catches"] >= 9, f"at least 9 catches ({p['catches']})")
expect(p["earlyHooks"] == 0, f"no early hook ({p['earlyHooks']})")
expect(p["clicksOffBobber"] == 0, f"no click off the bobber ({p['clicksOffBobber']})")
check_hooks(r)
check_layout(r, 96)
expect(r["pond_inputs_while_off"] == 0, f"no input reached the pond while off ({r['pond_inputs_while_off']})")
expect(r["tool_inputs_before_on"] == 0 and r["tool_inputs_after_off"] == 0,
       f"the tool sent no input while off ({r['tool_inputs_before_on']}, {r['tool_inputs_after_off']})")
for line in ["lancelaligne", "cherche le bouchon", "AttendQueCaMorde", "Toggle Actif"]:
    expect(any(t.startswith(line) for t in r["trace"]), f"trace holds {line!r}")
g = r["gui"]
print("GUI objects per cast (" + r["gui_measure"] + "):", [(s["gdi"], s["user"]) for s in g])
expect(len(g) >= 10, f"GUI objects sampled at each cast ({len(g)})")
if len(g) >= 8:
    # The first two cycles may create objects that are made once and kept,
    # and the pond, painting on its own thread, may hold an object or two at
    # any moment: compare the lowest of casts 3 to 5 with the lowest of the
    # last three. One object lost per cycle would show as five.
    first = (min(s["gdi"] for s in g[2:5]), min(s["user"] for s in g[2:5]))
    last = (min(s["gdi"] for s in g[-3:]), min(s["user"] for s in g[-3:]))
    expect(last[0] <= first[0] + 2, f"GDI objects do not grow ({first[0]} -> {last[0]})")
    expect(last[1] <= first[1], f"cursor/icon objects do not grow ({first[1]} -> {last[1]})")
PY
CHECKS=$?
rm -f "$REPORT"
[[ $RC -eq 0 && $CHECKS -eq 0 ]]
