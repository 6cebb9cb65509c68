#!/usr/bin/env bash
# The demo: the Windows program fishes at the practice pond for about a minute
# (on the user's display when TOLVANK_USE_DISPLAY=1 and it answers, in Xvfb
# otherwise), then a summary and a screenshot taken while it fished.
#   demo.sh e2e_harness.exe screenshot.png
set -uo pipefail
HARNESS=$1
SHOT=$2
SECONDS_TO_FISH=${DEMO_SECONDS:-60}
HERE=$(cd "$(dirname "$0")" && pwd)
source "$HERE/wine_env.sh"
source "$HERE/e2e_lib.sh"

REPORT=$(mktemp)
OUT=$(mktemp)
SHOTS=$(mktemp -d)
wine_run $((SECONDS_TO_FISH + 120)) "$HARNESS" --seconds="$SECONDS_TO_FISH" --seed="${DEMO_SEED:-3}" \
  --bobber=48x40 --bite-min=9000 --bite-max=11000 --screenshot >"$OUT" 2>/dev/null &
HARNESS_PID=$!
# The harness says when a bite watch is under way (E2E-SHOT); a picture every
# few seconds stands in should that moment never come.
shot_taken=0
n=0
while kill -0 "$HARNESS_PID" 2>/dev/null; do
  if ((!shot_taken)) && grep -aq '^E2E-SHOT' "$OUT"; then
    wine_screenshot "$SHOTS/watch.png" && shot_taken=1
  fi
  sleep 0.2
  n=$((n + 1))
  if ((n % 25 == 0)); then wine_screenshot "$SHOTS/$(printf %04d $n).png" || true; fi
done
wait "$HARNESS_PID"
RC=$?
grep -a '^E2E-JSON: ' "$OUT" | tail -n 1 | sed 's/^E2E-JSON: //' | tr -d '\r' >"$REPORT"
rm -f "$OUT"

picked="$SHOTS/watch.png"
[[ -f "$picked" ]] || picked=$(ls "$SHOTS"/*.png 2>/dev/null | sort | tail -n 4 | head -n 1)
if [[ -n "$picked" ]]; then
  mkdir -p "$(dirname "$SHOT")"
  # The desktop is larger than what is on it: keep the windows.
  convert "$picked" -trim +repage "$SHOT" 2>/dev/null || cp "$picked" "$SHOT"
fi
rm -rf "$SHOTS"

python3 - "$REPORT" "$SHOT" <<'PY'
import json, statistics, sys
try:
    r = json.load(open(sys.argv[1], encoding="utf-8"))
except Exception as e:
    print(f"no report from the harness ({e})")
    sys.exit(1)
p = r["pond"]
found = sum(1 for t in r["trace"] if t.startswith("AttendQueCaMorde"))
delays = p.get("biteToClickMs", [])
median = f"{statistics.median(delays):.0f} ms" if delays else "n/a"
print(f"Fished {r['on_seconds']:.0f} s: {p['casts']} casts, {found} bobbers found, {p['bites']} bites, "
      f"{p['catches']} fish caught, {p['missedBites']} missed; median time from bite to click {median}.")
for e in r.get("errors", []):
    print("harness:", e)
print("Screenshot:", sys.argv[2])
PY
SUMMARY=$?
rm -f "$REPORT"
[[ $RC -eq 0 && $SUMMARY -eq 0 ]]
