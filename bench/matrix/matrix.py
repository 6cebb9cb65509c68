#!/usr/bin/env python3
"""The catch-rate matrix: the program against the practice pond on the
simulated desktop, over the pond's conditions and the bobber's sizes.

    matrix.py CELL_PROGRAM DOCS_DIR [--capture-us=N] [--casts=N] [--jobs=N]

Runs every cell with CELL_PROGRAM (matrix_cell, from the `bench` preset), each
in a process of its own, and writes DOCS_DIR/matrix.md and DOCS_DIR/matrix.png.
"""
import json
import os
import statistics
import subprocess
import sys
import tempfile
from concurrent.futures import ThreadPoolExecutor

SEED = 19
# Virtual cost of one screen capture: one pass of the watch of the native Linux
# build, as `./run bench` measures it (linux_bench watch: watch_per_s 4,579 on
# the build machine, so 218 µs a pass; the Windows build under Wine made 2,099).
CAPTURE_US = 218
# Bobber sizes, width x height: the float's proportions at the pond's default (48 x 40).
SIZES = [(24, 20), (32, 26), (40, 32), (48, 40), (64, 52)]
# Every cell: bites 9 to 11 s after the bobber shows, as the demo, the end-to-end
# tests and the reaction benchmark have them: past the search and the watch's
# 3 s of averaging, as at the game. (The pond's own default, 7 to 10 s, lets a
# slow search on a loaded machine run into the bite.)
BASE = ["--bite-min=9000", "--bite-max=11000"]

# Conditions: each one changed alone from the default pond, then the pairs
# in which one condition may mend or worsen another. Every row runs at every size.
DEFAULT = []
ROWS = [
    ("still float, calm water, dusk (today's pond)", DEFAULT),
    ("float bobs 1 px", ["--bob=1"]),
    ("float bobs 2 px", ["--bob=2"]),
    ("float bobs 3 px", ["--bob=3"]),
    ("cursor area 4 px beyond the float", ["--cursor-margin=4"]),
    ("rough water", ["--water=rough"]),
    ("light rain", ["--rain=light"]),
    ("heavy rain", ["--rain=heavy"]),
    ("light drifts 40 % over 20 s", ["--light-drift=40", "--light-drift-period=20000"]),
    ("night", ["--scene=night"]),
    ("day", ["--scene=day"]),
    ("bobs 2 px, cursor area 4 px beyond", ["--bob=2", "--cursor-margin=4"]),
    ("bobs 1 px on rough water", ["--bob=1", "--water=rough"]),
    ("heavy rain at night", ["--rain=heavy", "--scene=night"]),
    ("bobs 1 px, light drifts 40 %", ["--bob=1", "--light-drift=40", "--light-drift-period=20000"]),
    ("all: bobs 1 px, rough, light rain, drift, 4 px area",
     ["--bob=1", "--water=rough", "--rain=light", "--light-drift=40", "--light-drift-period=20000",
      "--cursor-margin=4"]),
]
RULE_TEXT = {
    "program": "the program's rule: more than 5 % from the average of the watch's first 3 s",
    "swing": "the same, but the threshold no narrower than the swing (highest less lowest) seen in those 3 s",
    "trailing": "5 % from the average of the last 3 s, the reference following the scene",
    "trailing+swing": "both: the average of the last 3 s, the threshold no narrower than their swing",
    "recent 250 ms": "5 % from the average of the last 250 ms: only a sudden change hooks",
    "15 %": "the program's rule with a threshold of 15 % instead of 5 % (a bite moves the checksum by about 30 %)",
    "250 ms, 10 %": "10 % from the average of the last 250 ms: a reference that follows the scene and a wider threshold",
    "250 ms, 15 %": "the same with 15 %",
}


def option(args, name, default):
    for a in args:
        if a.startswith(name + "="):
            return int(a.split("=", 1)[1])
    return default


def run_cell(program, row_args, size, casts, capture_us):
    args = [program, f"--seed={SEED}", f"--bobber={size[0]}x{size[1]}", f"--casts={casts}",
            f"--capture-us={capture_us}", "--replay"] + BASE + row_args
    done = subprocess.run(args, capture_output=True, text=True)
    if done.returncode != 0:
        # A pond without this condition refuses its option: the cell is left out.
        print(f"[matrix] not run: {done.stderr.strip()}", file=sys.stderr, flush=True)
        return None
    return json.loads(done.stdout.strip().splitlines()[-1])


