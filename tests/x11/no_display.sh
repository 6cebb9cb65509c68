#!/usr/bin/env bash
# The program started where no X server answers (no DISPLAY, or one that
# points nowhere) says in one line on standard error that it needs an X11
# session or Xwayland, and exits with status 1, without a crash.
#
#   no_display.sh PROGRAM
set -uo pipefail
program=$1
failed=0

check() {
  local what=$1
  shift
  local err status
  err=$(mktemp)
  timeout 20 "$@" "$program" >/dev/null 2>"$err"
  status=$?
  local lines
  lines=$(wc -l <"$err")
  if [[ $status -ne 1 ]]; then
    echo "$what: exit status $status, expected 1" >&2
    failed=1
  fi
  if [[ $lines -ne 1 ]] || ! grep -q "needs an X11 session or Xwayland" "$err"; then
    echo "$what: expected one line saying it needs an X11 session or Xwayland, got:" >&2
    cat "$err" >&2
    failed=1
  fi
  rm -f "$err"
}

check "DISPLAY unset" env -u DISPLAY -u WAYLAND_DISPLAY
# A display number no server of the tests takes, on a socket directory with none.
check "DISPLAY pointing nowhere" env -u WAYLAND_DISPLAY DISPLAY=:9999
check "DISPLAY empty" env -u WAYLAND_DISPLAY DISPLAY=
exit $failed
