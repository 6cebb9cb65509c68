#!/usr/bin/env bash
# One cell of the catch-rate matrix on a real desktop: the native program
# against a practice pond in a process of its own (the native pond, or
# pond.exe under Wine), in a fresh Xvfb with openbox and a Wine prefix of its
# own, until the pond has counted CASTS casts. Prints one JSON line: the
# pond's statistics (without its lists) and the seconds it took.
#   spot.sh TOOL POND CASTS [pond options...]
# POND is build/linux/pond or a pond.exe (run under Wine).
set -uo pipefail
TOOL=$1
POND=$2
CASTS=$3
shift 3
HERE=$(cd "$(dirname "$0")" && pwd)
source "$HERE/../../tests/x11/wine_wm_env.sh"
wm_env_player "$TOOL" || exit 1

wm_env_work spot
spot_log() { echo "[spot] $*" >&2; }

field() {
  python3 -c 'import json,sys; print(json.load(open(sys.argv[1]))[sys.argv[2]])' "$STATS" "$1" 2>/dev/null || echo 0
}

STATS="$WM_ENV_WORK/pond.json"
# Each cast takes some 13 s; a cast the search misses, less.
LIMIT=$((CASTS * 20 + 120))
if [[ "$POND" == *.exe ]]; then
  wine_run $((LIMIT + 60)) "$POND" "$@" --stats="Z:${STATS//\//\\}" >/dev/null 2>&1 &
else
  timeout $((LIMIT + 60)) "$POND" "$@" --stats="$STATS" >/dev/null 2>&1 &
fi
wm_env_track $!
[[ -n "$(wm_wait_window "World of Warcraft" 60)" ]] || { spot_log "the pond's window did not show"; exit 1; }
wm_env_start_program "$TOOL" || exit 1
TOOL_PID=$WM_ENV_PROGRAM_PID
wm_press_ctrl_f1
wm_indicator_shows 008000 30 || { spot_log "Ctrl+F1 did not switch the program on"; exit 1; }
START=$(date +%s)
while (($(date +%s) - START < LIMIT)); do
  kill -0 "$TOOL_PID" 2>/dev/null || { spot_log "the program ended early"; break; }
  (($(field casts) >= CASTS)) && break
  sleep 2
done
wm_press_ctrl_f1
wm_env_casts_ended "$STATS" 40
wm_indicator_shows FF0000 30 || spot_log "the program did not switch off"
python3 - "$STATS" "$START" <<'PY'
import json, sys, time
p = json.load(open(sys.argv[1], encoding="utf-8"))
keep = ["casts", "bobbersShown", "bites", "catches", "earlyHooks", "missedBites", "castTimeouts", "biteToClickMs",
        "clicksOffBobber", "clicksWithoutShift", "clicksReceived"]
out = {k: p.get(k, 0) for k in keep}
out["seconds"] = round(time.time() - float(sys.argv[2]))
print(json.dumps(out))
PY
