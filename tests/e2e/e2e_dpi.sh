#!/usr/bin/env bash
# Display scaling under Wine. The program is started at 96 DPI, then at 144 DPI
# (150 %): there both windows open at 1.5 times their designed place and client
# size, their children and fonts scaled to match, and the trace memo still
# covers its labels. Then a fishing session at 144 DPI, in which every hook
# lands on the centre of the bobber, in the screen's own pixels.
#   e2e_dpi.sh e2e_harness.exe tolvank.exe spine_probe.exe
# DPI_SCREENSHOT=file.png keeps a picture of the program at 144 DPI.
set -uo pipefail
HARNESS=$1
TOLVANK=$2
PROBE=$3
HERE=$(cd "$(dirname "$0")" && pwd)
# At 150 % the windows open at 1.5 times their designed place: room for them.
: "${TOLVANK_SCREEN:=2560x1600x24}"
source "$HERE/wine_env.sh"
source "$HERE/e2e_lib.sh"
source "$HERE/checks.sh"

# program_geometry OUT SHOT: starts the program, keeps both windows' geometry
# (spine_probe geometry, the main window's, a line "--", the trace window's)
# and a screenshot, and closes the program again.
program_geometry() {
  local out=$1 shot=$2 pid end
  wine "$TOLVANK" >/dev/null 2>&1 &
  pid=$!
  if wait_window Form1 60 && wait_window Trace 20; then
    # The screenshot once Wine has painted both windows (the memo covering its
    # labels is the sign), at most 15 s; the check below says if it never was.
    # The windows and their children are all made by then.
    painted() { wine_screenshot "$shot" && probe geometry Trace | python3 "$HERE/memo_covers.py" "$shot" >/dev/null; }
    within 15 painted || [[ -s "$shot" ]] || fail "no screenshot"
    { probe geometry Form1; echo "--"; probe geometry Trace; } >"$out"
    probe close Form1 >/dev/null
  else
    fail "the program's windows did not appear"
  fi
  end=$((SECONDS + 30))
  while ((SECONDS < end)) && kill -0 "$pid" 2>/dev/null; do sleep 0.2; done
  if kill -0 "$pid" 2>/dev/null; then
    kill "$pid" 2>/dev/null
    fail "the program did not end on a close request"
  fi
  wait "$pid" 2>/dev/null
}

WORK=$(mktemp -d)
program_geometry "$WORK/96.txt" "$WORK/96.png"
wine_set_dpi 144 || fail "could not set the display scale"
program_geometry "$WORK/144.txt" "$WORK/144.png"
if [[ -n "${DPI_SCREENSHOT:-}" ]]; then
  convert "$WORK/144.png" -trim +repage "$DPI_SCREENSHOT" 2>/dev/null || cp "$WORK/144.png" "$DPI_SCREENSHOT"
  echo "screenshot at 144 DPI: $DPI_SCREENSHOT" >&2
fi

# The program's own windows, at 96 and at 144 DPI.
python3 - "$WORK/96.txt" "$WORK/144.txt" <<'PY' || FAILURES=$((FAILURES + 1))
import sys

def scaled(v, dpi=144):
    q, rest = divmod(abs(v) * dpi, 96)
    q += 2 * rest >= 96
    return q if v >= 0 else -q

def windows(path):
    """{title: (window [l, t, r, b], client [w, h], [(class, [x, y, w, h], text)])}"""
    out, parts = {}, open(path, encoding="utf-8").read().split("--\n")
    for title, part in zip(["Form1", "Trace"], parts):
        window, client, children = None, None, []
        for line in part.splitlines():
            if line.startswith("window "):
                window = [int(v) for v in line.split()[1:]]
            elif line.startswith("client "):
                client = [int(v) for v in line.split()[3:]]
            elif "\t" in line:
                cls, rect, text = (line.split("\t") + [""])[:3]
                children.append((cls.lower(), [int(v) for v in rect.split()], text))
        out[title] = (window, client, children)
    return out