def run_emulated(program, bob, size, casts, capture_us):
    """A float bobbing by `bob` px, emulated in the replay: the capture moves against a still scene."""
    args = [program, f"--seed={SEED}", f"--bobber={size[0]}x{size[1]}", f"--casts={casts}",
            f"--capture-us={capture_us}", "--replay-only", f"--emulated-bob={bob}"] + BASE
    out = subprocess.run(args, check=True, capture_output=True, text=True).stdout
    return json.loads(out.strip().splitlines()[-1])


EMULATED_BOBS = [1, 2, 3]


def pct(n, d):
    return 100.0 * n / d if d else 0.0


def median(values):
    return statistics.median(values) if values else 0.0


def shares(moves, key):
    """Median of each part of the idle departure, in % of the reference, signed."""
    parts = [m[key] for m in moves if m.get("idleAtMs", -1) >= 0]
    if not parts:
        return [0.0, 0.0, 0.0]
    return [100 * statistics.median(p[i] for p in parts) for i in range(3)]


def colour(rate):
    """Fish caught per cast, 0..1, to a red - amber - green ramp."""
    stops = [(0.0, (178, 34, 34)), (0.5, (240, 180, 40)), (0.8, (170, 210, 90)), (1.0, (34, 139, 60))]
    for (a, ca), (b, cb) in zip(stops, stops[1:]):
        if rate <= b:
            f = (rate - a) / (b - a) if b > a else 0
            return tuple(round(ca[i] + (cb[i] - ca[i]) * f) for i in range(3))
    return stops[-1][1]


def esc(text):
    """ImageMagick reads % in a text as the start of an escape."""
    return text.replace("%", "%%")


def draw_png(path, grid, capture_us, casts, names=None):
    """The heat map, drawn with ImageMagick: a row a condition, a column a size."""
    label_w, cell_w, cell_h, top, bottom = 470, 104, 34, 96, 70
    width = label_w + cell_w * len(SIZES) + 20
    height = top + cell_h * len(ROWS) + bottom
    font = "DejaVu-Sans"
    cmds = ["-fill", "#202020", "-font", font + "-Bold", "-pointsize", "20",
            "-annotate", "+16+32", "Where it catches fish: fish caught per cast",
            "-font", font, "-pointsize", "14", "-fill", "#404040",
            "-annotate", "+16+56",
            f"The program on the simulated desktop against the practice pond, {casts} casts a cell, "
            f"watch at {1e6 / capture_us:.0f} passes/s"]
    for j, (w, h) in enumerate(SIZES):
        x = label_w + j * cell_w
        cmds += ["-fill", "#202020", "-font", font + "-Bold", "-pointsize", "15",
                 "-annotate", f"+{x + 18}+{top - 12}", f"{w} × {h}"]
    for i, (name, _) in enumerate(ROWS):
        name = names[i] if names else name
        y = top + i * cell_h
        if i == 11:  # the pairs
            cmds += ["-stroke", "#202020", "-strokewidth", "2", "-draw",
                     f"line 10,{y} {label_w + cell_w * len(SIZES)},{y}", "-stroke", "none"]
        cmds += ["-fill", "#202020", "-font", font, "-pointsize", "14",
                 "-annotate", f"+16+{y + 22}", esc(name if len(name) < 56 else name[:54] + "…")]
        for j, _ in enumerate(SIZES):
            rate = grid[i][j]
            x = label_w + j * cell_w
            if rate is None:
                cmds += ["-stroke", "white", "-strokewidth", "2", "-fill", "#d8d8d8",
                         "-draw", f"rectangle {x},{y} {x + cell_w},{y + cell_h}", "-stroke", "none",
                         "-fill", "#707070", "-font", font, "-pointsize", "13",
                         "-annotate", f"+{x + 14}+{y + 22}", "not run"]
                continue
            r, g, b = colour(rate)
            cmds += ["-stroke", "white", "-strokewidth", "2", "-fill", f"rgb({r},{g},{b})",
                     "-draw", f"rectangle {x},{y} {x + cell_w},{y + cell_h}", "-stroke", "none"]
            text = f"{round(rate * 100)} %"
            light = (r * 299 + g * 587 + b * 114) / 1000 > 150
            cmds += ["-fill", "#101010" if light else "white", "-font", font + "-Bold", "-pointsize", "15",
                     "-annotate", f"+{x + cell_w // 2 - 7 * len(text) // 2 - 2}+{y + 23}", esc(text)]
    y = top + cell_h * len(ROWS) + 24
    cmds += ["-fill", "#404040", "-font", font, "-pointsize", "13", "-annotate", f"+16+{y}",
             "Bobber size in px (width × height). Above the line each condition alone; below it, pairs.",
             "-annotate", f"+16+{y + 20}",
             "Green: nearly every cast lands a fish. Red: the bobber is missed or hooked too early."]
    subprocess.run(["convert", "-size", f"{width}x{height}", "xc:white"] + cmds + [path], check=True)


