#!/usr/bin/env bash
# Runs one command on an X display of its own: a fresh Xvfb, and the openbox
# window manager with --wm. Whatever way the script ends, what it started is
# ended by process id, and every wait is bounded.
#
#   x11_env.sh [--wm] program args...
#
# TOLVANK_WM_LOG=FILE keeps what the window manager says.
set -uo pipefail

: "${TOLVANK_SCREEN:=1280x1024x24}"
: "${TOLVANK_X11_TEST_SECONDS:=300}"

WM=0
if [[ "${1:-}" == --wm ]]; then
  WM=1
  shift
fi

XVFB_PID=""
WM_PID=""
WM_HOME=""

x11_env_log() { echo "[x11_env] $*" >&2; }

# shellcheck source=stop_pid.sh
source "$(dirname "${BASH_SOURCE[0]}")/stop_pid.sh"

cleanup() {
  local rc=$?
  stop_pid "$WM_PID"
  stop_pid "$XVFB_PID"
  if [[ -n "$WM_HOME" ]]; then rm -rf "$WM_HOME"; fi
  return $rc
}
trap cleanup EXIT
trap 'exit 130' INT TERM

display_answers() { timeout 5 xdpyinfo -display "$1" >/dev/null 2>&1; }

# The first free display from :160 (the Wine tests take :90 to :150). Two runs
# starting at once may pick the same number: the loser's server exits and it
# tries the next.
start_xvfb() {
  local d
  for d in $(seq 160 220); do
    [[ -e /tmp/.X$d-lock || -e /tmp/.X11-unix/X$d ]] && continue
    Xvfb ":$d" -screen 0 "$TOLVANK_SCREEN" -nolisten tcp -noreset >/dev/null 2>&1 &
    XVFB_PID=$!
    for _ in $(seq 100); do
      if ! kill -0 "$XVFB_PID" 2>/dev/null; then break; fi
      if display_answers ":$d"; then
        export DISPLAY=":$d"
        return 0
      fi
      sleep 0.1
    done
    stop_pid "$XVFB_PID"
    XVFB_PID=""
  done
  x11_env_log "no free X display between :160 and :220"
  return 1
}

wm_ready() { timeout 5 xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q 'window id'; }

start_wm() {
  # A home of its own: nothing of the user's configuration or session comes in.
  WM_HOME=$(mktemp -d /tmp/tolvank-x11.XXXXXX)
  HOME="$WM_HOME" XDG_CONFIG_HOME="$WM_HOME/.config" XDG_CACHE_HOME="$WM_HOME/.cache" \
    openbox --sm-disable >"${TOLVANK_WM_LOG:-/dev/null}" 2>&1 &
  WM_PID=$!
  for _ in $(seq 100); do
    if ! kill -0 "$WM_PID" 2>/dev/null; then break; fi
    if wm_ready; then return 0; fi
    sleep 0.1
  done
  x11_env_log "openbox did not start"
  return 1
}

start_xvfb || exit 1
if [[ $WM -eq 1 ]]; then start_wm || exit 1; fi
x11_env_log "display $DISPLAY, window manager: $([[ $WM -eq 1 ]] && echo openbox || echo none)"

timeout -k 10 "$TOLVANK_X11_TEST_SECONDS" "$@"
