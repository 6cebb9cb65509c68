#!/usr/bin/env bash
# Runs the benchmarks of the native Linux build, each mode on a display of its
# own (a fresh Xvfb with the openbox window manager, as a desktop has one), and
# appends their BENCH-JSON lines to OUT.
#   run_linux.sh BUILD_DIR OUT
set -uo pipefail
BUILD=$1
OUT=$2
HERE=$(cd "$(dirname "$0")" && pwd)
source "$HERE/collect.sh"

BENCH="$BUILD/linux_bench"
# The screen of the Wine runs: both of the program's windows fit on it.
export TOLVANK_SCREEN=1600x1200x24

run_mode() {
  local seconds=$1
  shift
  bench_collect "$OUT" "linux_bench $*" env TOLVANK_X11_TEST_SECONDS="$seconds" \
    bash "$HERE/../tests/x11/x11_env.sh" --wm "$BENCH" "$@"
}

run_mode 150 watch --rounds=4
run_mode 150 search --count=5
run_mode 420 reaction --bites=10
run_mode 420 reaction --bites=10 --fps=30
run_mode 300 memo
run_mode 150 idle  # starts the tolvank built beside it
exit $BENCH_STATUS
