# Sourced by what runs the native program beside a Windows program under Wine:
# the display and prefix of wine_env.sh, and the openbox window manager when
# the display has none (a fresh Xvfb), ended with the rest.
#
#   source wine_wm_env.sh     then what wine_env.sh gives, and wm_env_track PID,
#                             wm_env_stop PID, wm_env_player TOOL,
#                             wm_wait_window TITLE SECONDS, wm_press_ctrl_f1,
#                             wm_indicator_shows RRGGBB SECONDS,
#                             wm_env_work NAME, wm_env_start_program TOOL,
#                             wm_env_casts_ended STATS SECONDS
HERE_WM_ENV=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
source "$HERE_WM_ENV/../e2e/wine_env.sh"

WM_ENV_PID=""
WM_ENV_HOME=""
WM_ENV_TRACKED=()
WM_ENV_WORK=""

# wm_env_work NAME: a folder of the run's own in WM_ENV_WORK, removed with the rest.
wm_env_work() { WM_ENV_WORK=$(mktemp -d "/tmp/tolvank-$1.XXXXXX"); }

# wm_env_track PID: a process of the run, ended with the rest (the last tracked first).
wm_env_track() { WM_ENV_TRACKED=("$1" "${WM_ENV_TRACKED[@]}"); }

# wm_env_stop PID: ends that process, by force after five seconds.
wm_env_stop() {
  local pid=$1 kept=() p
  [[ -n "$pid" ]] || return 0
  for p in "${WM_ENV_TRACKED[@]}"; do [[ "$p" == "$pid" ]] || kept+=("$p"); done
  WM_ENV_TRACKED=("${kept[@]}")
  kill "$pid" 2>/dev/null || return 0
  for _ in $(seq 50); do kill -0 "$pid" 2>/dev/null || return 0; sleep 0.1; done
  kill -9 "$pid" 2>/dev/null || true
}

# The user's gestures and looks are the player's (player/x11, the code the
# tests and the benchmark host use): tolvank-player, built beside the tool.
WM_ENV_PLAYER=""

# wm_env_player TOOL: the player built beside TOOL; fails with a line on stderr without one.
wm_env_player() {
  WM_ENV_PLAYER="$(dirname "$1")/tolvank-player"
  [[ -x "$WM_ENV_PLAYER" ]] && return 0
  echo "[wm_env] no $WM_ENV_PLAYER: build the linux preset" >&2
  return 1
}

# wm_wait_window TITLE SECONDS: the X id of a window so titled, once it is shown.
wm_wait_window() { "$WM_ENV_PLAYER" wait-window "$1" "$2" 2>/dev/null; }

# wm_press_ctrl_f1: Ctrl+F1 as a person presses it, once no modifier is held
# (the program holds Shift through its shift-click).
wm_press_ctrl_f1() { "$WM_ENV_PLAYER" ctrl-f1; }

# wm_indicator_shows RRGGBB SECONDS: waits, at most that long, until the main
# window's indicator shows that colour (008000 on, FF0000 off).
wm_indicator_shows() {
  local end=$((SECONDS + $2)) n
  while ((SECONDS < end)); do
    n=$("$WM_ENV_PLAYER" count Form1 24 376 250 406 "$1" 2>/dev/null || echo 0)
    ((n > 30)) && return 0
    sleep 0.2
  done
  return 1
}

# wm_env_start_program TOOL: the native program, tracked; once its main window
# shows, its windows go beside a 1024-wide game when the display is our own.
# Sets WM_ENV_PROGRAM_PID; fails with a line on stderr when no window shows.
wm_env_start_program() {
  local form1 trace
  "$1" >/dev/null 2>&1 &
  WM_ENV_PROGRAM_PID=$!
  wm_env_track "$WM_ENV_PROGRAM_PID"
  form1=$(wm_wait_window Form1 30)
  if [[ -z "$form1" ]]; then
    echo "[wm_env] the program's window did not show" >&2
    return 1
  fi
  if [[ -n "$WM_ENV_PID" ]]; then
    trace=$(wm_wait_window Trace 10)
    timeout 5 xdotool windowmove "$form1" 1040 30 || true
    if [[ -n "$trace" ]]; then timeout 5 xdotool windowmove "$trace" 1040 550 || true; fi
  fi
}

# wm_env_casts_ended STATS SECONDS: waits, at most that long, until every cast
# the pond's statistics count has ended (the cycle under way finishes after a
# switch off).
wm_env_casts_ended() {
  local open='import json,sys; p=json.load(open(sys.argv[1])); sys.exit(0 if p["casts"] > p["catches"] + p["missedBites"] + p["castTimeouts"] + p["earlyHooks"] else 1)'
  for _ in $(seq "$2"); do
    python3 -c "$open" "$1" 2>/dev/null || return 0
    sleep 1
  done
}

wm_env_cleanup() {
  local rc=$? pid
  for pid in "${WM_ENV_TRACKED[@]}"; do wm_env_stop "$pid"; done
  if [[ -n "$WM_ENV_WORK" ]]; then rm -rf "$WM_ENV_WORK"; fi
  wm_env_stop "$WM_ENV_PID"
  if [[ -n "$WM_ENV_HOME" ]]; then rm -rf "$WM_ENV_HOME"; fi
  wine_env_cleanup
  return $rc
}
trap wm_env_cleanup EXIT

wm_env_ready() { timeout 5 xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q 'window id'; }

# The program looks windows up and activates them through the window manager.
if ! wm_env_ready; then
  # A home of its own: nothing of the user's configuration or session comes in.
  WM_ENV_HOME=$(mktemp -d /tmp/tolvank-wm.XXXXXX)
  HOME="$WM_ENV_HOME" XDG_CONFIG_HOME="$WM_ENV_HOME/.config" XDG_CACHE_HOME="$WM_ENV_HOME/.cache" \
    openbox --sm-disable >/dev/null 2>&1 &
  WM_ENV_PID=$!
  for _ in $(seq 100); do
    kill -0 "$WM_ENV_PID" 2>/dev/null || break
    wm_env_ready && break
    sleep 0.1
  done
  if ! wm_env_ready; then
    echo "[wm_env] openbox did not start" >&2
    exit 1
  fi
fi