def spot_table(spots):
    """The spot checks' lines of a Markdown table, each beside the simulation's figures."""
    yield "| cell | pond | casts | found | caught | early | missed | simulation (found / caught / early / missed) |"
    yield "|---|---|---:|---:|---:|---:|---:|---|"
    for l in spots:
        if "real" not in l:
            yield f"| {l['cell']} | {l['where']} | — | not run: {l['pond'].get('error')} | | | | |"
            continue
        f, s = l["real"], l["simulated"]
        yield (f"| {l['cell']} (`{l['args']}`) | {l['where']} | {f['casts']} | {f['found']:.0f} % | "
               f"{f['caught']:.0f} % | {f['early']:.0f} % | {f['missed']:.0f} % | "
               f"{s['found']:.0f} / {s['caught']:.0f} / {s['early']:.0f} / {s['missed']:.0f} % |")


def spot_section(add, spots):
    """The spot checks on the real builds, beside the simulation's figures for the same cells."""
    add("## Spot checks on the real builds")
    add("")
    add("`./run matrix spot` (`bench/matrix/spot.py`) runs a few cells with the native program "
        "(`build/linux/tolvank`) against the native pond and against `pond.exe` under Wine, each in a "
        "fresh Xvfb with openbox (and a Wine prefix of its own), with the same pond seed, and reads "
        "the pond's statistics. Real time, on the build machine shared with other work. A cell on "
        "the rule's edge (the 2 px bob) needs many casts: where the float is in its rise and fall "
        "when the watch starts decides each cast.")
    add("")
    for line in spot_table(spots):
        add(line)
    add("")


def emulated_section(add, emulated):
    add("## A bobbing float, emulated")
    add("")
    add("The watch's capture moved up and down by 1 to 3 px over 2 s against a still scene (as a "
        "float that bobs under a capture that hugs it looks to the watch), in the replay: fish caught "
        "per found bobber under the program's rule and under the other rules below, the widest "
        "departure before the bite (median), and how it splits over the capture's thirds of rows "
        "(top, middle, bottom; the float's red cap, dark waterline band and white belly), in % of "
        "the reference, and the smallest departure a bite made.")
    add("")
    rules = [r["name"] for r in emulated[0]["cell"]["rules"]]
    add("| bob | size | idle swing | top / middle / bottom | smallest bite | " + " | ".join(f"`{n}`" for n in rules) + " |")
    add("|---|---|---:|---|---:|" + "---:|" * len(rules))
    for e in emulated:
        c = e["cell"]
        moves = [m for m in c["replayMoves"] if m["idleAtMs"] >= 0]
        idle = median([m["idle"] for m in moves]) * 100
        rows = shares(moves, "rows")
        bite = min([m["bite"] for m in moves] or [0]) * 100
        cells = [f"{pct(r['caught'], r['found']):.0f} %" + (f" ({r['early']} early)" if r["early"] else "")
                 for r in c["rules"]]
        add(f"| {e['bob']} px | {e['size'][0]} × {e['size'][1]} | {idle:.1f} % | "
            + " / ".join(f"{v:+.1f}" for v in rows) + f" % | {bite:.0f} % | " + " | ".join(cells) + " |")
    add("")


