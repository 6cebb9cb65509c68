#!/usr/bin/env bash
# Runs one command in a GNOME Wayland session of its own: GNOME's compositor,
# mutter, headless with Xwayland and a 1920x1080 virtual monitor, under a D-Bus
# session of its own. As root the session and every client of the test run as
# the unprivileged user of the sway sessions (session.sh), as on a player's
# desktop.
#
#   mutter_env.sh [--with NAME=FILE]... [--wine] program args...
#
# The command gets DISPLAY (Xwayland), XAUTHORITY, WAYLAND_DISPLAY and
# XDG_RUNTIME_DIR. TOLVANK_MUTTER_LOG=FILE keeps what mutter says;
# TOLVANK_MUTTER_MONITOR=WxH@R sets the virtual monitor (1920x1080@10).
set -uo pipefail

SESSION_KIND=mutter
# shellcheck source=session.sh
source "$(dirname "${BASH_SOURCE[0]}")/session.sh"
session_parse "$@"
for tool in mutter dbus-run-session Xwayland xdpyinfo; do
  if ! command -v "$tool" >/dev/null 2>&1; then
    session_log "no $tool: install the packages of ./run's PACKAGES list"
    exit 1
  fi
done
if [[ -n "$RULES" ]]; then
  session_log "--rules: mutter has no rules of the kind"
  exit 2
fi
session_prepare

# mutter's Xwayland puts its sockets in /tmp/.X11-unix and, as any user but
# root, refuses a directory that is not world-writable and sticky (the one it
# makes itself when it is missing is not).
if [[ $(id -u) -eq 0 ]]; then
  mkdir -p /tmp/.X11-unix
  chown root:root /tmp/.X11-unix
  chmod 1777 /tmp/.X11-unix
fi

LOG=${TOLVANK_MUTTER_LOG:-$SESSION/mutter.log}
# Headless, mutter composites on the CPU (llvmpipe): at 60 frames a second it
# takes a whole core of two, and Wine's frames come late. The tool reads what
# X clients draw from Xwayland, which does not wait for the compositor's frames.
: "${TOLVANK_MUTTER_MONITOR:=1920x1080@10}"
WAYLAND_NAME=wayland-0
# The shells record the process ids of dbus-run-session and of mutter, which
# they become; mutter ends its Xwayland, dbus-run-session its bus.
"${AS_USER[@]}" "${BASE_ENV[@]}" sh -c 'echo $$ > "$1/bus.pid"; exec dbus-run-session -- sh -c '\''echo $$ > "$0/mutter.pid"; exec "$@"'\'' "$@"' \
  sh "$RUNTIME" mutter --headless --wayland --virtual-monitor "$TOLVANK_MUTTER_MONITOR" --wayland-display="$WAYLAND_NAME" \
  >"$LOG" 2>&1 &
RUNNER_PID=$!
SESSION_PIDS=("$RUNNER_PID")

# The log names the public X display once Xwayland is up.
DISPLAY_NAME=""
for _ in $(seq 300); do
  kill -0 "$RUNNER_PID" 2>/dev/null || break
  DISPLAY_NAME=$(sed -n 's/.*Using public X11 display \(:[0-9]*\).*/\1/p' "$LOG" | head -n 1)
  [[ -n "$DISPLAY_NAME" ]] && break
  sleep 0.1
done
MUTTER_PID=$(cat "$RUNTIME/mutter.pid" 2>/dev/null)
BUS_PID=$(cat "$RUNTIME/bus.pid" 2>/dev/null)
SESSION_PIDS=($MUTTER_PID $BUS_PID "$RUNNER_PID")
AUTH=$(ls "$RUNTIME"/.mutter-Xwaylandauth.* 2>/dev/null | head -n 1)
if [[ -z "$DISPLAY_NAME" || -z "$AUTH" ]]; then
  session_log "mutter did not start: $(grep -m 1 -E 'ERROR|rror' "$LOG")"
  exit 1
fi
SESSION_ENV=("${BASE_ENV[@]}" DISPLAY="$DISPLAY_NAME" XAUTHORITY="$AUTH" WAYLAND_DISPLAY="$WAYLAND_NAME")

session_wait_x
session_wine
session_log "mutter $MUTTER_PID as $SESSION_USER: display $DISPLAY_NAME, Wayland $WAYLAND_NAME"
session_run
