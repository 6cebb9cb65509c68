# Sourced by the run scripts of the desktop benchmarks.
#
#   bench_collect OUT LABEL command args...
#
# runs one benchmark mode and appends the BENCH-JSON lines it prints to OUT;
# BENCH_STATUS turns 1 when a mode fails or prints no figures.

BENCH_STATUS=0

bench_collect() {
  local out=$1 label=$2 printed
  shift 2
  echo "[bench] $label" >&2
  printed=$(mktemp)
  "$@" >"$printed" 2>/dev/null || BENCH_STATUS=1
  if grep -aq '^BENCH-JSON: ' "$printed"; then
    grep -a '^BENCH-JSON: ' "$printed" | sed 's/^BENCH-JSON: //' | tr -d '\r' >>"$out"
  else
    echo "[bench] no figures from $label" >&2
    BENCH_STATUS=1
  fi
  rm -f "$printed"
}
