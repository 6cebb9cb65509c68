#!/usr/bin/env bash
# Runs the watch and reaction benchmarks of the native Linux build in a
# Wayland session (a headless sway with Xwayland, the sway rules the README
# gives players), each on a session of its own, and appends their BENCH-JSON
# lines to OUT.
#   run_wayland.sh BUILD_DIR OUT
set -uo pipefail
BUILD=$1
OUT=$2
HERE=$(cd "$(dirname "$0")" && pwd)
source "$HERE/collect.sh"

run_mode() {
  local seconds=$1
  shift
  bench_collect "$OUT" "linux_bench $* (Wayland)" env TOLVANK_X11_TEST_SECONDS="$seconds" \
    bash "$HERE/../tests/wayland/sway_env.sh" --rules "$HERE/../tests/wayland/player.sway" \
    "$BUILD/linux_bench" "$@"
}

run_mode 150 watch --rounds=4
run_mode 420 reaction --bites=10
exit $BENCH_STATUS
