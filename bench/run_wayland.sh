#!/usr/bin/env bash
# Runs the watch and reaction benchmarks of the native Linux build in a
# Wayland session, each on a session of its own, and appends their BENCH-JSON
# lines to OUT: a headless sway with Xwayland and the sway rules the README
# gives players, or with `mutter` GNOME's compositor, headless with Xwayland.
#   run_wayland.sh BUILD_DIR OUT [sway|mutter]
set -uo pipefail
BUILD=$1
OUT=$2
COMPOSITOR=${3:-sway}
HERE=$(cd "$(dirname "$0")" && pwd)
source "$HERE/collect.sh"

case "$COMPOSITOR" in
  sway) SESSION=(bash "$HERE/../tests/wayland/sway_env.sh" --rules "$HERE/../tests/wayland/player.sway") ;;
  mutter) SESSION=(bash "$HERE/../tests/wayland/mutter_env.sh") ;;
  *)
    echo "run_wayland.sh: no compositor named $COMPOSITOR (sway or mutter)" >&2
    exit 2
    ;;
esac

run_mode() {
  local seconds=$1
  shift
  bench_collect "$OUT" "linux_bench $* (Wayland, $COMPOSITOR)" env TOLVANK_X11_TEST_SECONDS="$seconds" \
    "${SESSION[@]}" "$BUILD/linux_bench" "$@"
}

run_mode 150 watch --rounds=4
run_mode 420 reaction --bites=10
exit $BENCH_STATUS
