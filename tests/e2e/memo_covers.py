#!/usr/bin/env python3
"""The trace window's memo covers the labels that lie in its rectangle.

    spine_probe geometry Trace | memo_covers.py SCREENSHOT.png

A label paints its whole rectangle in the form's background colour, so wherever
a label shows through the memo, pixels of that colour appear inside the memo's
text area (which is white, with black text). The memo's border is left out. As a control, a label outside the
memo must show that colour. Prints ok/FAIL lines; exit status 1 on a failure.
"""
import subprocess
import sys


def pixels(shot, x, y, w, h):
    raw = subprocess.run(["convert", shot, "-crop", f"{w}x{h}+{x}+{y}", "+repage", "-depth", "8", "rgb:-"],
                         check=True, capture_output=True).stdout
    return [tuple(raw[i:i + 3]) for i in range(0, len(raw), 3)]


def intersect(a, b):
    left, top = max(a[0], b[0]), max(a[1], b[1])
    right, bottom = min(a[0] + a[2], b[0] + b[2]), min(a[1] + a[3], b[1] + b[3])
    return (left, top, right - left, bottom - top) if right > left and bottom > top else None


def main():
    shot = sys.argv[1]
    origin, children = None, []
    for line in sys.stdin.read().splitlines():
        if line.startswith("client "):
            origin = [int(v) for v in line.split()[1:3]]
        elif "\t" in line:
            cls, rect, text = (line.split("\t") + [""])[:3]
            children.append((cls.lower(), [int(v) for v in rect.split()], text))
    memo = next((c for c in children if c[0] == "edit"), None)
    if origin is None or memo is None:
        print("FAIL: no trace window with a memo")
        return 1
    ox, oy = origin
    background = pixels(shot, ox + 3, oy + 3, 1, 1)[0]  # a spot of the form no child covers
    failures = 0
    # The text area: the memo's sunken border shares the form's colours under some themes.
    x, y, w, h = memo[1]
    inside = (x + 4, y + 4, w - 8, h - 8)
    under = [(c, intersect(c[1], inside)) for c in children if c[0] == "static"]
    covered = [(c, part) for c, part in under if part]
    outside = [c for c, part in under if not part]
    if outside:
        c = outside[0]
        shown = pixels(shot, ox + c[1][0], oy + c[1][1], c[1][2], c[1][3]).count(background)
        if shown == 0:
            print(f"FAIL: the check sees no label: {c[2]!r} outside the memo shows no background {background}")
            failures += 1
    if not covered:
        print("FAIL: no label lies in the memo's rectangle")
        failures += 1
    for c, (x, y, w, h) in covered:
        shown = pixels(shot, ox + x, oy + y, w, h).count(background)
        if shown:
            print(f"FAIL: {c[2]!r} shows through the memo ({shown} pixels of the form's background in {w} x {h})")
            failures += 1
        else:
            print(f"ok: the memo covers {c[2]!r} ({w} x {h} pixels at {x}, {y})")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