failures = []
def expect(ok, text):
    print(("ok: " if ok else "FAIL: ") + text)
    if not ok:
        failures.append(text)

at96, at144 = windows(sys.argv[1]), windows(sys.argv[2])
design = {"Form1": ((942, 57), (310, 474)), "Trace": ((1021, 541), (554, 300))}
for title, (at, client) in design.items():
    (w96, c96, k96), (w144, c144, k144) = at96[title], at144[title]
    if not (w96 and w144):
        expect(False, f"{title}: seen at both scales")
        continue
    print(f"{title}: at 96 DPI window {w96}, client {c96[0]} x {c96[1]}; "
          f"at 144 DPI window {w144}, client {c144[0]} x {c144[1]}")
    expect(w96[:2] == list(at) and c96 == list(client), f"{title}: at 96 DPI as designed")
    want = [scaled(v) for v in at]
    expect(w144[:2] == want, f"{title}: opens at {want} at 144 DPI ({w144[:2]})")
    want = [scaled(v) for v in client]
    expect(c144 == want, f"{title}: client area {want[0]} x {want[1]} at 144 DPI ({c144[0]} x {c144[1]})")
    expect(len(k96) == len(k144), f"{title}: the same children ({len(k96)}, {len(k144)})")
    for (cls, r96, text), (_, r144, _) in zip(k96, k144):
        name = text or cls
        expect(r144[:2] == [scaled(v) for v in r96[:2]], f"{title}: {name} at {r144[:2]} (at 96 DPI: {r96[:2]})")
        if cls == "static":
            # Sized to its caption in a font 1.5 times as high.
            ratios = [b / a for a, b in zip(r96[2:], r144[2:])]
            expect(all(1.3 <= q <= 1.7 for q in ratios),
                   f"{title}: {name} {r144[2]} x {r144[3]} (at 96 DPI {r96[2]} x {r96[3]})")
        else:
            expect(r144[2:] == [scaled(v) for v in r96[2:]],
                   f"{title}: {name} {r144[2]} x {r144[3]} (at 96 DPI {r96[2]} x {r96[3]})")
sys.exit(1 if failures else 0)
PY
if probe_out=$(python3 "$HERE/memo_covers.py" "$WORK/144.png" < <(sed -n '/^--$/,$p' "$WORK/144.txt" | tail -n +2)); then
  echo "$probe_out" >&2
  ok "at 144 DPI the trace memo covers its labels"
else
  echo "$probe_out" >&2
  fail "at 144 DPI labels show through the trace memo"
fi
rm -rf "$WORK"

# Fishing at 144 DPI: the tool's own layout and fonts, and every hook on the centre.
REPORT=$(mktemp)
run_harness "$REPORT" 300 "$HARNESS" --casts=5 --seed=17 --bobber=48x40 --bite-min=9000 --bite-max=11000
RC=$?
echo "harness exit status: $RC"
check_report "$REPORT" <<'PY' || FAILURES=$((FAILURES + 1))
p = r["pond"]
print("pond:", {k: v for k, v in p.items() if k != "inputs"})
expect(p["casts"] >= 5, f"at least 5 casts ({p['casts']})")
# What is checked here is where the hooks land; a bite seen late on a busy
# machine may cost a fish without saying anything about the scale.
expect(len(r["hooks"]) >= 4, f"at least 4 hooks ({len(r['hooks'])})")
expect(p["catches"] >= 3, f"at least 3 catches ({p['catches']})")
expect(p["earlyHooks"] == 0, f"no early hook ({p['earlyHooks']})")
expect(p["clicksOffBobber"] == 0, f"no click off the bobber ({p['clicksOffBobber']})")
check_hooks(r)
check_layout(r, 144)
PY
rm -f "$REPORT"
[[ $RC -eq 0 ]] || fail "the harness did not end cleanly (status $RC)"
if ((FAILURES > 0)); then
  echo "$FAILURES failure(s)" >&2
  exit 1
fi
echo "all display scaling checks passed" >&2
