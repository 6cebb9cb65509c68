#!/usr/bin/env bash
# Runs one command in a KDE Plasma Wayland session of its own: KDE's
# compositor, kwin_wayland, on a virtual 1920x1080 output with Xwayland, under
# a D-Bus session of its own, as the unprivileged user of the sway sessions
# when run as root (session.sh). Debian's kwin_wayland carries a file
# capability (cap_sys_resource) that a container's bounding set may lack, and
# then cannot be executed: it runs from a copy without it, under the same
# file name (KWin's own Qt platform plugin loads only into kwin_wayland).
#
#   kwin_env.sh [--with NAME=FILE]... [--wine] program args...
#
# The command gets DISPLAY and XAUTHORITY (Xwayland), WAYLAND_DISPLAY and
# XDG_RUNTIME_DIR. TOLVANK_KWIN_LOG=FILE keeps what KWin says.
set -uo pipefail

SESSION_KIND=kwin
# shellcheck source=session.sh
source "$(dirname "${BASH_SOURCE[0]}")/session.sh"
session_parse "$@"
if [[ -n "$RULES" ]]; then
  session_log "--rules: KWin has no rules of the kind here"
  exit 2
fi
session_prepare

mkdir -m 0755 "$SESSION/kwin"
cp /usr/bin/kwin_wayland "$SESSION/kwin/kwin_wayland" && chmod 0755 "$SESSION/kwin/kwin_wayland"
WAYLAND_NAME=wayland-0
# KWin starts the last command once Xwayland is up, with DISPLAY and
# XAUTHORITY: it writes them down and ends.
"${AS_USER[@]}" "${BASE_ENV[@]}" sh -c 'echo $$ > "$1/bus.pid"; exec dbus-run-session -- sh -c '\''echo $$ > "$0/kwin.pid"; exec "$@"'\'' "$@"' \
  sh "$RUNTIME" "$SESSION/kwin/kwin_wayland" --virtual --xwayland --socket "$WAYLAND_NAME" --width 1920 --height 1080 \
  "sh -c 'echo \$DISPLAY \$XAUTHORITY > $RUNTIME/display.new && mv $RUNTIME/display.new $RUNTIME/display'" \
  >"${TOLVANK_KWIN_LOG:-/dev/null}" 2>&1 &
RUNNER_PID=$!
SESSION_PIDS=("$RUNNER_PID")

for _ in $(seq 300); do
  kill -0 "$RUNNER_PID" 2>/dev/null || break
  [[ -s "$RUNTIME/display" ]] && break
  sleep 0.1
done
KWIN_PID=$(cat "$RUNTIME/kwin.pid" 2>/dev/null)
BUS_PID=$(cat "$RUNTIME/bus.pid" 2>/dev/null)
SESSION_PIDS=($KWIN_PID $BUS_PID "$RUNNER_PID")
read -r DISPLAY_NAME AUTH <"$RUNTIME/display" 2>/dev/null
if [[ -z "${DISPLAY_NAME:-}" ]]; then
  session_log "kwin_wayland did not start (TOLVANK_KWIN_LOG=FILE keeps what it says)"
  exit 1
fi
SESSION_ENV=("${BASE_ENV[@]}" DISPLAY="$DISPLAY_NAME" XAUTHORITY="${AUTH:-}" WAYLAND_DISPLAY="$WAYLAND_NAME")

session_wait_x
session_wine
session_log "kwin_wayland $KWIN_PID as $SESSION_USER: display $DISPLAY_NAME, Wayland $WAYLAND_NAME"
session_run
