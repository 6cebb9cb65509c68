#!/usr/bin/env python3
"""The catch-rate matrix: the program against the practice pond on the
simulated desktop, over the pond's conditions and the bobber's sizes.

    matrix.py CELL_PROGRAM DOCS_DIR [--capture-us=N] [--casts=N] [--jobs=N]

Runs every cell (a condition, a bobber size and a bite style) with
CELL_PROGRAM (matrix_cell, from the `bench` preset), each in a process of its
own, and writes DOCS_DIR/matrix.md and DOCS_DIR/matrix.png.
"""
import json
import os
import statistics
import subprocess
import sys
import tempfile
from concurrent.futures import ThreadPoolExecutor

# A seed the bite rule was not tuned on (it was tuned on 19; validate.py judges
# it on five more).
SEED = 23
# Virtual cost of one screen capture. The native Linux build's watch makes some
# 4,600 passes a second (`./run bench`, linux_bench watch: 218 µs a pass) and
# the Windows build's under Wine some 2,100 (476 µs); 1,000 µs still sees every
# frame of the game (16 ms) many times, and keeps the run short: the bite rule
# judges frames, not passes.
CAPTURE_US = 1000
# Bobber sizes, width x height: the float's proportions at the pond's default (48 x 40).
SIZES = [(24, 20), (32, 26), (40, 32), (48, 40), (64, 52)]
# Every cell: bites 9 to 11 s after the bobber shows, as the demo, the end-to-end
# tests and the reaction benchmark have them: past the search and the watch's
# 3 s of averaging, as at the game. (The pond's own default, 7 to 10 s, lets a
# slow search on a loaded machine run into the bite.)
BASE = ["--bite-min=9000", "--bite-max=11000"]
# How the fish bite: the pond's plunge (its default), a dip of the float, a splash beside it.
STYLES = ["plunge", "dip", "splash"]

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
    "program": "the program's rule (`BiteRule`): pixels out of the colour ranges the scene has shown them",
    "checksum 5 %": "the former rule: the checksum more than 5 % from its average over the watch's first 3 s",
    "trailing+swing": "the checksum against the average of the last 3 s, the threshold no narrower than their swing",
    "250 ms, 10 %": "the checksum 10 % from the average of the last 250 ms",
    "checksum 15 %": "the former rule with a threshold of 15 % instead of 5 %",
}


def option(args, name, default):
    for a in args:
        if a.startswith(name + "="):
            return int(a.split("=", 1)[1])
    return default


def run_cell(program, row_args, size, style, casts, capture_us):
    args = [program, f"--seed={SEED}", f"--bobber={size[0]}x{size[1]}", f"--casts={casts}",
            f"--capture-us={capture_us}", f"--bite-style={style}", "--replay"] + BASE + row_args
    done = subprocess.run(args, capture_output=True, text=True)
    if done.returncode != 0:
        # A pond without this condition refuses its option: the cell is left out.
        print(f"[matrix] not run: {done.stderr.strip()}", file=sys.stderr, flush=True)
        return None
    return json.loads(done.stdout.strip().splitlines()[-1])


def pct(n, d):
    return 100.0 * n / d if d else 0.0


def median(values):
    return statistics.median(values) if values else 0.0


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
            f"The program against the practice pond (simulated desktop), {casts} casts a cell and bite style, "
            f"the three styles together"]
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


def per_cast(cell, rule=None):
    """Fish caught per cast: the program's own cycle, or a replayed rule's (its found less the zones too small)."""
    if rule is None:
        return cell["caught"] / cell["casts"]
    r = cell["rules"][rule]
    return r["caught"] / cell["casts"]


def mean_over_styles(cells, rule=None):
    present = [c for c in cells.values() if c]
    return sum(per_cast(c, rule) for c in present) / len(present) if present else None


