#!/usr/bin/env bash
# Runs one command in a Wayland session of its own: a headless sway with
# Xwayland, as players on Wayland desktops run the tool and the game (X
# clients of Xwayland). sway refuses to run as root and its Xwayland admits
# only sway's own user, so as root the session and every client of the test
# run as an unprivileged user (made if missing); as any other user, as that
# user. Whatever way the script ends, what it started is ended by process id,
# and every wait is bounded.
#
#   sway_env.sh [--with NAME=FILE]... [--wine] [--rules FILE] program args...
#
# The program and every FILE are copied to a directory the user can read (the
# build may lie under a home it cannot enter); NAME then names the copy in the
# command's environment. Without one of the FILEs the run is skipped (status 77),
# or fails where TOLVANK_REQUIRE_ALL=1. --wine gives the command a Wine prefix of its own,
# owned by that user. --rules FILE adds sway commands to the session's
# configuration (for_window rules, as a player writes them).
#
# The command gets DISPLAY (Xwayland), WAYLAND_DISPLAY, XDG_RUNTIME_DIR and
# SWAYSOCK; TOLVANK_* and GTEST_* variables pass through.
# TOLVANK_SWAY_USER names the user (tolvank-wl); TOLVANK_SWAY_LOG=FILE keeps
# what sway says.
set -uo pipefail

: "${TOLVANK_X11_TEST_SECONDS:=300}"
: "${TOLVANK_SWAY_USER:=tolvank-wl}"

WITH=()
WINE=0
RULES=""
while [[ $# -gt 0 ]]; do
  case "$1" in
    --with)
      WITH+=("$2")
      shift 2
      ;;
    --wine)
      WINE=1
      shift
      ;;
    --rules)
      RULES=$2
      shift 2
      ;;
    *) break ;;
  esac
