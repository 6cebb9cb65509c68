#!/usr/bin/env bash
# Runs the toolkit's own checks under Wine.   spine_toolkit.sh spine_toolkit.exe
set -uo pipefail
HERE=$(cd "$(dirname "$0")" && pwd)
source "$HERE/wine_env.sh"
wine_run 120 "$1"
