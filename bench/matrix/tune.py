#!/usr/bin/env python3
"""The bite rule's tuning runs: pond seed 19 only, the program's own cycle.

    tune.py CELL_PROGRAM [CASTS] [ROW,ROW,...]
    tune.py CELL_PROGRAM scenes [CASES] [DRAW]

Runs matrix_cell (the `bench` preset) for each row below at three bobber
sizes and every bite style, CASTS casts a cell (3 by default), two at a time,
and prints the cells that lost a fish, then each row's figures. The exam's
seeds are never used here (exam.py refuses a seed base that overlaps 19).

With `scenes`, draws CASES scenes (150 by default) as the exam does, from
Python's random seeded with DRAW (SCENE_DRAW by default; other draws give two
rules more scenes to be compared on), and runs each on pond seed 19, as
many casts a case as the exam: the exam's mix of conditions, on the tuning seed. Prints the
cases that lost a fish, the figures over all, per scene family, per bite style and per bob.
"""
import itertools
import json
import os
import random
import subprocess
import sys
from concurrent.futures import ThreadPoolExecutor

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import exam  # noqa: E402

SEED = 19
BASE = [f"--seed={SEED}", "--bite-min=9000", "--bite-max=11000", "--capture-us=1000"]
ROWS = [
    ("still", []), ("bob 2", ["--bob=2"]), ("bob 3", ["--bob=3"]), ("bob 5", ["--bob=5"]),
    ("rough", ["--water=rough"]), ("heavy rain night", ["--rain=heavy", "--scene=night"]),
    ("rain w3 night", ["--rain=heavy", "--rain-width=3", "--scene=night"]),
    ("rain w2", ["--rain=heavy", "--rain-width=2"]),
    ("drift 40", ["--light-drift=40", "--light-drift-period=20000"]),
    ("sway 2", ["--sway=2"]), ("sway 4 bob 2", ["--sway=4", "--bob=2"]), ("rock 6", ["--rock=6"]),
    ("rock 10 bob 3", ["--rock=10", "--bob=3"]),
    ("fps 20", ["--fps=20"]), ("fps 15 bob 2", ["--fps=15", "--bob=2"]), ("fps 30 rough", ["--fps=30", "--water=rough"]),
    ("fps 144", ["--fps=144", "--bob=1"]),
    ("glints 100", ["--glints=100"]), ("glints 200 fps 20", ["--glints=200", "--fps=20"]),
    ("dip 3 bob 2", ["--dip=3", "--bob=2"]),
    ("dip 3 bob 1 fps 27", ["--dip=3", "--bob=1", "--fps=27", "--rock=5"]),
    ("bob 6", ["--bob=6"]), ("bob 6 sway 3 fps 25", ["--bob=6", "--sway=3", "--fps=25"]),
    ("night rock 8 bob 3", ["--scene=night", "--rock=8", "--bob=3", "--rain=light", "--rain-width=2"]),
    ("dusk drift glints", ["--scene=dusk", "--light-drift=30", "--glints=120", "--sway=2", "--bob=4"]),
    ("all", ["--bob=2", "--sway=2", "--rock=4", "--water=rough", "--rain=light", "--light-drift=40",
             "--cursor-margin=4"]),
]
SIZES = [(32, 26), (48, 40), (64, 52)]
STYLES = ["plunge", "dip", "splash", "flash", "sink", "spread"]


def run(program, casts, job):
    (name, args), (w, h), style = job
    out = subprocess.run([program, f"--casts={casts}", f"--bobber={w}x{h}", f"--bite-style={style}"] + BASE + args,
                         capture_output=True, text=True)
    text = out.stdout.strip()
    try:
        return job, json.loads(text if text.startswith("{") else "{" + text + "}")
    except json.JSONDecodeError:
        return job, None


# Two at a time unless TUNE_JOBS says more: the figures are virtual time's, the same at any load.
JOBS = max(1, int(os.environ.get("TUNE_JOBS", "2")))

# The scenes' draw: not a pond seed, and no exam's seed base.
SCENE_DRAW = 1919


def scenes(program, cases=150, draw=SCENE_DRAW):
    rng = random.Random(draw)
    drawn = [exam.draw_scene(rng) for _ in range(cases)]
    with ThreadPoolExecutor(JOBS) as pool:
        cells = list(pool.map(lambda k: exam.run_case(program, k, SEED, drawn[k], exam.CASTS, exam.CAPTURE_US),
                              range(cases)))
    results = [{"scene": drawn[k], "cell": c} for k, c in enumerate(cells) if c is not None]
    for k, c in enumerate(cells):
        if c is not None and (c["early"] or c["missed"]):
            print(f"  {k:3d} {exam.describe(drawn[k])}: found {c['found']} caught {c['caught']} early {c['early']} "
                  f"missed {c['missed']}")
    # Beside the exam's families, each bite style and each bob apart: where the misses gather.
    apart = ([(f"bite {style}", lambda s, style=style: s["style"] == style) for style in exam.STYLES]
             + [(f"bob {bob} px", lambda s, bob=bob: s["bob"] == bob) for bob in range(7)])
    for t in [dict(exam.tally(results), name="all")] + exam.family_tallies(results, exam.FAMILIES + apart):
        if t["found"]:
            print(f"{t['name']:24s} found {t['found']:4d} caught {t['caughtPct']:5.1f}% early {t['earlyPct']:4.1f}%")


def main(argv):
    if not argv:
        sys.exit(__doc__.strip().splitlines()[2].strip())
    program = argv[0]
    if len(argv) > 1 and argv[1] == "scenes":
        scenes(program, *(int(a) for a in argv[2:4]))
        return
    casts = int(argv[1]) if len(argv) > 1 else 3
    rows = [r for r in ROWS if len(argv) < 3 or r[0] in argv[2].split(",")]
    totals = {}
    with ThreadPoolExecutor(JOBS) as pool:
        jobs = list(itertools.product(rows, SIZES, STYLES))
        for job, d in pool.map(lambda j: run(program, casts, j), jobs):
            (name, _), (w, h), style = job
            if d is None:
                print(f"  {name} {w}x{h} {style}: no figures", flush=True)
                continue
            t = totals.setdefault(name, [0, 0, 0, 0])
            for i, k in enumerate(["found", "caught", "early", "missed"]):
                t[i] += d[k]
            if d["early"] or d["missed"]:
                print(f"  {name:20s} {w}x{h} {style:7s} found {d['found']}/{d['casts']} caught {d['caught']} "
                      f"early {d['early']} missed {d['missed']}", flush=True)
    for name, (f, c, e, m) in totals.items():
        print(f"{name:20s} found {f:4d} caught {100 * c / max(f, 1):5.1f}% early {100 * e / max(f, 1):4.1f}% missed {m}")


if __name__ == "__main__":
    main(sys.argv[1:])
