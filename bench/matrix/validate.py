#!/usr/bin/env python3
"""The bite rule judged on pond seeds it was never tuned on.

    validate.py CELL_PROGRAM DOCS_DIR [--casts=N] [--jobs=N] [--capture-us=N]

Replays every condition of the matrix at every size and bite style on each
held-out seed (the same casts and search as the program's cycle, then the
watch's captures fed to the program's rule and to the former one), and writes
DOCS_DIR/matrix_validation.md and .json with the acceptance checks. The rule's
constants were tuned on seed TUNING_SEED alone.
"""
import json
import os
import sys
from concurrent.futures import ThreadPoolExecutor

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import matrix  # noqa: E402

TUNING_SEED = 19
HELD_OUT = [23, 29, 31, 37, 41]
# More passes than frames either way: a frame lasts 16 ms. A dearer capture
# keeps the run short; the rule judges frames, not passes.
CAPTURE_US = 1000
# What the rule must do, of the watched bobbers on the held-out seeds.
STILL_ROW = 0
BOB3_ROW = 3
BOB_ROWS_SMALL_OK = {3}  # a 3 px bob needs 40 px and wider


def pct(n, d):
    return 100.0 * n / d if d else 0.0


def run(program, seed, row_args, size, style, casts, capture_us):
    args = [program, f"--seed={seed}", f"--bobber={size[0]}x{size[1]}", f"--casts={casts}",
            f"--capture-us={capture_us}", f"--bite-style={style}", "--replay-only"] + matrix.BASE + row_args
    done = matrix.subprocess.run(args, capture_output=True, text=True)
    if done.returncode != 0:
        print(f"[validate] not run: {done.stderr.strip()}", file=sys.stderr, flush=True)
        return None
    return json.loads(done.stdout.strip().splitlines()[-1])


def judge(cells):
    """Each (row, size, style) summed over the seeds: the program's rule and the former one."""
    out = {}
    for (i, j, style, seed), c in cells.items():
        if c is None:
            continue
        key = (i, j, style)
        agg = out.setdefault(key, {"found": 0, "caught": 0, "early": 0, "missed": 0, "tooSmall": 0, "redelimited": 0,
                                   "old": {"found": 0, "caught": 0, "early": 0, "missed": 0},
                                   "idleShare": 0.0, "biteShare": None})
        p, o = c["rules"][0], c["rules"][1]
        for k in ("found", "caught", "early", "missed", "tooSmall"):
            agg[k] += p.get(k, 0)
        agg["redelimited"] += c.get("redelimited", 0)
        for k in ("found", "caught", "early", "missed"):
            agg["old"][k] += o[k]
        for m in c["replayMoves"]:
            agg["idleShare"] = max(agg["idleShare"], m.get("idleShare", 0))
            if m.get("biteShare", 0) > 0:
                agg["biteShare"] = m["biteShare"] if agg["biteShare"] is None else min(agg["biteShare"], m["biteShare"])
    return out


def verdicts(agg):
    """The acceptance lines: (row, size, style, what, ok)."""
    lines = []
    for (i, j, style), a in sorted(agg.items()):
        w = matrix.SIZES[j][0]
        caught, early = pct(a["caught"], a["found"]), pct(a["early"], a["found"])
        old = pct(a["old"]["caught"], a["old"]["found"])
        if i == STILL_ROW:
            need = "100 % caught, 0 early"
            ok = a["caught"] == a["found"]
        elif i in BOB_ROWS_SMALL_OK:
            if w < 40:
                continue
            need = "caught ≥ 90 %"
            ok = caught >= 90
        elif w >= 32:
            need = "caught ≥ 95 %, early ≤ 2 %"
            ok = caught >= 95 and early <= 2
        else:
            need = "no worse than the former rule by more than 3 points"
            ok = caught >= old - 3
        if ok and caught < old - 3:
            ok = False
            need += "; no worse than the former rule by more than 3 points"
        lines.append((i, j, style, need, ok, caught, early, old))
    return lines


