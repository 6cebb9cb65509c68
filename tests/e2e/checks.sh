# Sourced after wine_env.sh by the scripts that check a program from outside
# and count their own failures.
#   PROBE          the script's probe .exe (spine_probe, package_probe)
#   PROBE_SECONDS  the longest one run of it may take (30 s unless set)

FAILURES=0
fail() { echo "FAIL: $*" >&2; FAILURES=$((FAILURES + 1)); }
ok() { echo "ok: $*" >&2; }

# probe ARGS...: what the probe prints, without carriage returns.
probe() { wine_run "${PROBE_SECONDS:-30}" "$PROBE" "$@" 2>/dev/null | tr -d '\r'; }

# wait_window TITLE SECONDS: until the probe finds a top-level window so titled.
probe_finds() { wine_run 30 "$PROBE" find "$1" >/dev/null 2>&1; }
wait_window() { within "$2" probe_finds "$1"; }

# ends_cleanly PID SECONDS: the process has ended with status 0.
ends_cleanly() {
  local pid=$1 end=$((SECONDS + $2)) rc
  while ((SECONDS < end)) && kill -0 "$pid" 2>/dev/null; do sleep 0.2; done
  if kill -0 "$pid" 2>/dev/null; then
    kill "$pid" 2>/dev/null
    return 1
  fi
  wait "$pid"
  rc=$?
  [[ $rc -eq 0 ]]
}

# within SECONDS COMMAND...: runs COMMAND until it succeeds, at most SECONDS;
# the status of the last run. For what another process shows only once it
# got round to it: a label's text, a painted window.
within() {
  local end=$((SECONDS + $1))
  shift
  until "$@"; do
    ((SECONDS < end)) || return 1
    sleep 0.2
  done
}
