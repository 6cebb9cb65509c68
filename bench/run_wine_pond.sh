#!/usr/bin/env bash
# The setup most Linux players have: the native program, in a process of its
# own, at pond.exe under Wine in another. Ten casts as the reaction benchmark
# makes them; the reaction is the pond's own, from its model's bite to the
# click it received (it includes up to one 16 ms frame before the bite shows).
#   run_wine_pond.sh LINUX_BUILD POND_EXE OUT_JSON_LINES
set -uo pipefail
BUILD=$1
POND_EXE=$2
OUT=$3
HERE=$(cd "$(dirname "$0")" && pwd)
source "$HERE/collect.sh"

wine_pond_reaction() {
  local line
  line=$(bash "$HERE/matrix/spot.sh" "$BUILD/tolvank" "$POND_EXE" 10 --seed=11 --bobber=48x40 \
    --bite-min=9000 --bite-max=11000 | grep '^{' | tail -n 1)
  [[ -n "$line" ]] || return 1
  python3 - "$line" <<'PY'
import json, statistics, sys
p = json.loads(sys.argv[1])
ms = p.get("biteToClickMs", [])
out = {"mode": "reaction_wine_pond", "casts": p.get("casts", 0), "catches": p.get("catches", 0),
       "early_hooks": p.get("earlyHooks", 0), "missed_bites": p.get("missedBites", 0),
       "median_ms": statistics.median(ms) if ms else 0, "worst_ms": max(ms) if ms else 0,
       "bite_to_click_ms": ms}
print("BENCH-JSON: " + json.dumps(out))
PY
}

bench_collect "$OUT" "native program at pond.exe under Wine" wine_pond_reaction
exit $BENCH_STATUS
