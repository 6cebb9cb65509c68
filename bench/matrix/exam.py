#!/usr/bin/env python3
"""The bite watch at scenes drawn at random, on pond seeds no tuning run used.

    exam.py CELL_PROGRAM DOCS_DIR [--seed-base=N] [--cases=N] [--casts=N] [--jobs=N]

Each case draws its scene (frame rate, bob, sway, tilt, water, rain and its
width, glints, light and its drift, cursor area, bite style and depth, bobber
size) with Python's random seeded with the seed base, and runs the program's
own cycle (matrix_cell, RunCell: caught, hooked early, missed or not found, a
cast) on pond seed seed base + case. Writes DOCS_DIR/matrix_exam.md and .json:
the figures over all cases and per scene family, against the acceptance.

The default seed base is a fresh set of seeds, far from those the bite rule
was ever tuned or judged on (TUNING_SEEDS). A seed base used once for the
exam is never used for tuning; after a change to the rule made with the
exam's figures in sight, the exam is drawn again from a new seed base.
"""
import json
import os
import random
import subprocess
import sys
import time
from concurrent.futures import ThreadPoolExecutor

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import matrix  # noqa: E402
import validate  # noqa: E402

# Seeds the rule's constants were chosen on, or that it was judged on and
# then changed after: the tuning seed, the matrix's seed, the validation's.
TUNING_SEEDS = sorted({validate.TUNING_SEED, matrix.SEED, *validate.HELD_OUT})
# The exam's own seeds: SEED_BASE and the CASES seeds after it.
SEED_BASE = 13_310_000
# Exams whose figures were read before the rule was changed: spent, like the
# tuning seeds, and never drawn again (seed base, cases).
SPENT_EXAMS = [(7_340_000, 150), (8_120_000, 150), (8_560_000, 150), (9_230_000, 150), (9_470_000, 150), (9_710_000, 150),
               (9_950_000, 150), (10_430_000, 150), (10_670_000, 150),
               (10_910_000, 150), (11_150_000, 150), (11_390_000, 150), (11_630_000, 150),
               (11_870_000, 150), (12_110_000, 150), (12_350_000, 150),
               (12_590_000, 150), (12_830_000, 150), (13_070_000, 150)]
# Seeds of trial runs of this script and of the pond's new conditions, made
# to see that they run: their figures were never read, and they are no
# exam's and no tuning's.
DEV_SEEDS = (900_000, 900_199)
CASES = 150
CASTS = 4  # a case
JOBS = 2
CAPTURE_US = matrix.CAPTURE_US

# The acceptance, of found bobbers (all 32 px wide and more).
ALL_CAUGHT, ALL_EARLY = 97.0, 1.0
FAMILY_CAUGHT, FAMILY_EARLY = 95.0, 2.0

STYLES = ["plunge", "dip", "splash", "flash", "sink", "spread"]
SCENES = ["night", "dusk", "day"]


def height_for(width):
    """The bobber's height for its width, in the proportions of the matrix's sizes."""
    sizes = matrix.SIZES
    for (w0, h0), (w1, h1) in zip(sizes, sizes[1:]):
        if w0 <= width <= w1:
            return round(h0 + (h1 - h0) * (width - w0) / (w1 - w0))
    return round(width * sizes[-1][1] / sizes[-1][0])


