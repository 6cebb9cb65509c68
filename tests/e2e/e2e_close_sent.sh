#!/usr/bin/env bash
# Another program sends the tool a close while it searches for the bobber: the
# tool answers at once, finishes the cycle, then exits with status 0.
#   e2e_close_sent.sh tolvank.exe spine_fakegame.exe close_probe.exe
set -uo pipefail
TOLVANK=$1
FAKEGAME=$2
PROBE=$3
HERE=$(cd "$(dirname "$0")" && pwd)
source "$HERE/wine_env.sh"

# A plain game window: the cursor never changes over it, so the search probes
# its whole grid (some seconds) and ends without a bobber.
wine "$FAKEGAME" 100 150 800 600 300 >/dev/null 2>&1 &
wine "$TOLVANK" >/dev/null 2>&1 &
TOOL_PID=$!

wine_run 150 "$PROBE" 2>/dev/null | tr -d '\r'
PROBE_RC=${PIPESTATUS[0]}

end=$((SECONDS + 30))
while ((SECONDS < end)) && kill -0 "$TOOL_PID" 2>/dev/null; do sleep 0.2; done
if kill -0 "$TOOL_PID" 2>/dev/null; then
  echo "FAIL: the tool is still running"
  kill "$TOOL_PID" 2>/dev/null
  exit 1
fi
wait "$TOOL_PID"
TOOL_RC=$?
echo "tool exit status: $TOOL_RC"
[[ $TOOL_RC -eq 0 ]] || echo "FAIL: the tool did not exit with status 0"
[[ $PROBE_RC -eq 0 && $TOOL_RC -eq 0 ]]
