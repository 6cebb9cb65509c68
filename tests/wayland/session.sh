# Sourced by the scripts that run one command in a Wayland session of their
# own (sway_env.sh, mutter_env.sh): what they share. The compositor and every
# client of the test run as one user: this one, or an unprivileged user (made
# if missing) when this is root, since a compositor may refuse root or admit
# only its own user to its Xwayland. Whatever way the script ends, what it
# started is ended by process id, and every wait is bounded.
#
# The sourcing script sets SESSION_KIND (the compositor's name, for messages),
# calls session_parse "$@", session_prepare, starts its compositor as
# "${AS_USER[@]}" "${BASE_ENV[@]}" ... in "$SESSION" and adds its process ids
# to SESSION_PIDS (stopped first to last), then sets SESSION_ENV (BASE_ENV with
# the session's display variables) and calls session_wait_x, session_wine and
# session_run.
#
# Options: --with NAME=FILE (the program and every FILE are copied to a
# directory the user can read, since the build may lie under a home it cannot
# enter; NAME then names the copy; without one of the FILEs the run is skipped,
# status 77, or fails where TOLVANK_REQUIRE_ALL=1), --wine (a Wine prefix of the command's own, owned by that user),
# --rules FILE (kept in RULES for the compositor that has rules).
# TOLVANK_* and GTEST_* variables pass through; TOLVANK_SWAY_USER names the
# user (tolvank-wl).

: "${TOLVANK_X11_TEST_SECONDS:=300}"
: "${TOLVANK_SWAY_USER:=tolvank-wl}"

WITH=()
WINE=0
RULES=""
SESSION=""
SESSION_PIDS=()
PREFIX=""
AS_USER=()
PASS_ENV=()

# shellcheck source=../x11/stop_pid.sh
source "$(dirname "${BASH_SOURCE[0]}")/../x11/stop_pid.sh"

session_log() { echo "[${SESSION_KIND}_env] $*" >&2; }

session_cleanup() {
  local rc=$? pid
  if [[ -n "$PREFIX" && -d "$PREFIX" ]]; then
    timeout 20 "${AS_USER[@]}" env WINEPREFIX="$PREFIX" wineserver -k >/dev/null 2>&1 || true
    timeout 20 "${AS_USER[@]}" env WINEPREFIX="$PREFIX" wineserver -w >/dev/null 2>&1 || true
  fi
  for pid in "${SESSION_PIDS[@]}"; do stop_pid "$pid"; done
  if [[ -n "$SESSION" ]]; then rm -rf "$SESSION"; fi
  return $rc
}
trap session_cleanup EXIT
trap 'exit 130' INT TERM

