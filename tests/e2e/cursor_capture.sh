#!/usr/bin/env bash
# The cursor capture against the pond's window on another thread, under Wine.
#   cursor_capture.sh cursor_capture.exe
set -uo pipefail
HERE=$(cd "$(dirname "$0")" && pwd)
source "$HERE/wine_env.sh"
wine_run 120 "$1"
