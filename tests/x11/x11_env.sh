#!/usr/bin/env bash
# Runs one command on an X display of its own: a fresh Xvfb, and the openbox
# window manager with --wm, or KDE's, kwin_x11, with --kwin. Whatever way the
# script ends, what it started is ended by process id, and every wait is
# bounded.
#
#   x11_env.sh [--wm | --kwin] program args...
#
# TOLVANK_WM_LOG=FILE keeps what the window manager says.
set -uo pipefail

: "${TOLVANK_SCREEN:=1280x1024x24}"
: "${TOLVANK_X11_TEST_SECONDS:=300}"

WM=""
case "${1:-}" in
  --wm)
    WM=openbox
    shift
    ;;
  --kwin)
    WM=kwin
    shift
    ;;
esac

XVFB_PID=""
WM_PID=""
WM_HOME=""
KWIN_PIDS=()

x11_env_log() { echo "[x11_env] $*" >&2; }

# shellcheck source=stop_pid.sh
source "$(dirname "${BASH_SOURCE[0]}")/stop_pid.sh"

cleanup() {
  local rc=$? pid
  for pid in "${KWIN_PIDS[@]}"; do stop_pid "$pid"; done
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

# kwin_x11 under a D-Bus session of its own, with KDE's shortcut service
# (kglobalaccel5) that it has the bus start, at KDE's defaults but for the one
# the README has players change: Ctrl+F1, "Switch to Desktop 1", freed for the
# tool. Compositing off: Xvfb has no GL.
start_kwin() {
  WM_HOME=$(mktemp -d /tmp/tolvank-kwin.XXXXXX)
  mkdir -p "$WM_HOME/.config" && mkdir -m 0700 "$WM_HOME/runtime"
  printf '[kwin]\nSwitch to Desktop 1=none,Ctrl+F1,Switch to Desktop 1\n' >"$WM_HOME/.config/kglobalshortcutsrc"
  # The shells record the process ids of dbus-run-session and of kwin_x11, which they become.
  HOME="$WM_HOME" XDG_CONFIG_HOME="$WM_HOME/.config" XDG_CACHE_HOME="$WM_HOME/.cache" \
    XDG_DATA_HOME="$WM_HOME/.local/share" XDG_RUNTIME_DIR="$WM_HOME/runtime" KWIN_COMPOSE=N \
    sh -c 'echo $$ > "$1/bus.pid"; exec dbus-run-session -- sh -c '\''echo $$ > "$0/kwin.pid"; echo "$DBUS_SESSION_BUS_ADDRESS" > "$0/bus"; exec kwin_x11'\'' "$1"' \
    sh "$WM_HOME" >"${TOLVANK_WM_LOG:-/dev/null}" 2>&1 &
  WM_PID=$!
  local ready=0 kwin="" accel=""
  for _ in $(seq 200); do
    if ! kill -0 "$WM_PID" 2>/dev/null; then break; fi
    if wm_ready; then
      ready=1
      break
    fi
    sleep 0.1
  done
  kwin=$(cat "$WM_HOME/kwin.pid" 2>/dev/null)
  KWIN_PIDS=($kwin)
  if [[ $ready -eq 0 ]]; then
    x11_env_log "kwin_x11 did not start"
    return 1
  fi
  # The bus started kglobalaccel5 apart from it: its id, from the bus, to end it too.
  for _ in $(seq 100); do
    accel=$(timeout 5 env DBUS_SESSION_BUS_ADDRESS="$(cat "$WM_HOME/bus")" dbus-send --session --print-reply \
      --dest=org.freedesktop.DBus /org/freedesktop/DBus org.freedesktop.DBus.GetConnectionUnixProcessID \
      string:org.kde.kglobalaccel 2>/dev/null | awk '/uint32/ {print $2}')
    [[ -n "$accel" ]] && break
    sleep 0.1
  done
  if [[ -z "$accel" ]]; then
    x11_env_log "kglobalaccel5 did not start"
    return 1
  fi
  KWIN_PIDS=($kwin "$accel")
}

start_xvfb || exit 1
case "$WM" in
  openbox) start_wm || exit 1 ;;
  kwin) start_kwin || exit 1 ;;
esac
x11_env_log "display $DISPLAY, window manager: ${WM:-none}"

timeout -k 10 "$TOLVANK_X11_TEST_SECONDS" "$@"
