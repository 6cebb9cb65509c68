#!/usr/bin/env bash
# Ten casts at the practice pond with a bobber the grid cannot miss and fish
# that bite soon after the bobber is found: the tool must land nearly all of
# them, never strike early or beside the bobber, send nothing while it is
# switched off, and keep its GUI objects level from cast to cast.
# Then ten casts with a 32 x 24 bobber in the light scene, narrower than a
# grid step: the grid misses those that fall between its columns, and every
# one it finds is landed, none struck early, although the red frame the tool
# puts around it weighs more than 5 % of its checksum there.
#   e2e_fishing.sh e2e_harness.exe
set -uo pipefail
HARNESS=$1
HERE=$(cd "$(dirname "$0")" && pwd)
source "$HERE/wine_env.sh"
source "$HERE/e2e_lib.sh"

REPORT=$(mktemp)
run_harness "$REPORT" 360 "$HARNESS" --casts=10 --seed=11 --bobber=48x40 \
  --bite-min="${E2E_BITE_MIN:-9000}" --bite-max="${E2E_BITE_MAX:-11000}"
RC=$?
echo "harness exit status: $RC"
check_report "$REPORT" <<'PY'
p = r["pond"]
print("pond:", {k: v for k, v in p.items() if k not in ("inputs", "bobbers")})
expect(p["casts"] >= 10, f"at least 10 casts ({p['casts']})")
expect(p["catches"] >= 9, f"at least 9 catches ({p['catches']})")
expect(p["earlyHooks"] == 0, f"no early hook ({p['earlyHooks']})")
expect(p["clicksOffBobber"] == 0, f"no click off the bobber ({p['clicksOffBobber']})")
check_hooks(r)
check_layout(r, 96)
# A game paints its whole scene every frame: the pond every 16 ms, so that
# the red frame the tool puts on the screen goes at the next one.
expect(0 < r["pond_frame_ms"] <= 24, f"the pond painted every 16 ms or so ({r['pond_frame_ms']} ms)")
expect(r["pond_inputs_while_off"] == 0, f"no input reached the pond while off ({r['pond_inputs_while_off']})")
expect(r["tool_inputs_before_on"] == 0 and r["tool_inputs_after_off"] == 0,
       f"the tool sent no input while off ({r['tool_inputs_before_on']}, {r['tool_inputs_after_off']})")
for line in ["lancelaligne", "cherche le bouchon", "AttendQueCaMorde", "Toggle Actif"]:
    expect(any(t.startswith(line) for t in r["trace"]), f"trace holds {line!r}")
g = r["gui"]
print("GUI objects per cast (" + r["gui_measure"] + "):", [(s["gdi"], s["user"]) for s in g])
expect(len(g) >= 10, f"GUI objects sampled at each cast ({len(g)})")
if len(g) >= 8:
    # The first two cycles may create objects that are made once and kept,
    # and the pond, painting on its own thread, may hold an object or two at
    # any moment: compare the lowest of casts 3 to 5 with the lowest of the
    # last three. One object lost per cycle would show as five.
    first = (min(s["gdi"] for s in g[2:5]), min(s["user"] for s in g[2:5]))
    last = (min(s["gdi"] for s in g[-3:]), min(s["user"] for s in g[-3:]))
    expect(last[0] <= first[0] + 2, f"GDI objects do not grow ({first[0]} -> {last[0]})")
    expect(last[1] <= first[1], f"cursor/icon objects do not grow ({first[1]} -> {last[1]})")
PY
CHECKS=$?

SMALL=$(mktemp)
run_harness "$SMALL" 360 "$HARNESS" --casts=10 --seed=3 --bobber=32x24 --scene=day \
  --bite-min="${E2E_BITE_MIN:-9000}" --bite-max="${E2E_BITE_MAX:-11000}"
SMALL_RC=$?
echo "harness exit status (32 x 24): $SMALL_RC"
check_report "$SMALL" <<'PY'
p = r["pond"]
print("pond (32 x 24, day):", {k: v for k, v in p.items() if k not in ("inputs", "bobbers")})
found = sum(1 for e in p["inputs"] if e["kind"] == "buttonDown" and e["code"] == 1)
# The search grid over the pond's central zone (a quarter to three quarters
# across, a fifth to two fifths down, twelve steps each way), and which
# bobbers a probe of it lands on.
g = r["pond_geometry"]
expect(g is not None, "the pond's window was there to place its bobbers")
on_grid = 0
if g:
    l, t, rt, b = g["outer"]
    w, h = rt - l, b - t
    zl, zt, zr, zb = l + w // 4, t + h // 5, l + 3 * w // 4, t + 2 * h // 5
    cols = range(zl, zr, max(1, (zr - zl) // 12))
    rows = range(zt, zb, max(1, (zb - zt) // 12))
    ox, oy = g["client"]
    for bl, bt, br, bb in p["bobbers"]:
        if any(ox + bl <= c < ox + br for c in cols) and any(oy + bt <= y < oy + bb for y in rows):
            on_grid += 1
missed = p["casts"] - found
print(f"32 x 24: {p['casts']} casts, {on_grid} under a probe of the grid, {found} found, {p['catches']} caught, "
      f"{p['earlyHooks']} early hooks, {missed} missed between grid columns")
expect(p["casts"] >= 10, f"at least 10 casts ({p['casts']})")
expect(p["bobbersShown"] == p["casts"] and len(p["bobbers"]) == p["casts"], "a bobber showed at every cast")
expect(found == on_grid, f"every bobber under a probe is found ({found} of {on_grid})")
expect(found >= 3, f"enough bobbers found to mean something ({found})")
expect(p["earlyHooks"] == 0, f"no early hook ({p['earlyHooks']})")
expect(p["clicksOffBobber"] == 0, f"no click off the bobber ({p['clicksOffBobber']})")
expect(p["catches"] == found, f"every bobber found is caught ({p['catches']} of {found})")
PY
SMALL_CHECKS=$?
rm -f "$REPORT" "$SMALL"
[[ $RC -eq 0 && $CHECKS -eq 0 && $SMALL_RC -eq 0 && $SMALL_CHECKS -eq 0 ]]
