# Sourced by every test that runs a Windows program under Wine.
#
# Gives the caller its own X display (a fresh Xvfb, or the user's display when
# TOLVANK_USE_DISPLAY=1 and it answers), its own Wine prefix, and a trap that
# takes everything down again whatever way the script ends.
#
#   source wine_env.sh        then: wine_run SECONDS program.exe args...
#                                   wine_screenshot file.png
#                                   wine_set_dpi DPI
#
# TOLVANK_DPI=144 starts the prefix at 150 % display scale (96 is 100 %).
#
# Everything is bounded: no step waits without a timeout.

: "${TOLVANK_SCREEN:=1600x1200x24}"

WINE_ENV_XVFB_PID=""
WINE_ENV_PREFIX=""

wine_env_log() { echo "[wine_env] $*" >&2; }

wine_env_cleanup() {
  local rc=$?
  if [[ -n "${WINEPREFIX:-}" && -d "${WINEPREFIX}" ]]; then
    timeout 20 wineserver -k >/dev/null 2>&1 || true
    timeout 20 wineserver -w >/dev/null 2>&1 || true
  fi
  if [[ -n "$WINE_ENV_XVFB_PID" ]]; then
    kill "$WINE_ENV_XVFB_PID" 2>/dev/null || true
    for _ in $(seq 50); do kill -0 "$WINE_ENV_XVFB_PID" 2>/dev/null || break; sleep 0.1; done
    kill -9 "$WINE_ENV_XVFB_PID" 2>/dev/null || true
  fi
  if [[ -n "$WINE_ENV_PREFIX" ]]; then rm -rf "$WINE_ENV_PREFIX"; fi
  return $rc
}
trap wine_env_cleanup EXIT
trap 'exit 130' INT TERM

display_answers() { timeout 5 xdpyinfo -display "$1" >/dev/null 2>&1; }

# A fresh Xvfb on the first free display from :90 to :150. Two tests starting at
# once may pick the same number: the loser's server exits and it tries the next.
start_xvfb() {
  local d
  for d in $(seq 90 150); do
    [[ -e /tmp/.X$d-lock || -e /tmp/.X11-unix/X$d ]] && continue
    Xvfb ":$d" -screen 0 "$TOLVANK_SCREEN" -nolisten tcp -noreset >/dev/null 2>&1 &
    WINE_ENV_XVFB_PID=$!
    for _ in $(seq 100); do
      if ! kill -0 "$WINE_ENV_XVFB_PID" 2>/dev/null; then break; fi
      if display_answers ":$d"; then
        export DISPLAY=":$d"
        return 0
      fi
      sleep 0.1
    done
    kill "$WINE_ENV_XVFB_PID" 2>/dev/null || true
    WINE_ENV_XVFB_PID=""
  done
  wine_env_log "no free X display between :90 and :150"
  return 1
}

if [[ "${TOLVANK_USE_DISPLAY:-0}" == 1 && -n "${DISPLAY:-}" ]] && display_answers "$DISPLAY"; then
  wine_env_log "using the display $DISPLAY"
else
  start_xvfb || exit 1
fi

WINE_ENV_PREFIX=$(mktemp -d /tmp/tolvank-wine.XXXXXX)
export WINEPREFIX="$WINE_ENV_PREFIX"
export WINEARCH=win64
export WINEDEBUG=-all
# No Mono or Gecko installer dialogs: nothing of ours needs them.
export WINEDLLOVERRIDES="mscoree=;mshtml=;winemenubuilder.exe="

wine_env_log "display $DISPLAY, prefix $WINEPREFIX: wineboot"
if ! timeout 180 wineboot -i >/dev/null 2>&1; then
  wine_env_log "wineboot -i failed or timed out"
  exit 1
fi
timeout 120 wineserver -w >/dev/null 2>&1 || true

# wine_set_dpi DPI: the display scale of the programs started from now on, as
# Wine reads it at start-up (LogPixels). Called while none of ours runs.
wine_set_dpi() {
  local key
  for key in 'HKCU\Control Panel\Desktop' \
    'HKLM\System\CurrentControlSet\Hardware Profiles\Current\Software\Fonts'; do
    if ! timeout 60 wine reg add "$key" /v LogPixels /t REG_DWORD /d "$1" /f >/dev/null 2>&1; then
      wine_env_log "could not set LogPixels to $1 under $key"
      return 1
    fi
  done
  timeout 120 wineserver -w >/dev/null 2>&1 || true
}

if [[ -n "${TOLVANK_DPI:-}" ]]; then
  wine_env_log "display scale: $TOLVANK_DPI DPI"
  wine_set_dpi "$TOLVANK_DPI" || exit 1
fi

# wine_run SECONDS program args...: runs a Windows program, killed after SECONDS.
wine_run() {
  local seconds=$1
  shift
  timeout -k 10 "$seconds" wine "$@"
}

# wine_screenshot FILE: the whole screen as PNG.
wine_screenshot() {
  timeout 30 import -display "$DISPLAY" -window root "$1" >/dev/null 2>&1
}

# wine_find_window TITLE: the X id of the first window so titled (empty when none).
wine_find_window() { timeout 5 xdotool search --name "^$1\$" 2>/dev/null | head -n 1; }
