#!/usr/bin/env bash
# Runs the toolkit's tests (GoogleTest) under Wine.   spine_toolkit.sh spine_toolkit.exe
set -uo pipefail
HERE=$(cd "$(dirname "$0")" && pwd)
source "$HERE/wine_env.sh"
wine_run 180 "$1"