done
if [[ $# -eq 0 ]]; then
  echo "usage: sway_env.sh [--with NAME=FILE]... [--wine] [--rules FILE] program args..." >&2
  exit 2
fi

sway_env_log() { echo "[sway_env] $*" >&2; }

for tool in sway Xwayland xdpyinfo; do
  if ! command -v "$tool" >/dev/null 2>&1; then
    sway_env_log "no $tool: install the packages of ./run's PACKAGES list"
    exit 1
  fi
done

SESSION=""
SWAY_PID=""
RUNNER_PID=""
PREFIX=""
AS_USER=()

# shellcheck source=../x11/stop_pid.sh
source "$(dirname "${BASH_SOURCE[0]}")/../x11/stop_pid.sh"

cleanup() {
  local rc=$?
  if [[ -n "$PREFIX" && -d "$PREFIX" ]]; then
    timeout 20 "${AS_USER[@]}" env WINEPREFIX="$PREFIX" wineserver -k >/dev/null 2>&1 || true
    timeout 20 "${AS_USER[@]}" env WINEPREFIX="$PREFIX" wineserver -w >/dev/null 2>&1 || true
  fi
  # sway first (it ends its Xwayland), then the runuser that waits for it.
  stop_pid "$SWAY_PID"
  stop_pid "$RUNNER_PID"
  if [[ -n "$SESSION" ]]; then rm -rf "$SESSION"; fi
  return $rc
}
trap cleanup EXIT
trap 'exit 130' INT TERM

# The user of the session: this one unless it is root.
if [[ $(id -u) -eq 0 ]]; then
  if ! id -u "$TOLVANK_SWAY_USER" >/dev/null 2>&1; then
    # Two runs may make it at once: the loser's useradd fails, the user exists.
    useradd -m -s /bin/sh "$TOLVANK_SWAY_USER" >/dev/null 2>&1 || true
    if ! id -u "$TOLVANK_SWAY_USER" >/dev/null 2>&1; then
      sway_env_log "could not make the user $TOLVANK_SWAY_USER"
      exit 1
    fi
  fi
  AS_USER=(runuser -u "$TOLVANK_SWAY_USER" --)
  SESSION_USER=$TOLVANK_SWAY_USER
else
  SESSION_USER=$(id -un)
fi
USER_HOME=$(getent passwd "$SESSION_USER" | cut -d: -f6)

# The session's directory: the runtime directory sway wants (mode 0700, the
# user's) and, beside it, the copies the user runs.
SESSION=$(mktemp -d /tmp/tolvank-sway.XXXXXX)
chmod 0755 "$SESSION"
RUNTIME="$SESSION/runtime"
STAGE="$SESSION/stage"
mkdir -m 0700 "$RUNTIME"
mkdir -m 0755 "$STAGE"
if [[ ${#AS_USER[@]} -gt 0 ]]; then chown "$SESSION_USER" "$RUNTIME"; fi

# stage FILE: its copy in the stage directory, under a name of its own.
stage() {
  local file=$1 copy
  copy="$STAGE/$(printf '%02d' "$(ls "$STAGE" | wc -l)")-$(basename "$file")"
  cp "$file" "$copy" && chmod a+rx "$copy" && echo "$copy"
}

PASS_ENV=()
WITH_NAMES=" "
for spec in "${WITH[@]}"; do
  WITH_NAMES+="${spec%%=*} "
  name=${spec%%=*}
  file=${spec#*=}
  if [[ ! -f "$file" ]]; then
    if [[ "${TOLVANK_REQUIRE_ALL:-0}" == 1 ]]; then
      sway_env_log "no $file: the preset that makes it is not built"
      exit 1
    fi
    sway_env_log "no $file: skipped (the preset that makes it is not built)"
    exit 77
  fi
  PASS_ENV+=("$name=$(stage "$file")")
done
PROGRAM=$1
shift
if [[ -f "$PROGRAM" ]]; then PROGRAM=$(stage "$PROGRAM"); fi
while IFS='=' read -r name _; do
  [[ "$WITH_NAMES" == *" $name "* ]] || PASS_ENV+=("$name=${!name}")
done < <(env | grep -E '^(TOLVANK|GTEST)_[A-Za-z0-9_]*=' || true)

CONFIG="$SESSION/config"
{
  echo "xwayland enable"
  echo "output HEADLESS-1 resolution 1920x1080 position 0 0"
  # Where the command learns the Xwayland display: sway gives it to what it starts.
  echo "exec echo \"\$DISPLAY\" > $RUNTIME/display"
  if [[ -n "$RULES" ]]; then cat "$RULES"; fi
} >"$CONFIG"
chmod a+r "$CONFIG"

# The environment of everything run as the session's user: nothing of the
# caller's session comes in.
BASE_ENV=(env -i PATH=/usr/local/bin:/usr/bin:/bin HOME="$USER_HOME" USER="$SESSION_USER"
  LANG="${LANG:-C.UTF-8}" XDG_RUNTIME_DIR="$RUNTIME")

cd "$SESSION" || exit 1
"${AS_USER[@]}" "${BASE_ENV[@]}" WLR_BACKENDS=headless WLR_LIBINPUT_NO_DEVICES=1 WLR_RENDERER=pixman \
  sway -c "$CONFIG" >"${TOLVANK_SWAY_LOG:-/dev/null}" 2>&1 &
RUNNER_PID=$!
if [[ ${#AS_USER[@]} -eq 0 ]]; then SWAY_PID=$RUNNER_PID; fi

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
  sway_env_log "sway did not start (TOLVANK_SWAY_LOG=FILE keeps what it says)"
  exit 1
fi
SWAY_PID=$(basename "$SOCKET" | cut -d. -f3)
WAYLAND_NAME=$(basename "$(ls "$RUNTIME"/wayland-* 2>/dev/null | grep -v '\.lock$' | head -n 1)")
SESSION_ENV=("${BASE_ENV[@]}" DISPLAY="$DISPLAY_NAME" WAYLAND_DISPLAY="$WAYLAND_NAME" SWAYSOCK="$SOCKET")

# Xwayland starts with its first client: the first answer may take a while.
answered=0
for _ in $(seq 60); do
  if timeout 5 "${AS_USER[@]}" "${SESSION_ENV[@]}" xdpyinfo >/dev/null 2>&1; then
    answered=1
    break
  fi
  sleep 0.2
done
if [[ $answered -eq 0 ]]; then
  sway_env_log "Xwayland does not answer on $DISPLAY_NAME"
  exit 1
fi

if [[ $WINE -eq 1 ]]; then
  PREFIX="$SESSION/wine"
  mkdir -m 0755 "$PREFIX"
  if [[ ${#AS_USER[@]} -gt 0 ]]; then chown "$SESSION_USER" "$PREFIX"; fi
  SESSION_ENV+=(WINEPREFIX="$PREFIX" WINEARCH=win64 WINEDEBUG=-all
    WINEDLLOVERRIDES="mscoree=;mshtml=;winemenubuilder.exe=")
  sway_env_log "Wine prefix $PREFIX: wineboot"
  if ! timeout 180 "${AS_USER[@]}" "${SESSION_ENV[@]}" wineboot -i >/dev/null 2>&1; then
    sway_env_log "wineboot -i failed or timed out"
    exit 1
  fi
  timeout 120 "${AS_USER[@]}" "${SESSION_ENV[@]}" wineserver -w >/dev/null 2>&1 || true
fi

sway_env_log "sway $SWAY_PID as $SESSION_USER: display $DISPLAY_NAME, Wayland $WAYLAND_NAME"
timeout -k 10 "$TOLVANK_X11_TEST_SECONDS" "${AS_USER[@]}" "${SESSION_ENV[@]}" "${PASS_ENV[@]}" \
  "$PROGRAM" "$@"
