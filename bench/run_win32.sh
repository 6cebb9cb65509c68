#!/usr/bin/env bash
# Runs the Win32 benchmarks under Wine in a fresh Xvfb, one mode after the
# other in the same Wine prefix, and appends their BENCH-JSON lines to OUT.
#   run_win32.sh BUILD_DIR OUT
set -uo pipefail
BUILD=$1
OUT=$2
HERE=$(cd "$(dirname "$0")" && pwd)
source "$HERE/../tests/e2e/wine_env.sh"

BENCH="$BUILD/win32_bench.exe"

status=0
run_mode() {
  local seconds=$1 out
  shift
  echo "[bench] win32_bench $*" >&2
  out=$(mktemp)
  wine_run "$seconds" "$BENCH" "$@" >"$out" 2>/dev/null || status=1
  if grep -aq '^BENCH-JSON: ' "$out"; then
    grep -a '^BENCH-JSON: ' "$out" | sed 's/^BENCH-JSON: //' | tr -d '\r' >>"$OUT"
  else
    echo "[bench] no figures from win32_bench $*" >&2
    status=1
  fi
  rm -f "$out"
}

run_mode 150 watch --rounds=4
run_mode 150 search --count=5
run_mode 420 reaction --bites=10
run_mode 300 memo
run_mode 150 idle  # starts the tolvank.exe built beside it
exit $status