def write_md(path, results, capture_us, casts, spots=None, emulated=None):
    lines = []
    add = lines.append
    add("# Where it catches fish: the catch-rate matrix")
    add("")
    add("Written by `./run matrix` (`bench/matrix/matrix.py`); do not edit by hand.")
    add("")
    add("![Fish caught per cast, by condition and bobber size](matrix.png)")
    add("")
    add("## How it is measured")
    add("")
    add(f"Each cell runs the program's own portable code (`TForm1` and its cycle: cast, grid search, "
        f"delimitation, bite watch, hook) against the practice pond on the simulated desktop, in virtual "
        f"time, for {casts} casts (pond seed {SEED}, the same in every cell, so that cells differ only in "
        f"their condition; bites 9 to 11 s after the bobber shows, as in the demo and the end-to-end tests; a 1024 × 768 "
        f"game window). The pond paints a frame every 16 ms as on a real desktop.")
    add("")
    add(f"A screen capture costs {capture_us} µs of virtual time, so the watch makes "
        f"{1e6 / capture_us:.0f} passes a second and its 3-second average takes in about "
        f"{3e6 / capture_us:,.0f} samples (some 190 frames of the game, each seen many times). The cost "
        f"is the watch rate `./run bench` measures (mode `watch`: the program's own watch, capture, "
        f"drawing, checksum and label, over a 40 × 40 bobber): `linux_bench watch` gave 4,579 passes "
        f"a second for the native Linux build, the one the spot checks run, hence 218 µs; "
        f"`win32_bench.exe watch` under Wine gave 2,099 (476 µs). Either way every frame is seen "
        f"several times, so the figures hardly depend on it; the search's grid and walk cost only "
        f"their own waits, as on an idle machine (2.8 to 3.9 % more there).")
    add("")
    add("Design: one condition at a time from today's pond, each at every size (the size decides "
        "whether the search's grid finds the bobber at all and how much of the capture the float fills, "
        "so it is the factor every condition is crossed with), then the pairs in which one condition "
        "could mend or worsen another: a wider cursor area with a bobbing float (more water in the "
        "capture dilutes the bob), a bob on rough water and with drifting light (departures that add "
        "up), heavy rain at night (the brightest streaks over the darkest water), and all of them at "
        "once. A full factorial (5 sizes × 4 bobs × 2 margins × 2 waters × 3 rains × 2 drifts × "
        "3 scenes = 1,440 cells) would take hours and show mostly the same effects again.")
    add("")
    add("Figures: *found*: casts whose bobber the search found, of all casts; *caught*, *early* "
        "(hooked before the bite: the fish is scared off) and *missed* (the bite came and went, or "
        "the hook came after the cast ended): of the found ones, so they add up to 100 %. *Fish/cast* "
        "is what the heat map shows: found × caught. *Idle swing*: the widest departure of the "
        "watch's checksum from its reference before the bite, median over the cell's watches, in % "
        "of the reference (the rule hooks above 5 %); *bite*: the departure at the pass that saw the bite and hooked.")
    add("")
    add("## Fish caught per cast")
    add("")
    add("| condition | " + " | ".join(f"{w} × {h}" for w, h in SIZES) + " |")
    add("|---|" + "---:|" * len(SIZES))
    for i, (name, _) in enumerate(ROWS):
        cells = []
        for j in range(len(SIZES)):
            r = results[i][j]
            cells.append(f"{pct(r['caught'], r['casts']):.0f} %" if r else "not run")
        add(f"| {name} | " + " | ".join(cells) + " |")
    add("")
    add("## Every cell")
    add("")
    add("| condition | size | found | caught | early | missed | fish/cast | idle swing | bite at the hook |")
    add("|---|---|---:|---:|---:|---:|---:|---:|---:|")
    for i, (name, _) in enumerate(ROWS):
        for j, (w, h) in enumerate(SIZES):
            r = results[i][j]
            if not r:
                continue
            f = r["found"]
            idle = median([m["idle"] for m in r["moves"]]) * 100
            bite = median([m["bite"] for m in r["moves"] if m["bite"] > 0]) * 100
            add(f"| {name} | {w} × {h} | {pct(f, r['casts']):.0f} % | {pct(r['caught'], f):.0f} % | "
                f"{pct(r['early'], f):.0f} % | {pct(r['missed'], f):.0f} % | {pct(r['caught'], r['casts']):.0f} % | "
                f"{idle:.1f} % | {bite:.0f} % |")
    add("")
    add("## What moves the checksum")
    add("")
    add("At the widest departure before the bite, in a replay of the same casts (the same search, "
        "then the captures a watch takes, none hooked): the departure in % of the reference, split "
        "by colour byte and by third of the capture's rows (top, middle, bottom), medians over the "
        "watches of the 40 × 32 and 24 × 20 columns.")
    add("")
    add("| condition | size | idle swing | red | green | blue | top rows | middle | bottom rows |")
    add("|---|---|---:|---:|---:|---:|---:|---:|---:|")
    for i, (name, _) in enumerate(ROWS):
        for j, (w, h) in enumerate(SIZES):
            if (w, h) not in ((40, 32), (24, 20)) or not results[i][j]:
                continue
            moves = results[i][j].get("replayMoves", [])
            idle = median([m["idle"] for m in moves if m["idleAtMs"] >= 0]) * 100
            ch = shares(moves, "channels")
            ro = shares(moves, "rows")
            add(f"| {name} | {w} × {h} | {idle:.1f} % | " + " | ".join(f"{v:+.1f} %" for v in ch + ro) + " |")
    add("")
    if emulated:
        emulated_section(add, emulated)
    if spots:
        spot_section(add, spots)
    add("## Other bite rules, replayed")
    add("")
    add("The same casts replayed under other rules (prototypes inside the matrix tool, not in the "
        "program): fish caught per cast, summed over the five sizes of each row. A rule hooks when its "
        "departure is seen; the hook reaches the pond 20 ms later, as the program's does.")
    add("")
    rules = [r["name"] for r in results[0][0]["rules"]] if results[0][0] else []
    for name in rules:
        add(f"- `{name}`: {RULE_TEXT.get(name, name)}")
    add("")
    add("| condition | " + " | ".join(f"`{n}`" for n in rules) + " |")
    add("|---|" + "---:|" * len(rules))
    for i, (name, _) in enumerate(ROWS):
        if not all(results[i]):
            continue
        cells = []
        for k in range(len(rules)):
            caught = sum(results[i][j]["rules"][k]["caught"] for j in range(len(SIZES)))
            early = sum(results[i][j]["rules"][k]["early"] for j in range(len(SIZES)))
            casts_all = sum(results[i][j]["casts"] for j in range(len(SIZES)))
            cells.append(f"{pct(caught, casts_all):.0f} % ({early} early)")
        add(f"| {name} | " + " | ".join(cells) + " |")
    add("")
    with open(path, "w", encoding="utf-8") as out:
        out.write("\n".join(lines))


