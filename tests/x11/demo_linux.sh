#!/usr/bin/env bash
# The demo of the native program: it fishes for about a minute at the Windows
# practice pond, which runs under Wine in a process of its own, on the user's
# display when TOLVANK_USE_DISPLAY=1 and it answers (in Xvfb with openbox
# otherwise); then a summary from the pond's statistics and a screenshot taken
# while it fished.
#   demo_linux.sh tolvank pond.exe screenshot.png
set -uo pipefail
TOOL=$1
POND=$2
SHOT=$3
SECONDS_TO_FISH=${DEMO_SECONDS:-60}
HERE=$(cd "$(dirname "$0")" && pwd)
source "$HERE/wine_wm_env.sh"
wm_env_player "$TOOL" || exit 1

wm_env_work demo
WORK=$WM_ENV_WORK
demo_log() { echo "[demo] $*" >&2; }

STATS="$WORK/pond.json"
wine_run $((SECONDS_TO_FISH + 180)) "$POND" --seed="${DEMO_SEED:-3}" --bobber=48x40 --bite-min=9000 \
  --bite-max=11000 --stats="Z:${STATS//\//\\}" >/dev/null 2>&1 &
wm_env_track $!
if [[ -z "$(wm_wait_window "World of Warcraft" 60)" ]]; then
  demo_log "the pond's window did not show"
  exit 1
fi
wm_env_start_program "$TOOL" || exit 1
TOOL_PID=$WM_ENV_PROGRAM_PID
wm_press_ctrl_f1
wm_indicator_shows 008000 30 || { demo_log "Ctrl+F1 did not switch the program on"; exit 1; }
START=$(date +%s.%N)
n=0
mkdir -p "$WORK/shots"
END=$(($(date +%s) + SECONDS_TO_FISH))
while (($(date +%s) < END)); do
  kill -0 "$TOOL_PID" 2>/dev/null || { demo_log "the program ended early"; break; }
  sleep 1
  n=$((n + 1))
  if ((n % 5 == 0)); then wine_screenshot "$WORK/shots/$(printf %04d $n).png" || true; fi
done
wm_press_ctrl_f1
# The cycle under way finishes before the program is off (a bite is at most a
# dozen seconds away).
wm_env_casts_ended "$STATS" 30
wm_indicator_shows FF0000 30 || demo_log "the program did not switch off"
STOP=$(date +%s.%N)
wm_env_stop "$TOOL_PID"

picked=$(ls "$WORK"/shots/*.png 2>/dev/null | sort | tail -n 4 | head -n 1)
if [[ -n "$picked" ]]; then
  mkdir -p "$(dirname "$SHOT")"
  # The desktop is larger than what is on it: keep the windows.
  convert "$picked" -trim +repage "$SHOT" 2>/dev/null || cp "$picked" "$SHOT"
fi

python3 - "$STATS" "$SHOT" "$START" "$STOP" <<'PY'
import json, statistics, sys
try:
    p = json.load(open(sys.argv[1], encoding="utf-8"))
except Exception as e:
    print(f"no statistics from the pond ({e})")
    sys.exit(1)
seconds = float(sys.argv[4]) - float(sys.argv[3])
# The program strikes once at each bobber it found; strikes beside it are counted apart.
found = p["clicksReceived"] - p["clicksOffBobber"]
delays = p.get("biteToClickMs", [])
median = f"{statistics.median(delays):.0f} ms" if delays else "n/a"
print(f"Fished {seconds:.0f} s: {p['casts']} casts, {found} bobbers found, {p['bites']} bites, "
      f"{p['catches']} fish caught, {p['missedBites']} missed; median time from bite to click {median}.")
if p["earlyHooks"] or p["clicksOffBobber"]:
    print(f"pond: {p['earlyHooks']} early strikes, {p['clicksOffBobber']} clicks beside the bobber")
print("Screenshot:", sys.argv[2])
PY
