#!/usr/bin/env bash
# The pond as a program, the same checks on either desktop: a command line it
# refuses ends it with status 2 and one line on the standard error saying
# why; with --stats=FILE it keeps its statistics in FILE, the sequence number
# growing while it runs and once more when it ends.
#   pond_program.sh x11 pond                         (on a display of its own: x11_env.sh)
#   pond_program.sh wine pond.exe package_probe.exe  (its own display and Wine prefix)
set -uo pipefail
MODE=$1
POND=$2
HERE=$(cd "$(dirname "$0")" && pwd)
POND_PID=""

if [[ "$MODE" == wine ]]; then
  PROBE=$3
  source "$HERE/../e2e/wine_env.sh"
  WORK="$WINEPREFIX/pond-program"  # goes with the prefix
  mkdir -p "$WORK"
  run_pond() { wine_run 120 "$POND" "$@"; }
  start_pond() {
    wine_run 300 "$POND" "$@" >/dev/null 2>&1 &
    POND_PID=$!
  }
  # Wine sees / as Z:.
  pond_path() { local p="Z:$1"; echo "${p//\//\\}"; }
  close_pond() { probe close "World of Warcraft" >/dev/null; }
else
  WORK=$(mktemp -d /tmp/tolvank-pond-program.XXXXXX)
  trap '[[ -n "$POND_PID" ]] && kill "$POND_PID" 2>/dev/null; rm -rf "$WORK"' EXIT
  run_pond() { timeout -k 5 60 "$POND" "$@"; }
  start_pond() {
    "$POND" "$@" >/dev/null 2>&1 &
    POND_PID=$!
  }
  pond_path() { echo "$1"; }
  close_pond() { kill -TERM "$POND_PID"; }
fi
source "$HERE/../e2e/checks.sh"

# Refused: each case is the arguments and a piece of the message.
while IFS='|' read -r arguments says; do
  read -ra words <<<"$arguments"
  stderr=$(run_pond "${words[@]}" 2>&1 >/dev/null | tr -d '\r')
  rc=${PIPESTATUS[0]}
  lines=$(grep -c . <<<"$stderr")
  if [[ $rc -eq 2 && $lines -eq 1 && "$stderr" == "pond: "* && "$stderr" == *"$says"* ]]; then
    ok "$arguments: refused ($stderr)"
  else
    fail "$arguments: status $rc, $lines line(s) on the standard error: $stderr"
  fi
done <<EOF
--bogus|unknown option "--bogus"
stray|unknown option "stray"
--bobber=48|--bobber=48: the bobber's size
--seed=-1|--seed=-1
--seed|--seed: a value is expected
--scene=noon|--scene=noon
--bite-min=9000 --bite-max=5000|below --bite-min=9000
--stats=$(pond_path "$WORK/no-such-folder/pond.json")|cannot write the statistics
EOF

# sequence FILE: the statistics' sequence number, empty while there are none.
sequence() {
  python3 -c 'import json,sys; print(json.load(open(sys.argv[1]))["sequence"])' "$1" 2>/dev/null
}

# wait_sequence FILE ABOVE SECONDS: until the sequence number is above ABOVE.
wait_sequence() {
  local end=$((SECONDS + $3)) s
  while ((SECONDS < end)); do
    s=$(sequence "$1")
    [[ -n "$s" ]] && (($s > $2)) && return 0
    sleep 0.1
  done
  return 1
}

STATS="$WORK/pond stats.json"
start_pond --seed=5 --bobber=40x32 --scene=night --stats="$(pond_path "$STATS")"
if wait_sequence "$STATS" 0 90; then ok "the statistics are there as the pond starts"; else
  fail "no statistics in $STATS"
fi
first=$(sequence "$STATS")
if wait_sequence "$STATS" $((first + 1)) 30; then ok "rewritten while it runs (sequence $(sequence "$STATS"))"; else
  fail "the statistics were not rewritten (sequence ${first:-none})"
fi
python3 - "$STATS" <<'PY' && ok "one JSON object of an idle pond" || fail "the statistics do not read as an idle pond's"
import json, sys
p = json.load(open(sys.argv[1]))
sys.exit(0 if p["casts"] == 0 and p["clicksReceived"] == 0 and p["inputs"] == [] else 1)
PY
before=$(sequence "$STATS")
close_pond || fail "no pond to close"
if ends_cleanly "$POND_PID" 60; then ok "it ends with status 0"; else fail "it did not end cleanly"; fi
POND_PID=""
after=$(sequence "$STATS")
if [[ -n "$after" ]] && ((after > before)); then ok "written once more as it ended ($before, then $after)"; else
  fail "not written as it ended ($before, then ${after:-none})"
fi
[[ -e "$STATS.part" ]] && fail "a partial file is left beside the statistics"

if ((FAILURES > 0)); then
  echo "$FAILURES failure(s)" >&2
  exit 1
fi
echo "all pond program checks passed" >&2