def main():
    if len(sys.argv) < 3:
        print(__doc__, file=sys.stderr)
        return 2
    program, docs = sys.argv[1], sys.argv[2]
    extra = sys.argv[3:]
    capture_us = option(extra, "--capture-us", CAPTURE_US)
    casts = option(extra, "--casts", 30)
    jobs = option(extra, "--jobs", 2)
    # --rows=0,9,10: those rows alone; the others are left out of the figures.
    only = [a.split("=", 1)[1] for a in extra if a.startswith("--rows=")]
    rows = range(len(ROWS)) if not only else [int(k) for k in only[0].split(",")]
    tasks = [(i, j) for i in rows for j in range(len(SIZES))]
    results = [[None] * len(SIZES) for _ in ROWS]

    def one(task):
        i, j = task
        r = run_cell(program, ROWS[i][1], SIZES[j], casts, capture_us)
        if r is None:
            return task, r
        print(f"[matrix] {ROWS[i][0]}, {SIZES[j][0]} x {SIZES[j][1]}: {r['caught']} of {r['casts']} caught, "
              f"{r['found']} found, {r['early']} early, {r['missed']} missed", file=sys.stderr, flush=True)
        return task, r

    emulated = []
    if "--emulated-only" in extra:
        saved = json.load(open(os.path.join(docs, "matrix.json")))
        results = saved["cells"]
        tasks = []
    with ThreadPoolExecutor(max_workers=jobs) as pool:
        for (i, j), r in pool.map(one, tasks):
            results[i][j] = r
        emulate = [(b, size) for b in EMULATED_BOBS for size in SIZES]
        for (b, size), c in zip(emulate, pool.map(lambda t: run_emulated(program, t[0], t[1], casts, capture_us),
                                                  emulate)):
            emulated.append({"bob": b, "size": size, "cell": c})
    os.makedirs(docs, exist_ok=True)
    with open(os.path.join(docs, "matrix.json"), "w") as out:
        json.dump({"captureMicros": capture_us, "casts": casts, "seed": SEED,
                   "rows": [r[0] for r in ROWS], "sizes": SIZES, "cells": results, "emulated": emulated}, out)
    render(docs)
    return 0


def render(docs):
    """docs/matrix.png and docs/matrix.md from docs/matrix.json (and docs/matrix_spot.json, if there)."""
    saved = json.load(open(os.path.join(docs, "matrix.json")))
    results, capture_us, casts = saved["cells"], saved["captureMicros"], saved["casts"]
    spots = None
    spot_path = os.path.join(docs, "matrix_spot.json")
    if os.path.exists(spot_path):
        spots = json.load(open(spot_path))
    grid = [[results[i][j]["caught"] / results[i][j]["casts"] if results[i][j] else None for j in range(len(SIZES))]
            for i in range(len(ROWS))]
    names = [name for name, _ in ROWS]
    # A pond without the bob: its rows from the emulated bob, the program's rule replayed.
    for e in saved.get("emulated") or []:
        i = next((k for k, (_, a) in enumerate(ROWS) if a == [f"--bob={e['bob']}"]), None)
        j = SIZES.index(tuple(e["size"]))
        if i is not None and grid[i][j] is None:
            program = e["cell"]["rules"][0]
            grid[i][j] = program["caught"] / casts
            names[i] = ROWS[i][0] + " (emulated)"
    draw_png(os.path.join(docs, "matrix.png"), grid, capture_us, casts, names)
    write_md(os.path.join(docs, "matrix.md"), results, capture_us, casts, spots, saved.get("emulated"))


if __name__ == "__main__":
    sys.exit(main())
