#!/usr/bin/env bash
# The Windows program under Wine, from the outside: its main window comes up
# with readable labels, follows the pointer, finds the stand-in game window,
# draws the marker line over it, and ends cleanly on a close request.
#   spine_program.sh tolvank.exe spine_probe.exe spine_fakegame.exe
set -uo pipefail
TOLVANK=$1
PROBE=$2
FAKEGAME=$3
HERE=$(cd "$(dirname "$0")" && pwd)
source "$HERE/wine_env.sh"
source "$HERE/checks.sh"

# shows TITLE TEXT: some child window of TITLE shows exactly TEXT.
shows() { probe children "$1" | cut -f2- | grep -qxF -- "$2"; }

# expect_child TITLE TEXT: TITLE comes to show TEXT within 10 s (the program
# shows it at its next tick or paint).
expect_child() {
  if within 10 shows "$1" "$2"; then ok "$1 shows \"$2\""; else
    fail "$1 does not show \"$2\"; it shows:"; probe children "$1" | cut -f2- | sed 's/^/    /' >&2
  fi
}

# memo_covers_in SHOT: a screenshot in SHOT where the trace memo covers its labels.
memo_covers_in() { wine_screenshot "$1" && probe geometry Trace | python3 "$HERE/memo_covers.py" "$1" >/dev/null; }

start_program() {
  wine "$TOLVANK" >/dev/null 2>&1 &
  PROGRAM_PID=$!
  if ! wait_window Form1 60; then
    fail "the main window Form1 did not appear"
    return 1
  fi
  wait_window Trace 20 || fail "the trace window did not appear"
}

close_program() {
  probe close Form1 >/dev/null || fail "no Form1 to close"
  if ends_cleanly "$PROGRAM_PID" 30; then ok "a close request ends the program with status 0"; else
    fail "the program did not end cleanly after WM_CLOSE to Form1"
  fi
}

# ---- without the game window
if start_program; then
  expect_child Form1 "Position souris : "
  expect_child Form1 "Ctrl + F1 pour activer / désactiver (laisser finir cycle)"
  expect_child Form1 "pas de fenetre Wow Détectée"
  expect_child Form1 "0 , 0"
  expect_child Trace "clear"
  # Label7 to Label10 lie in the memo's rectangle, under it.
  # Polled: the check needs both windows painted, which Wine does in its own time.
  SHOT=$(mktemp /tmp/spine-trace.XXXXXX.png)
  if within 15 memo_covers_in "$SHOT"; then ok "the trace memo covers its labels"; else
    probe geometry Trace | python3 "$HERE/memo_covers.py" "$SHOT" >&2
    fail "labels show through the trace memo"
  fi
  rm -f "$SHOT"
  close_program
fi

# ---- with the game window
GAME_X=100 GAME_Y=150 GAME_W=800 GAME_H=600
wine "$FAKEGAME" $GAME_X $GAME_Y $GAME_W $GAME_H 300 >/dev/null 2>&1 &
GAME_PID=$!
wait_window "World of Warcraft" 60 || fail "the stand-in game window did not appear"
read -r L T R B < <(probe rect "World of Warcraft")
echo "game window: $L $T $R $B" >&2

if start_program; then
  expect_child Form1 "Remarques_Label"
  expect_child Form1 "$L , $T"
  expect_child Form1 "$R , $B"

  for p in "333 444" "1100 60"; do
    read -r X Y <<<"$p"
    probe pointer $X $Y
    expect_child Form1 "$X , $Y"
  done

  # The marker line: red along the top of the central zone.
  SHOT=$(mktemp /tmp/spine-shot.XXXXXX.png)
  ZL=$((L + (R - L) / 4)) ZR=$((L + 3 * (R - L) / 4)) ZT=$((T + (B - T) / 5))
  red_at() { convert "$SHOT" -crop "1x4+$1+$((ZT - 2))" -depth 8 txt:- 2>/dev/null | grep -c '#FF0000'; }
  # A screenshot once a tick has drawn the line (at its middle), at most 10 s.
  line_drawn() { wine_screenshot "$SHOT" && (($(red_at $(((ZL + ZR) / 2))) > 0)); }
  within 10 line_drawn
  for x in $((ZL + 1)) $(((ZL + ZR) / 2)) $((ZR - 2)); do
    if (($(red_at $x) > 0)); then ok "marker line at ($x, $ZT)"; else fail "no red marker at ($x, $ZT)"; fi
  done
  if (($(convert "$SHOT" -crop "1x4+$(((ZL + ZR) / 2))+$((ZT + 20))" -depth 8 txt:- | grep -c '#FF0000') > 0)); then
    fail "red below the marker line"
  fi
  outside=$(convert "$SHOT" -crop "1x4+$((ZR + 6))+$((ZT - 2))" -depth 8 txt:- | grep -c '#FF0000')
  ((outside == 0)) || fail "the marker line runs past the central zone"
  rm -f "$SHOT"

  close_program
fi

probe close "World of Warcraft" >/dev/null
wait "$GAME_PID" 2>/dev/null

if ((FAILURES > 0)); then
  echo "$FAILURES failure(s)" >&2
  exit 1
fi
echo "all spine checks passed" >&2
