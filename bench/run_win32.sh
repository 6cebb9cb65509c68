#!/usr/bin/env bash
# Runs the Win32 benchmarks under Wine in a fresh Xvfb, one mode after the
# other in the same Wine prefix, and appends their BENCH-JSON lines to OUT.
#   run_win32.sh BUILD_DIR OUT
set -uo pipefail
BUILD=$1
OUT=$2
HERE=$(cd "$(dirname "$0")" && pwd)
source "$HERE/../tests/e2e/wine_env.sh"
source "$HERE/collect.sh"

BENCH="$BUILD/win32_bench.exe"

run_mode() {
  local seconds=$1
  shift
  bench_collect "$OUT" "win32_bench $*" wine_run "$seconds" "$BENCH" "$@"
}

run_mode 150 watch --rounds=4
run_mode 150 search --count=5
run_mode 420 reaction --bites=10
run_mode 420 reaction --bites=10 --fps=30
run_mode 300 memo
run_mode 150 idle  # starts the tolvank.exe built beside it
exit $BENCH_STATUS
