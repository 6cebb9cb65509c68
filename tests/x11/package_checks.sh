#!/usr/bin/env bash
# Shared by the package tests (sourced): the counted checks, a work folder
# removed on exit with the programs started from it, and waits for windows.
#   package_checks.sh NAME: WORK is a fresh /tmp/tolvank-NAME.XXXXXX.

FAILURES=0
fail() { echo "FAIL: $*" >&2; FAILURES=$((FAILURES + 1)); }
ok() { echo "ok: $*" >&2; }
# expect TEXT COMMAND...: the command succeeds.
expect() {
  local text=$1
  shift
  if "$@"; then ok "$text"; else fail "$text"; fi
}

WORK=$(mktemp -d "/tmp/tolvank-$1.XXXXXX")
PIDS=()
cleanup() {
  local pid
  for pid in "${PIDS[@]}"; do kill "$pid" 2>/dev/null; done
  rm -rf "$WORK"
}
trap cleanup EXIT

# wait_window TITLE SECONDS
wait_window() {
  local end=$((SECONDS + $2))
  while ((SECONDS < end)); do
    [[ -n $(timeout 5 xdotool search --name "^$1\$" 2>/dev/null) ]] && return 0
    sleep 0.3
  done
  return 1
}

# stop_programs: every program in PIDS asked to end, killed after 5 seconds.
stop_programs() {
  local pid
  for pid in "${PIDS[@]}"; do kill "$pid" 2>/dev/null; done
  for pid in "${PIDS[@]}"; do
    for _ in $(seq 50); do kill -0 "$pid" 2>/dev/null || break; sleep 0.1; done
    kill -9 "$pid" 2>/dev/null
  done
  PIDS=()
}

# finish WHAT: the status from the failures counted.
finish() {
  if ((FAILURES > 0)); then
    echo "$FAILURES failure(s)" >&2
    exit 1
  fi
  echo "all $1 checks passed" >&2
}