def draw_scene(rng):
    """One case's scene, every condition drawn at random over its range."""
    width = rng.randint(32, 64)
    height = height_for(width)
    # A third of the cases at 15 to 30 frames a second, where a picture lasts
    # longest; the rest up to 144.
    fps = rng.randint(15, 30) if rng.random() < 1 / 3 else rng.randint(31, 144)
    rain = rng.choice(["none", "light", "heavy"])
    style = rng.choice(STYLES)
    s = {
        "bobber": [width, height],
        "fps": fps,
        "bob": rng.randint(0, 6),
        "bobPeriod": rng.randint(1200, 3000),
        "sway": rng.randint(0, 4),
        "rock": rng.randint(0, 10),
        "water": rng.choice(["calm", "rough"]),
        "rain": rain,
        "rainWidth": rng.randint(1, 3) if rain != "none" else 1,
        # Half the cases without glints, the others 20 to 200 a frame.
        "glints": 0 if rng.random() < 0.5 else rng.randint(20, 200),
        "lightDrift": rng.randint(0, 50),
        "lightDriftPeriod": rng.randint(10000, 30000),
        "scene": rng.choice(SCENES),
        "cursorMargin": rng.randint(0, 6),
        "style": style,
        "dip": None,
    }
    if style == "dip":
        # From 3 px to a third of the float; half the dips 4 px or less.
        deepest = max(5, height // 3)
        s["dip"] = rng.randint(3, 4) if rng.random() < 0.5 else rng.randint(5, deepest)
    return s


def arguments(s):
    args = [f"--bobber={s['bobber'][0]}x{s['bobber'][1]}", f"--fps={s['fps']}", f"--bob={s['bob']}",
            f"--bob-period={s['bobPeriod']}", f"--sway={s['sway']}", f"--rock={s['rock']}",
            f"--water={s['water']}", f"--rain={s['rain']}", f"--rain-width={s['rainWidth']}",
            f"--glints={s['glints']}", f"--light-drift={s['lightDrift']}",
            f"--light-drift-period={s['lightDriftPeriod']}", f"--scene={s['scene']}",
            f"--cursor-margin={s['cursorMargin']}", f"--bite-style={s['style']}"]
    if s["dip"] is not None:
        args.append(f"--dip={s['dip']}")
    return args


def describe(s):
    words = [f"{s['bobber'][0]}x{s['bobber'][1]}", f"{s['fps']} fps", f"bob {s['bob']}", f"sway {s['sway']}",
             f"tilt {s['rock']}°", s["water"], f"rain {s['rain']}" + (f" {s['rainWidth']} px" if s["rain"] != "none" else ""),
             f"glints {s['glints']}", f"drift {s['lightDrift']} %", s["scene"], f"area {s['cursorMargin']}",
             s["style"] + (f" {s['dip']} px" if s["dip"] is not None else "")]
    return ", ".join(words)


# Scene families, counted apart: (name, test on a scene).
FAMILIES = [
    ("frame rate 30 or less", lambda s: s["fps"] <= 30),
    ("float sways", lambda s: s["sway"] > 0),
    ("float tilts", lambda s: s["rock"] > 0),
    ("thick rain (2 or 3 px)", lambda s: s["rain"] != "none" and s["rainWidth"] >= 2),
    ("glints", lambda s: s["glints"] > 0),
    ("dip of 4 px or less", lambda s: s["style"] == "dip" and s["dip"] <= 4),
    ("flash", lambda s: s["style"] == "flash"),
    ("sink", lambda s: s["style"] == "sink"),
    ("spread", lambda s: s["style"] == "spread"),
]


def run_case(program, case, seed, scene, casts, capture_us):
    args = ([program, f"--seed={seed}", f"--casts={casts}", f"--capture-us={capture_us}"] + matrix.BASE
            + arguments(scene))
    started = time.monotonic()
    done = subprocess.run(args, capture_output=True, text=True)
    if done.returncode != 0:
        print(f"[exam] case {case} not run: {done.stderr.strip()}", file=sys.stderr, flush=True)
        return None
    cell = json.loads(done.stdout.strip().splitlines()[-1])
    cell["seconds"] = round(time.monotonic() - started, 2)
    return cell


def pct(n, d):
    return 100.0 * n / d if d else 0.0


def tally(results):
    t = {"cases": 0, "casts": 0, "found": 0, "caught": 0, "early": 0, "missed": 0}
    for r in results:
        t["cases"] += 1
        for k in ("casts", "found", "caught", "early", "missed"):
            t[k] += r["cell"][k]
    t["caughtPct"] = round(pct(t["caught"], t["found"]), 2)
    t["earlyPct"] = round(pct(t["early"], t["found"]), 2)
    return t


def family_tallies(results, families=FAMILIES):
    """Each scene family's tally, its name in it: (name, test on a scene) pairs, the exam's by default."""
    return [dict(tally([r for r in results if member(r["scene"])]), name=name) for name, member in families]


def verdict(t, caught_need, early_need):
    return t["found"] > 0 and t["caughtPct"] >= caught_need and t["earlyPct"] <= early_need


def write_docs(docs, report):
    o = report["overall"]
    lines = [
        "# The bite watch at scenes nobody tuned it on",
        "",
        "Generated by `./run matrix exam` (`bench/matrix/exam.py`). Each case draws its scene at random "
        f"(Python's `random`, seeded with {report['seedBase']}) and runs the program's own cycle against "
        "the practice pond on the simulated desktop (`matrix_cell`: cast, search, delimitation, watch and "
        f"hook, in virtual time), {report['castsPerCase']} casts a case on pond seed "
        f"{report['seedBase']} + the case's number. Figures are of the bobbers the search found; "
        "all are 32 px wide or more. Bites come 9 to 11 s after the bobber shows, as in the matrix; a "
        f"capture costs {report['captureMicros']} µs of virtual time.",
        "",
        "The scenes are drawn from: frame rate 15 to 144 a second (a third of the cases at 30 or less), "
        "bob 0 to 6 px over 1.2 to 3 s, sway 0 to 4 px, tilt 0 to 10°, calm or rough water, rain none, "
        "light or heavy, 1 to 3 px wide, glints none (half the cases) or 20 to 200 a frame, light drift 0 "
        "to 50 % over 10 to 30 s, night, dusk or day, cursor area 0 to 6 px beyond the float, every bite "
        "style (plunge, dip, splash, flash, sink, spread; a dip 3 px deep to a third of the float, half "
        "the dips 4 px or less), bobber 32 to 64 px wide, its height in the matrix's proportions.",
        "",
        f"Acceptance: at least {ALL_CAUGHT:g} % caught and at most {ALL_EARLY:g} % hooked early over all "
        f"cases; no scene family below {FAMILY_CAUGHT:g} % caught or above {FAMILY_EARLY:g} % early "
        "(a case counts in every family its scene belongs to).",
        "",
        "| | cases | casts | found | caught | early | missed | caught % | early % | acceptance |",
        "|---|---:|---:|---:|---:|---:|---:|---:|---:|---|",
    ]

    def row(name, t, ok):
        return (f"| {name} | {t['cases']} | {t['casts']} | {t['found']} | {t['caught']} | {t['early']} | "
                f"{t['missed']} | {t['caughtPct']:.1f} | {t['earlyPct']:.1f} | {'met' if ok else '**not met**'} |")

    lines.append(row("**all cases**", o, o["ok"]))
    for f in report["families"]:
        lines.append(row(f["name"], f, f["ok"]))
    lines += [
        "",
        f"Overall: **{'met' if report['accepted'] else 'not met'}**.",
        "",
        "## Seeds",
        "",
        "Pond seeds ever used while the bite rule was tuned or changed (never used for the exam): "
        + ", ".join(str(s) for s in report["tuningSeeds"])
        + f" (seed {validate.TUNING_SEED} for its constants, seed {matrix.SEED} for the matrix, "
        + ", ".join(str(s) for s in validate.HELD_OUT) + " for the validation, after which the rule was changed).",
        "",
        f"The exam's pond seeds: {report['seedBase']} to {report['seedBase'] + report['cases'] - 1}, "
        f"its scenes drawn with Python's `random` seeded with {report['seedBase']}. Never to be used for tuning; "
        "if the rule is changed after this page has been read, the exam is drawn again from a new seed base.",
        "",
        "Exams drawn before and spent, their figures read before the rule was changed (never used again, "
        "for the exam or for tuning): "
        + ", ".join(f"pond seeds {b} to {b + n - 1}" for b, n in SPENT_EXAMS)
        + ". After the first (seed base 7340000), the rule's lags were changed on seed 19; the second "
        "(8120000) then compared three lags for the ranges (150, 300, 500 ms) and the one kept was "
        "chosen on it. After the third (8560000), the rule was changed on seed 19 and judged on the fourth "
        "(9230000), changed again and judged on the fifth (9470000), and changed a last time and judged on the "
        "sixth (9710000); those changes hooked early more often on the real builds (a 3 px bob, 30 casts at "
        "each pond) and were taken back. The seventh (9950000) judged the rule as it stands (79.5 % caught, "
        "0.3 % early) and then a changed rule (light taken out of each frame, a marginal share confirmed by "
        "the next frame: 79.7 % and 0.2 %, against 81.6 % and 0.5 % on the tuning scenes); the eighth "
        "(10430000) judged the rule as it stands (79.2 %, 0.3 %) and the same changed rule, unchanged (81.2 %, "
        "0.0 %), which then hooked early at the real builds (3 of 30 casts of a 2 px bob at pond.exe) and was "
        "not kept. The ninth (10670000) judged the rule as it stood (70.0 %, 0.7 %). Watches recorded at the "
        "real builds then showed where that changed rule's early hooks came from: pond.exe stalled for 0.8 to "
        "1.2 s and its float came back elsewhere (the rule as it stood hooked early on the same recordings). "
        "The changed rule, with such stalls seen through, was kept, and the tenth (10910000) drawn for it "
        "(77.8 %, 0.5 %). A pixel that stays out of range was then held from the ranges for 1.2 s (on the "
        "tuning scenes only: 84.1, 82.7 and 82.7 % caught against 81.6, 80.3 and 79.0), and the eleventh "
        "(11150000) drawn for that rule (79.5 %, 0.5 %). The float's place was then also found anywhere up or "
        "down, and a float that stands 3 px below the line of its own motion for 50 ms taken for a bite (on "
        "the tuning scenes only: 86.2, 84.0 and 84.4 % caught against 84.1, 82.7 and 82.7, as many hooked "
        "early), and the twelfth (11390000) drawn for that rule (84.0 %, 0.8 %). The float's recent pictures "
        "were then kept as well, and a frame that none of them shows for 200 ms taken for a bite (on the "
        "tuning scenes only: 91.5, 90.9 and 91.1 % caught against 86.2, 84.0 and 84.4, hooked early 0.5, 0.0 "
        "and 0.3 % against 0.5, 0.0 and 0.2), and the thirteenth (11630000) drawn for that rule (88.0 %, "
        "0.2 %). A float 2 px below the line of its own motion was then taken for a jump, judged only once "
        "the line's strays had been measured for 1.5 s, and a frame new to the poses judged on its densest "
        "band of a third of the rows (on the tuning scenes only: 94.4, 93.5 and 93.3 % caught against 91.5, "
        "90.9 and 91.1, hooked early 0.3, 0.2 and 0.3 % against 0.5, 0.0 and 0.3), and the fourteenth "
        "(11870000) drawn for that rule (89.8 %, 1.3 %). Three more draws of the tuning scenes (4949, 5959, "
        "6969) then showed most early hooks within 600 ms of the rule settling, and on thick rain: a frame "
        "new to the poses was judged only from 500 ms after settling, a marginal share only on pixels out "
        "of range for 40 ms without a break, and the poses' floor set at 8 % (on the tuning scenes only, "
        "six draws: 93.2 % caught and 0.22 % early against 93.4 % and 0.55 %; a rule settling over 500 ms "
        "of the scene instead of 300 was tried as well and not kept: it missed the bites of a small bobber "
        "at night that came before it had settled), and the fifteenth (12110000) drawn for that rule (89.6 %, "
        "0.5 %). The map then showed a splash on a 64 x 52 float missed in four cells, where it came within "
        "500 ms of the rule settling: the poses were judged then as well, over twice their bar (on the "
        "tuning scenes only, six draws: 93.6 % caught, 0.25 % early), and the sixteenth (12350000) drawn "
        "for that rule (90.8 %, 0.3 %). Most misses left were then splashes and dips of floats that bob 4 "
        "to 6 px: the poses' bar was set only by frames at places the poses had shown the float already "
        "(early in a watch a frame at a place none shows is new to them all, and the bar it raised hid "
        "splashes after it), doubled for 1 s after settling, and a jump held over two frames of a fast "
        "game taken for a bite (on the tuning scenes only, six draws: 94.4 % caught, 0.35 % early), and "
        "the seventeenth (12590000) drawn for that rule (89.6 %, 0.3 %). Traced after it was read, a third "
        "of its misses were bites before the rule had settled, and among the rest were splashes and spreads "
        "whose share new to the poses passed their bar, but not in every frame of 200 ms: a frame after one "
        "new to the poses was then taken as new while over three quarters of the bar (on the tuning scenes "
        "only, six draws: 94.9 % caught, 0.40 % early), and the eighteenth (12830000) drawn for that rule "
        "(91.7 %, 0.5 %). Each frame was then judged again, looking back, against the poses kept after it "
        "once those spanned 3.3 s, so that a bite that came before the rule had settled, or that the poses "
        "before it hid, is hooked late, while the fish is on (on the tuning scenes only, six draws: 96.5 % "
        "caught, 0.40 % early), and the nineteenth (13070000) drawn for that rule (94.9 %, 0.3 %). Most of "
        "its misses were small dips (8 of 40 dips of 4 px or less): a dip that comes as a bobbing float turns "
        "up from its lowest is taken back by the bob within a frame or two, and the line of its motion, drawn "
        "while it stood at its lowest, does not see the turn. A jump was then also measured from a wave fitted "
        "to the float's places over the last 4 s, by 1.25 px more than the frames strayed from that wave (on "
        "the tuning scenes only, six draws: 96.7 % caught, 0.40 % early), and this exam was drawn anew for "
        "that rule, after all nineteen.",
        "",
        "Since the fourth, the tuning also runs scenes drawn as the exam draws them (Python's `random` seeded "
        "with 1919, `bench/matrix/tune.py CELL scenes`; since the eighth, with 2929 and 3939 as well, "
        "`tune.py CELL scenes 150 DRAW`; since the fourteenth, with 4949, 5959 and 6969 too), every one on "
        "pond seed 19.",
        "",
        f"Trial runs of the script, whose figures were never read (not the exam's, not for tuning): pond seeds "
        f"{DEV_SEEDS[0]} to {DEV_SEEDS[1]}.",
        "",
        f"Every case, its scene and its figures: `docs/matrix_exam.json`. The exam ran in {report['seconds']:.0f} s "
        f"({report['jobs']} processes).",
    ]
    with open(os.path.join(docs, "matrix_exam.md"), "w", encoding="utf-8") as f:
        f.write("\n".join(lines) + "\n")
    with open(os.path.join(docs, "matrix_exam.json"), "w", encoding="utf-8") as f:
        json.dump(report, f, indent=1, ensure_ascii=False)
        f.write("\n")


def option(args, name, default):
    for a in args:
        if a.startswith(name + "="):
            value = a.split("=", 1)[1]
            if not value.isdigit():
                sys.exit(f"exam.py: {a}: a whole number is expected")
            return int(value)
    return default


def main(argv):
    if len(argv) < 2:
        sys.exit(__doc__.strip().splitlines()[2].strip())
    program, docs = argv[0], argv[1]
    known = ("--seed-base=", "--cases=", "--casts=", "--jobs=", "--capture-us=")
    for a in argv[2:]:
        if not a.startswith(known):
            sys.exit(f"exam.py: unknown option {a}; the options are --seed-base=N --cases=N --casts=N --jobs=N")
    seed_base = option(argv, "--seed-base", SEED_BASE)
    cases = option(argv, "--cases", CASES)
    casts = option(argv, "--casts", CASTS)
    jobs = max(1, min(2, option(argv, "--jobs", JOBS)))  # two cores, shared
    capture_us = option(argv, "--capture-us", CAPTURE_US)
    if cases < 1 or casts < 1:
        sys.exit("exam.py: --cases and --casts are 1 or more")
    seeds = range(seed_base, seed_base + cases)
    spent = {s for b, n in SPENT_EXAMS for s in range(b, b + n)}
    clash = sorted(set(seeds) & (set(TUNING_SEEDS) | spent))
    if clash:
        sys.exit(f"exam.py: seeds {clash[0]} to {clash[-1]} were used for tuning or a spent exam; take another --seed-base")
    if seed_base != SEED_BASE and not DEV_SEEDS[0] <= seed_base <= DEV_SEEDS[1]:
        print(f"[exam] seed base {seed_base} is neither the exam's nor a trial's: record it in exam.py",
              file=sys.stderr, flush=True)
    rng = random.Random(seed_base)
    scenes = [draw_scene(rng) for _ in range(cases)]

    started = time.monotonic()
    print(f"[exam] {cases} cases x {casts} casts from seed {seed_base}, {jobs} processes", file=sys.stderr,
          flush=True)
    cells = []
    with ThreadPoolExecutor(max_workers=jobs) as pool:
        for k, c in enumerate(pool.map(lambda k: run_case(program, k, seed_base + k, scenes[k], casts, capture_us),
                                       range(cases))):
            cells.append(c)
            if (k + 1) % 25 == 0:
                print(f"[exam] {k + 1} of {cases} cases", file=sys.stderr, flush=True)
    seconds = time.monotonic() - started

    results = [{"case": k, "seed": seed_base + k, "scene": scenes[k], "args": arguments(scenes[k]),
                "description": describe(scenes[k]), "cell": c} for k, c in enumerate(cells) if c is not None]
    overall = tally(results)
    overall["ok"] = verdict(overall, ALL_CAUGHT, ALL_EARLY)
    families = family_tallies(results)
    for t in families:
        t["ok"] = verdict(t, FAMILY_CAUGHT, FAMILY_EARLY)
    report = {
        "seedBase": seed_base, "cases": cases, "castsPerCase": casts, "captureMicros": capture_us,
        "casesRun": len(results), "seconds": round(seconds, 1), "jobs": jobs, "tuningSeeds": TUNING_SEEDS,
        "devSeeds": list(DEV_SEEDS), "overall": overall, "families": families,
        "accepted": overall["ok"] and all(f["ok"] for f in families) and len(results) == cases,
        "results": results,
    }
    os.makedirs(docs, exist_ok=True)
    write_docs(docs, report)
    print(f"[exam] {len(results)} of {cases} cases in {seconds:.0f} s; wrote {docs}/matrix_exam.md",
          file=sys.stderr, flush=True)


if __name__ == "__main__":
    main(sys.argv[1:])