def write_md(path, results, capture_us, casts, spots=None):
    lines = []
    add = lines.append
    add("# Where it catches fish: the catch-rate matrix")
    add("")
    add("Written by `./run matrix` (`bench/matrix/matrix.py`); do not edit by hand. How the bite "
        "rule fares on seeds it was not tuned on, cell by cell against the acceptance: "
        "[matrix_validation.md](matrix_validation.md) (`./run matrix validate`).")
    add("")
    add("![Fish caught per cast, by condition and bobber size](matrix.png)")
    add("")
    add("## How it is measured")
    add("")
    add(f"Each cell runs the program's own portable code (`TForm1` and its cycle: cast, grid search, "
        f"delimitation, bite watch, hook) against the practice pond on the simulated desktop, in virtual "
        f"time, for {casts} casts (pond seed {SEED}, the same in every cell, so that cells differ only in "
        f"their condition, and not the seed the bite rule was tuned on; bites 9 to 11 s after the bobber "
        f"shows, as in the demo and the end-to-end tests; a 1024 × 768 game window). The pond paints a "
        f"frame every 16 ms as on a real desktop. Each condition runs with each of the pond's bite styles: "
        f"the plunge (the float pulled under in a ring of foam), the dip (the float jerked down by a "
        f"quarter of its height for 600 ms, then afloat again while the fish stays on) and the splash "
        f"(spray over the float's lower half for 500 ms, the float unmoved).")
    add("")
    add(f"A screen capture costs {capture_us} µs of virtual time, so the watch makes "
        f"{1e6 / capture_us:.0f} passes a second, fewer than the real builds make (`./run bench`: some "
        f"4,600 a second for the native Linux build, 2,100 for the Windows build under Wine) but still "
        f"several a frame of the game: the bite rule judges frames, and the run stays short.")
    add("")
    add("Design: one condition at a time from today's pond, each at every size (the size decides "
        "whether the search's grid finds the bobber at all and how much of the capture the float fills, "
        "so it is the factor every condition is crossed with), then the pairs in which one condition "
        "could mend or worsen another: a wider cursor area with a bobbing float, a bob on rough water "
        "and with drifting light, heavy rain at night (the brightest streaks over the darkest water), "
        "and all of them at once.")
    add("")
    add("Figures: *found*: casts whose bobber the search found, of all casts; *caught*, *early* "
        "(hooked before the bite: the fish is scared off) and *missed* (the bite came and went, or "
        "the hook came after the cast ended): of the found ones, so they add up to 100 %. *Fish/cast* "
        "is found × caught. *Former rule*: the same casts replayed under the rule the program had "
        "before (the capture's checksum more than 5 % from its average over the watch's first 3 s), "
        "fish per cast. A zone that the search delimited narrower or lower than 10 px (a float that moved "
        "off the walks' line) is delimited again, up to twice: *delimited again* counts those casts. One "
        "still too small is not watched and the cycle gives the cast up unhooked (the search's doing): "
        "*too small* counts those casts, found and missed in the program's figures.")
    add("")
    add("## Fish caught per cast, the three bite styles together")
    add("")
    add("The program's rule, and in brackets the former rule on the same casts.")
    add("")
    add("| condition | " + " | ".join(f"{w} × {h}" for w, h in SIZES) + " |")
    add("|---|" + "---:|" * len(SIZES))
    for i, (name, _) in enumerate(ROWS):
        cells = []
        for j in range(len(SIZES)):
            now, old = mean_over_styles(results[i][j]), mean_over_styles(results[i][j], rule=1)
            cells.append(f"{100 * now:.0f} % ({100 * old:.0f} %)" if now is not None else "not run")
        add(f"| {name} | " + " | ".join(cells) + " |")
    add("")
    add("## Every cell")
    add("")
    add("| condition | size | bite | found | caught | early | missed | fish/cast | former rule | delimited again | too small |")
    add("|---|---|---|---:|---:|---:|---:|---:|---:|---:|---:|")
    for i, (name, _) in enumerate(ROWS):
        for j, (w, h) in enumerate(SIZES):
            for style in STYLES:
                r = results[i][j].get(style)
                if not r:
                    continue
                f = r["found"]
                add(f"| {name} | {w} × {h} | {style} | {pct(f, r['casts']):.0f} % | {pct(r['caught'], f):.0f} % | "
                    f"{pct(r['early'], f):.0f} % | {pct(r['missed'], f):.0f} % | {pct(r['caught'], r['casts']):.0f} % | "
                    f"{100 * per_cast(r, rule=1):.0f} % | {r.get('redelimited', 0)} | {r.get('tooSmall', 0)} |")
    add("")
    if spots:
        spot_section(add, spots)
    add("## Other bite rules, replayed")
    add("")
    add("The same casts replayed under other rules through the same interface as the program's "
        "(`BiteJudge`): fish caught per cast, over the five sizes and three bite styles of each row. "
        "A rule hooks when it decides; the hook reaches the pond 60 ms later, as the program's does "
        "(20 ms with shift held, then 40 ms with the pointer on the float).")
    add("")
    first = next(c for row in results for cell in row for c in cell.values() if c)
    rules = [r["name"] for r in first["rules"]]
    for name in rules:
        add(f"- `{name}`: {RULE_TEXT.get(name, name)}")
    add("")
    add("| condition | " + " | ".join(f"`{n}`" for n in rules) + " |")
    add("|---|" + "---:|" * len(rules))
    for i, (name, _) in enumerate(ROWS):
        cells_all = [c for cell in results[i] for c in cell.values() if c]
        if not cells_all:
            continue
        out = []
        for k in range(len(rules)):
            caught = sum(c["rules"][k]["caught"] for c in cells_all)
            early = sum(c["rules"][k]["early"] for c in cells_all)
            casts_all = sum(c["casts"] for c in cells_all)
            out.append(f"{pct(caught, casts_all):.0f} % ({early} early)")
        add(f"| {name} | " + " | ".join(out) + " |")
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
    # 10 a bite style: 30 casts for each condition and size.
    casts = option(extra, "--casts", 10)
    jobs = option(extra, "--jobs", 2)
    # --rows=0,9,10: those rows alone; the others are left out of the figures.
    only = [a.split("=", 1)[1] for a in extra if a.startswith("--rows=")]
    rows = range(len(ROWS)) if not only else [int(k) for k in only[0].split(",")]
    tasks = [(i, j, style) for i in rows for j in range(len(SIZES)) for style in STYLES]
    results = [[{} for _ in SIZES] for _ in ROWS]

    def one(task):
        i, j, style = task
        r = run_cell(program, ROWS[i][1], SIZES[j], style, casts, capture_us)
        if r is not None:
            print(f"[matrix] {ROWS[i][0]}, {SIZES[j][0]} x {SIZES[j][1]}, {style}: {r['caught']} of "
                  f"{r['casts']} caught, {r['found']} found, {r['early']} early, {r['missed']} missed",
                  file=sys.stderr, flush=True)
        return task, r

    with ThreadPoolExecutor(max_workers=jobs) as pool:
        for (i, j, style), r in pool.map(one, tasks):
            results[i][j][style] = r
    os.makedirs(docs, exist_ok=True)
    with open(os.path.join(docs, "matrix.json"), "w") as out:
        json.dump({"captureMicros": capture_us, "casts": casts, "seed": SEED, "styles": STYLES,
                   "rows": [r[0] for r in ROWS], "sizes": SIZES, "cells": results}, out)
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
    grid = [[mean_over_styles(results[i][j]) for j in range(len(SIZES))] for i in range(len(ROWS))]
    draw_png(os.path.join(docs, "matrix.png"), grid, capture_us, casts)
    write_md(os.path.join(docs, "matrix.md"), results, capture_us, casts, spots)


if __name__ == "__main__":
    sys.exit(main())