# session_parse ARGS...: the options; what follows them is the command (COMMAND).
session_parse() {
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
        RULES=$(readlink -f "$2")
        shift 2
        ;;
      *) break ;;
    esac
  done
  if [[ $# -eq 0 ]]; then
    echo "usage: ${SESSION_KIND}_env.sh [--with NAME=FILE]... [--wine] [--rules FILE] program args..." >&2
    exit 2
  fi
  COMMAND=("$@")
}

# stage FILE: its copy in the stage directory, under a name of its own.
stage() {
  local file=$1 copy
  copy="$STAGE/$(printf '%02d' "$(ls "$STAGE" | wc -l)")-$(basename "$file")"
  cp "$file" "$copy" && chmod a+rx "$copy" && echo "$copy"
}

# session_prepare: the user, the session's directory (SESSION, with the
# runtime directory RUNTIME, mode 0700, the user's), the staged copies and
# BASE_ENV, the environment of everything run as the session's user: nothing
# of the caller's session comes in.
session_prepare() {
  if [[ $(id -u) -eq 0 ]]; then
    if ! id -u "$TOLVANK_SWAY_USER" >/dev/null 2>&1; then
      # Two runs may make it at once: the loser's useradd fails, the user exists.
      useradd -m -s /bin/sh "$TOLVANK_SWAY_USER" >/dev/null 2>&1 || true
      if ! id -u "$TOLVANK_SWAY_USER" >/dev/null 2>&1; then
        session_log "could not make the user $TOLVANK_SWAY_USER"
        exit 1
      fi
    fi
    AS_USER=(runuser -u "$TOLVANK_SWAY_USER" --)
    SESSION_USER=$TOLVANK_SWAY_USER
  else
    SESSION_USER=$(id -un)
  fi
  USER_HOME=$(getent passwd "$SESSION_USER" | cut -d: -f6)

  SESSION=$(mktemp -d "/tmp/tolvank-$SESSION_KIND.XXXXXX")
  chmod 0755 "$SESSION"
  RUNTIME="$SESSION/runtime"
  STAGE="$SESSION/stage"
  mkdir -m 0700 "$RUNTIME"
  mkdir -m 0755 "$STAGE"
  if [[ ${#AS_USER[@]} -gt 0 ]]; then chown "$SESSION_USER" "$RUNTIME"; fi

  local spec name file with_names=" "
  for spec in "${WITH[@]}"; do
    name=${spec%%=*}
    file=${spec#*=}
    with_names+="$name "
    if [[ ! -f "$file" ]]; then
      # On a machine ./run test set up nothing may skip.
      if [[ "${TOLVANK_REQUIRE_ALL:-0}" == 1 ]]; then
        session_log "no $file: the preset that makes it is not built"
        exit 1
      fi
      session_log "no $file: skipped (the preset that makes it is not built)"
      exit 77
    fi
    PASS_ENV+=("$name=$(stage "$file")")
  done
  if [[ -f "${COMMAND[0]}" ]]; then COMMAND[0]=$(stage "${COMMAND[0]}"); fi
  while IFS='=' read -r name _; do
    [[ "$with_names" == *" $name "* ]] || PASS_ENV+=("$name=${!name}")
  done < <(env | grep -E '^(TOLVANK|GTEST)_[A-Za-z0-9_]*=' || true)

  BASE_ENV=(env -i PATH=/usr/local/bin:/usr/bin:/bin HOME="$USER_HOME" USER="$SESSION_USER"
    LANG="${LANG:-C.UTF-8}" XDG_RUNTIME_DIR="$RUNTIME")
  cd "$SESSION" || exit 1
}

# session_wait_x: waits until Xwayland answers (it may start with its first client).
session_wait_x() {
  for _ in $(seq 60); do
    if timeout 5 "${AS_USER[@]}" "${SESSION_ENV[@]}" xdpyinfo >/dev/null 2>&1; then return 0; fi
    sleep 0.2
  done
  session_log "Xwayland does not answer"
  exit 1
}

# session_wine: with --wine, a fresh prefix in SESSION_ENV, booted.
session_wine() {
  [[ $WINE -eq 1 ]] || return 0
  PREFIX="$SESSION/wine"
  mkdir -m 0755 "$PREFIX"
  if [[ ${#AS_USER[@]} -gt 0 ]]; then chown "$SESSION_USER" "$PREFIX"; fi
  SESSION_ENV+=(WINEPREFIX="$PREFIX" WINEARCH=win64 WINEDEBUG=-all
    WINEDLLOVERRIDES="mscoree=;mshtml=;winemenubuilder.exe=")
  session_log "Wine prefix $PREFIX: wineboot"
  # A boot that fails is tried once more, after its wineserver is gone; what it
  # said is shown if the second fails too.
  local attempt
  for attempt in 1 2; do
    if timeout 180 "${AS_USER[@]}" "${SESSION_ENV[@]}" wineboot -i >"$SESSION/wineboot.log" 2>&1; then break; fi
    timeout 30 "${AS_USER[@]}" "${SESSION_ENV[@]}" wineserver -k >/dev/null 2>&1 || true
    if [[ $attempt -eq 2 ]]; then
      session_log "wineboot -i failed or timed out: $(tail -n 3 "$SESSION/wineboot.log" | tr '\n' ' ')"
      exit 1
    fi
    session_log "wineboot -i failed; once more"
  done
  timeout 120 "${AS_USER[@]}" "${SESSION_ENV[@]}" wineserver -w >/dev/null 2>&1 || true
}

# session_run: the command, bounded, as the session's user.
session_run() {
  timeout -k 10 "$TOLVANK_X11_TEST_SECONDS" "${AS_USER[@]}" "${SESSION_ENV[@]}" "${PASS_ENV[@]}" "${COMMAND[@]}"
}
