#!/usr/bin/env python3
"""Spot checks of the catch-rate matrix on the real builds: a few of its cells
with the native program against the native pond and against pond.exe under
Wine, each pair of runs side by side on displays of their own, compared with
the simulation's figures for the same cells (docs/matrix.json). Keeps them in
docs/matrix_spot.json and writes docs/matrix.md again with them.

    spot.py TOOL NATIVE_POND POND_EXE MATRIX_JSON [--casts=N] [--cells=a,b]
"""
import json
import os
import subprocess
import sys
import time
from concurrent.futures import ThreadPoolExecutor
from pathlib import Path

HERE = Path(__file__).resolve().parent
sys.path.insert(0, str(HERE))
import matrix  # noqa: E402  (the cells' rows and sizes)

# name: (row of the matrix, size, bite style)
CELLS = {
    "default": (0, (48, 40), "plunge"),
    "bob2": (2, (48, 40), "plunge"),
    "bob3": (3, (48, 40), "plunge"),
    "drift": (8, (48, 40), "plunge"),
    "dip": (0, (48, 40), "dip"),
    "rain-night": (13, (48, 40), "plunge"),
}


def run(tool, pond, casts, args):
    out = subprocess.run(["bash", str(HERE / "spot.sh"), tool, pond, str(casts)] + args,
                         capture_output=True, text=True)
    lines = [l for l in out.stdout.splitlines() if l.startswith("{")]
    if not lines:
        return {"error": (out.stderr.strip().splitlines() or ["no figures"])[-1]}
    return json.loads(lines[-1])


def figures(p):
    """Found of casts, and caught / early / missed of found, in %, from a pond's statistics."""
    casts = p.get("casts", 0)
    found = p.get("clicksReceived", 0)
    caught, early = p.get("catches", 0), p.get("earlyHooks", 0)
    missed = max(0, found - caught - early)
    pct = lambda n, d: 100.0 * n / d if d else 0.0
    return {"casts": casts, "found": pct(found, casts), "caught": pct(caught, found),
            "early": pct(early, found), "missed": pct(missed, found), "perCast": pct(caught, casts)}


def main():
    if len(sys.argv) < 5:
        print(__doc__, file=sys.stderr)
        return 2
    tool, native, exe, matrix_json = sys.argv[1:5]
    extra = sys.argv[5:]
    casts = matrix.option(extra, "--casts", 20)
    names = list(CELLS)
    for a in extra:
        if a.startswith("--cells="):
            names = a.split("=", 1)[1].split(",")
    sim = json.load(open(matrix_json))
    rows = []
    for name in names:
        row, size, style = CELLS[name]
        args = ([f"--seed={matrix.SEED}", f"--bobber={size[0]}x{size[1]}", f"--bite-style={style}"] + matrix.BASE
                + matrix.ROWS[row][1])
        with ThreadPoolExecutor(max_workers=2) as pool:
            native_run = pool.submit(run, tool, native, casts, args)
            # Two displays picked at the same moment may be the same one.
            time.sleep(20)
            wine_run = pool.submit(run, tool, exe, casts, args)
            results = {"native pond": native_run.result(), "pond.exe under Wine": wine_run.result()}
        j = matrix.SIZES.index(size)
        c = sim["cells"][row][j][style]
        s = figures({"casts": c["casts"], "clicksReceived": c["found"], "catches": c["caught"],
                     "earlyHooks": c["early"]})
        for where, p in results.items():
            line = {"cell": name, "args": " ".join(args), "where": where, "pond": p}
            if "error" not in p:
                f = figures(p)
                line["real"] = f
                line["simulated"] = s
                line["worstGap"] = max(abs(f[k] - s[k]) for k in ("found", "caught", "early", "missed"))
            print(json.dumps(line), flush=True)
            rows.append(line)
    docs = os.path.dirname(os.path.abspath(matrix_json))
    spot_path = os.path.join(docs, "matrix_spot.json")
    # Cells run before (another --cells=) are kept unless run again.
    kept = []
    if os.path.exists(spot_path):
        again = {(l["cell"], l["where"]) for l in rows}
        kept = [l for l in json.load(open(spot_path)) if (l["cell"], l["where"]) not in again]
    with open(spot_path, "w") as out:
        json.dump(kept + rows, out)
    matrix.render(docs)
    print()
    for line in matrix.spot_table(rows):
        print(line)
    return 0


if __name__ == "__main__":
    sys.exit(main())
