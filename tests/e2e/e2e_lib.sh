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
exec(checks)
sys.exit(1 if failures else 0)
PY
}
