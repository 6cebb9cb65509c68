# Sourced by the end-to-end scripts after wine_env.sh.
#   run_harness REPORT SECONDS HARNESS args...   runs the harness, keeps its JSON in REPORT
#   check_report REPORT < python-checks          runs the checks on the report

# The harness's exit status; its JSON line goes to REPORT, everything else to stderr.
run_harness() {
  local report=$1 seconds=$2 out rc
  shift 2
  out=$(mktemp)
  wine_run "$seconds" "$@" >"$out" 2>/dev/null
  rc=$?
  grep -a '^E2E-JSON: ' "$out" | tail -n 1 | sed 's/^E2E-JSON: //' | tr -d '\r' >"$report"
  grep -av '^E2E-JSON: ' "$out" >&2 || true
  rm -f "$out"
  return $rc
}

# The checks are Python statements over `r` (the report) that call
# expect(condition, text); each failed expectation is printed, and any makes
# the script fail.
check_report() {
  local report=$1 checks
  checks=$(cat)
  python3 - "$report" "$checks" <<'PY'
import json, statistics, sys
path, checks = sys.argv[1], sys.argv[2]
try:
    with open(path, encoding="utf-8") as f:
        r = json.load(f)
except Exception as e:  # no report at all is a failure like any other
    print(f"FAIL: no report from the harness ({e})")
    sys.exit(1)
failures = []
def expect(ok, text):
    print(("ok: " if ok else "FAIL: ") + text)
    if not ok:
        failures.append(text)
for e in r.get("errors", []):
    expect(False, "harness: " + e)

def scaled(v, dpi):
    """A 96-DPI length at `dpi`, rounded as MulDiv rounds (half away from zero)."""
    q, rest = divmod(abs(v) * dpi, 96)
    q += 2 * rest >= 96
    return q if v >= 0 else -q

# The windows as designed (96-DPI units): outer position, client size, and
# each child by class: its place (and size, for the memo and the button) and its font height.
DESIGN = {
    "form_layout": ((942, 57), (310, 474), [("Static", (x, y), None, -11) for x, y in [
        (17, 8), (168, 8), (168, 46), (16, 48), (169, 112), (17, 123), (169, 136), (16, 201), (160, 201),
        (17, 223), (160, 223), (24, 304), (176, 304), (10, 433)]] +
        [("Static", (24, 336), None, -16), ("Static", (24, 376), None, -24)]),
    "trace_layout": ((1021, 541), (554, 300), [("Edit", (8, 80), (537, 216), -11), ("Button", (272, 32), (75, 25), -11)] +
        [("Static", (x, y), None, -11) for x, y in [
        (13, 12), (13, 32), (153, 8), (151, 32), (13, 56), (151, 56), (13, 80), (153, 80), (13, 104), (151, 104)]]),
}

def check_layout(r, dpi):
    """Both windows laid out at `dpi`: place, client size, children and fonts."""
    for key, (at, client, children) in DESIGN.items():
        lay = r.get(key)
        if not lay:
            expect(False, f"{key}: reported")
            continue
        expect(lay["dpi"] == dpi, f"{key}: laid out at {dpi} DPI ({lay['dpi']})")
        want = [scaled(v, dpi) for v in at]
        expect(lay["window"][:2] == want, f"{key}: opens at {want} ({lay['window'][:2]})")
        want = [scaled(v, dpi) for v in client]
        expect(lay["client"] == want, f"{key}: client area {want[0]} x {want[1]} ({lay['client'][0]} x {lay['client'][1]})")
        for cls, pos, size, font in children:
            spot = [scaled(v, dpi) for v in pos]
            found = [c for c in lay["children"] if c["class"].lower() == cls.lower() and c["rect"][:2] == spot]
            if not found:
                expect(False, f"{key}: a {cls} at {spot}")
                continue
            c = found[0]
            ok = c["font"] == scaled(font, dpi)
            if size:
                ok = ok and c["rect"][2:] == [scaled(v, dpi) for v in size]
            if not ok or size:
                expect(ok, f"{key}: {cls} at {spot}: {c['rect'][2]} x {c['rect'][3]}, font {c['font']} (font {scaled(font, dpi)}"
                       + (f", size {[scaled(v, dpi) for v in size]})" if size else ")"))
        bad = [c for c in lay["children"] if c["class"].lower() == "static" and
               not any(c["font"] == scaled(f, dpi) for _, _, _, f in children)]
        expect(not bad, f"{key}: every label in a font of the layout at {dpi} DPI")

def check_hooks(r):
    """Every right click of the tool's at the centre of the bobber the pond showed."""
    hooks = r.get("hooks", [])
    off = []
    for h in hooks:
        left, top, right, bottom = h["bobber"]
        centre = [left + (right - 1 - left) // 2, top + (bottom - 1 - top) // 2]
        if right <= left or [h["x"], h["y"]] != centre:
            off.append((h["x"], h["y"], h["bobber"]))
    print("hooks (click, bobber):", [((h["x"], h["y"]), h["bobber"]) for h in hooks])
    expect(hooks and not off, f"every hook at the bobber's centre ({len(hooks) - len(off)} of {len(hooks)}; off: {off})")

exec(checks)
sys.exit(1 if failures else 0)
PY
}