def write(docs, agg, casts, capture_us):
    lines = []
    add = lines.append
    add("# The bite rule on seeds it was not tuned on")
    add("")
    add("Written by `./run matrix validate` (`bench/matrix/validate.py`); do not edit by hand.")
    add("")
    add(f"Every condition of the matrix at every size and bite style, replayed on pond seeds "
        f"{', '.join(map(str, HELD_OUT))} ({casts} casts a seed, so {casts * len(HELD_OUT)} a cell), none of "
        f"them used while the rule's constants were chosen (seed {TUNING_SEED} was). The replay runs the "
        f"program's cycle up to the watch (cast, grid search, delimitation), then feeds the watch's captures "
        f"to the program's own rule (`BiteRule`, `app/bite_rule.cpp`) and to the former one (a checksum "
        f"5 % from its average over the first 3 s), with the hook reaching the pond 60 ms after the decision "
        f"as the program's does. A capture costs {capture_us} µs of virtual time, so every frame of the "
        f"game is seen some {16000 // capture_us} times. Figures are of the watched bobbers; a bobber that "
        f"the search delimited narrower or lower than 10 px is delimited again, up to twice (*delimited "
        f"again*: those casts, watched or not); one still too small is not watched (the cycle gives the cast "
        f"up unhooked: the search's doing) and is counted apart (*too small*).")
    add("")
    add("*Share*: the rule's measure, the share of the capture's pixels outside the colours the scene "
        "has shown them; *idle*: its widest before any bite, over every watch of the cell; *bite*: the "
        "smallest of the widest a bite made in each watch.")
    add("")
    add("| condition | size | bite | watched | caught | early | missed | delimited again | too small | former rule: caught / early | idle share | bite share | acceptance |")
    add("|---|---|---|---:|---:|---:|---:|---:|---:|---|---:|---:|---|")
    checks = {(i, j, s): (need, ok) for i, j, s, need, ok, *_ in verdicts(agg)}
    failed = []
    for (i, j, style), a in sorted(agg.items()):
        w, h = matrix.SIZES[j]
        f = a["found"]
        need, ok = checks.get((i, j, style), ("", True))
        verdict = (("met: " if ok else "**short**: ") + need) if need else ""
        if need and not ok:
            failed.append(f"{matrix.ROWS[i][0]}, {w} × {h}, {style}")
        bite = f"{100 * a['biteShare']:.1f} %" if a["biteShare"] is not None else "—"
        add(f"| {matrix.ROWS[i][0]} | {w} × {h} | {style} | {f} | {pct(a['caught'], f):.0f} % | "
            f"{pct(a['early'], f):.0f} % | {pct(a['missed'], f):.0f} % | {a['redelimited']} | {a['tooSmall']} | "
            f"{pct(a['old']['caught'], a['old']['found']):.0f} % / {pct(a['old']['early'], a['old']['found']):.0f} % | "
            f"{100 * a['idleShare']:.1f} % | {bite} | {verdict} |")
    add("")
    add("## Short of the acceptance")
    add("")
    add("\n".join(f"- {x}" for x in failed) if failed else "Nothing.")
    add("")
    with open(os.path.join(docs, "matrix_validation.md"), "w", encoding="utf-8") as out:
        out.write("\n".join(lines))
    return failed


def main():
    if len(sys.argv) < 3:
        print(__doc__, file=sys.stderr)
        return 2
    program, docs = sys.argv[1], sys.argv[2]
    extra = sys.argv[3:]
    # 6 a seed: 30 casts a cell over the five seeds.
    casts = matrix.option(extra, "--casts", 6)
    jobs = matrix.option(extra, "--jobs", 2)
    capture_us = matrix.option(extra, "--capture-us", CAPTURE_US)
    tasks = [(i, j, style, seed) for i in range(len(matrix.ROWS)) for j in range(len(matrix.SIZES))
             for style in matrix.STYLES for seed in HELD_OUT]
    cells = {}

    def one(t):
        i, j, style, seed = t
        return t, run(program, seed, matrix.ROWS[i][1], matrix.SIZES[j], style, casts, capture_us)

    with ThreadPoolExecutor(max_workers=jobs) as pool:
        for n, (t, c) in enumerate(pool.map(one, tasks)):
            cells[t] = c
            if n % 50 == 0:
                print(f"[validate] {n + 1} of {len(tasks)} cells", file=sys.stderr, flush=True)
    agg = judge(cells)
    os.makedirs(docs, exist_ok=True)
    with open(os.path.join(docs, "matrix_validation.json"), "w") as out:
        json.dump({"seeds": HELD_OUT, "casts": casts, "captureMicros": capture_us,
                   "cells": [{"row": i, "size": j, "style": s, **a} for (i, j, s), a in sorted(agg.items())]}, out)
    failed = write(docs, agg, casts, capture_us)
    print(f"[validate] {len(failed)} cells short of the acceptance", file=sys.stderr)
    return 0


if __name__ == "__main__":
    sys.exit(main())
