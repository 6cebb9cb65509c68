#!/usr/bin/env bash
# Runs a test of the native program against pond.exe under Wine: a display
# with openbox, a Wine prefix, and TOLVANK_WINE_POND naming the pond. Without
# pond.exe (the windows preset not built) the test is skipped (status 77), or
# fails where TOLVANK_REQUIRE_ALL=1 (./run test builds every preset).
#   wine_pond_test.sh pond.exe program args...
set -uo pipefail
POND_EXE=$1
shift
if [[ ! -f "$POND_EXE" ]]; then
  echo "no $POND_EXE: build the windows preset first" >&2
  if [[ "${TOLVANK_REQUIRE_ALL:-0}" == 1 ]]; then exit 1; fi
  exit 77
fi
source "$(dirname "$0")/wine_wm_env.sh"
TOLVANK_WINE_POND="$POND_EXE" timeout -k 10 "${TOLVANK_X11_TEST_SECONDS:-540}" "$@"
