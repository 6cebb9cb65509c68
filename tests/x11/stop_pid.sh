# Sourced by the scripts that run a test in a session of its own (x11_env.sh,
# ../wayland/sway_env.sh): what they started is ended by process id.

# stop_pid PID: ends that process, by force after five seconds.
stop_pid() {
  local pid=$1
  [[ -n "$pid" ]] || return 0
  kill "$pid" 2>/dev/null || return 0
  for _ in $(seq 50); do kill -0 "$pid" 2>/dev/null || return 0; sleep 0.1; done
  kill -9 "$pid" 2>/dev/null || true
}
