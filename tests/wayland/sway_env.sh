#!/usr/bin/env bash
# Runs one command in a Wayland session of its own: a headless sway with
# Xwayland, as players on Wayland desktops run the tool and the game (X
# clients of Xwayland). sway refuses to run as root and its Xwayland admits
# only sway's own user: as root the session and every client of the test run
# as an unprivileged user (session.sh).
#
#   sway_env.sh [--with NAME=FILE]... [--wine] [--rules FILE] program args...
#
# --rules FILE adds sway commands to the session's configuration (for_window
# rules, as a player writes them); the other options are session.sh's.
# The command gets DISPLAY (Xwayland), WAYLAND_DISPLAY, XDG_RUNTIME_DIR and
# SWAYSOCK. TOLVANK_SWAY_LOG=FILE keeps what sway says.
set -uo pipefail

SESSION_KIND=sway
# shellcheck source=session.sh
source "$(dirname "${BASH_SOURCE[0]}")/session.sh"
session_parse "$@"
for tool in sway Xwayland xdpyinfo; do
  if ! command -v "$tool" >/dev/null 2>&1; then
    session_log "no $tool: install the packages of ./run's PACKAGES list"
    exit 1
  fi
done
session_prepare

CONFIG="$SESSION/config"
{
  echo "xwayland enable"
  echo "output HEADLESS-1 resolution 1920x1080 position 0 0"
  # Where the command learns the Xwayland display: sway gives it to what it starts.
  echo "exec echo \"\$DISPLAY\" > $RUNTIME/display"
  if [[ -n "$RULES" ]]; then cat "$RULES"; fi
} >"$CONFIG"
chmod a+r "$CONFIG"

"${AS_USER[@]}" "${BASE_ENV[@]}" WLR_BACKENDS=headless WLR_LIBINPUT_NO_DEVICES=1 WLR_RENDERER=pixman \
  sway -c "$CONFIG" >"${TOLVANK_SWAY_LOG:-/dev/null}" 2>&1 &
RUNNER_PID=$!
# sway first (it ends its Xwayland), then the runuser that waits for it.
SESSION_PIDS=("$RUNNER_PID")

# sway's socket names its process; the exec line names the display.
SOCKET=""
DISPLAY_NAME=""
for _ in $(seq 200); do
  kill -0 "$RUNNER_PID" 2>/dev/null || break
  SOCKET=$(ls "$RUNTIME"/sway-ipc.*.sock 2>/dev/null | head -n 1)
  [[ -s "$RUNTIME/display" ]] && DISPLAY_NAME=$(cat "$RUNTIME/display")
  [[ -n "$SOCKET" && -n "$DISPLAY_NAME" ]] && break
  sleep 0.1
done
if [[ -z "$SOCKET" || -z "$DISPLAY_NAME" ]]; then
  session_log "sway did not start (TOLVANK_SWAY_LOG=FILE keeps what it says)"
  exit 1
fi
SWAY_PID=$(basename "$SOCKET" | cut -d. -f3)
SESSION_PIDS=("$SWAY_PID" "${SESSION_PIDS[@]}")
WAYLAND_NAME=$(basename "$(ls "$RUNTIME"/wayland-* 2>/dev/null | grep -v '\.lock$' | head -n 1)")
SESSION_ENV=("${BASE_ENV[@]}" DISPLAY="$DISPLAY_NAME" WAYLAND_DISPLAY="$WAYLAND_NAME" SWAYSOCK="$SOCKET")

session_wait_x
session_wine
session_log "sway $SWAY_PID as $SESSION_USER: display $DISPLAY_NAME, Wayland $WAYLAND_NAME"
session_run
