# Sourced by what runs the native program beside a Windows program under Wine:
# the display and prefix of wine_env.sh, and the openbox window manager when
# the display has none (a fresh Xvfb), ended with the rest.
#
#   source wine_wm_env.sh     then what wine_env.sh gives, wm_env_stop PID and
#                             wm_wait_window TITLE SECONDS
HERE_WM_ENV=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
source "$HERE_WM_ENV/../e2e/wine_env.sh"

WM_ENV_PID=""
WM_ENV_HOME=""

# wm_env_stop PID: ends that process, by force after five seconds.
wm_env_stop() {
  local pid=$1
  [[ -n "$pid" ]] || return 0
  kill "$pid" 2>/dev/null || return 0
  for _ in $(seq 50); do kill -0 "$pid" 2>/dev/null || return 0; sleep 0.1; done
  kill -9 "$pid" 2>/dev/null || true
}

# wm_wait_window TITLE SECONDS: the X id of a window so titled, once it is shown.
wm_wait_window() {
  local id="" n
  for n in $(seq $(($2 * 5))); do
    id=$(wine_find_window "$1")
    [[ -n "$id" ]] && break
    sleep 0.2
  done
  echo "$id"
}

wm_env_cleanup() {
  local rc=$?
  wm_env_stop "$WM_ENV_PID"
  if [[ -n "$WM_ENV_HOME" ]]; then rm -rf "$WM_ENV_HOME"; fi
  wine_env_cleanup
  return $rc
}
trap wm_env_cleanup EXIT

wm_env_ready() { timeout 5 xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q 'window id'; }

# The program looks windows up and activates them through the window manager.
if ! wm_env_ready; then
  # A home of its own: nothing of the user's configuration or session comes in.
  WM_ENV_HOME=$(mktemp -d /tmp/tolvank-wm.XXXXXX)
  HOME="$WM_ENV_HOME" XDG_CONFIG_HOME="$WM_ENV_HOME/.config" XDG_CACHE_HOME="$WM_ENV_HOME/.cache" \
    openbox --sm-disable >/dev/null 2>&1 &
  WM_ENV_PID=$!
  for _ in $(seq 100); do
    kill -0 "$WM_ENV_PID" 2>/dev/null || break
    wm_env_ready && break
    sleep 0.1
  done
  if ! wm_env_ready; then
    echo "[wm_env] openbox did not start" >&2
    exit 1
  fi
fi
