#!/usr/bin/env python3
"""Prints the benchmarks' one table from what the runs left behind: the Windows
build under Wine and the native Linux build side by side (on X11, and the
watch and reaction again in Wayland sessions through Xwayland: sway, and
GNOME's mutter), then the native Google Benchmarks.

  table.py WIN32_JSON_LINES LINUX_JSON_LINES NATIVE_JSON TOLVANK_EXE OBJDUMP TOLVANK_ELF READELF
           [WAYLAND_JSON_LINES [GNOME_JSON_LINES [WINE_POND_JSON_LINES]]]
"""
import json
import os
import re
import subprocess
import sys

win32_path, linux_path, native_path, exe, objdump, elf, readelf = sys.argv[1:8]
wayland_path = sys.argv[8] if len(sys.argv) > 8 else ""
gnome_path = sys.argv[9] if len(sys.argv) > 9 else ""
wine_pond_path = sys.argv[10] if len(sys.argv) > 10 else ""


def read_runs(path):
    runs = {}
    if os.path.exists(path):
        with open(path, encoding="utf-8") as f:
            for line in f:
                line = line.strip()
                if line:
                    try:
                        r = json.loads(line)
                        runs[r.get("mode")] = r
                    except ValueError:
                        pass
    return runs


WIN, LIN, WAY, GNO = "win", "lin", "way", "gno"
RUNS = {WIN: read_runs(win32_path), LIN: read_runs(linux_path), WAY: read_runs(wayland_path),
        GNO: read_runs(gnome_path)}
WAYLANDS = (WAY, GNO)
# The modes run in the Wayland session: the others are the same program on the same X11 code.
WAYLAND_MODES = {"watch", "reaction"}

native = {}
if os.path.exists(native_path):
    try:
        with open(native_path, encoding="utf-8") as f:
            for b in json.load(f).get("benchmarks", []):
                native[b["name"]] = b
    except ValueError:
        pass

# DLLs that come with every Windows installation.
SYSTEM_DLLS = {"kernel32.dll", "user32.dll", "gdi32.dll", "comctl32.dll", "msvcrt.dll", "advapi32.dll",
               "shell32.dll", "ole32.dll", "oleaut32.dll", "ntdll.dll", "psapi.dll", "ucrtbase.dll",
               "shcore.dll", "uxtheme.dll", "dwmapi.dll", "comdlg32.dll", "version.dll", "winmm.dll"}
# What every Linux desktop has: the C and C++ runtimes and the X client libraries.
SYSTEM_SO = re.compile(r"^(libc|libm|libstdc\+\+|libgcc_s|libX11|libXext|libXfixes|libXtst|libXft|libXrender|"
                       r"libXinerama|libXcursor|libfontconfig|libdl|libpthread|ld-linux[-\w.]*)\.so")

rows = []  # (figure, windows, linux, sway, mutter, goal, result)
notes = []  # printed under the table


def verdict(ok):
    return "n/a" if ok is None else ("met" if ok else "MISSED")


def results(win_ok, lin_ok, win_extra="", lin_extra="", way_ok=None, gno_ok=None):
    """The result cell: each platform's verdict, "-" where it has no figures."""
    def one(name, ok, extra):
        return f"{name} {'-' if ok is None else verdict(ok)}{extra}"
    text = one("Wine:", win_ok, win_extra) + "; " + one("Linux:", lin_ok, lin_extra)
    if way_ok is not None:
        text += "; " + one("sway:", way_ok, "")
    if gno_ok is not None:
        text += "; " + one("mutter:", gno_ok, "")
    return text


def get(side, mode, key, default=None):
    return RUNS[side].get(mode, {}).get(key, default)


def has(side, mode):
    return mode in RUNS[side]


def cell(side, mode, text):
    """`text(side)` where that side has figures of `mode`, else "no figures"."""
    if side in WAYLANDS and mode not in WAYLAND_MODES:
        return "-"
    return text(side) if has(side, mode) else "no figures"


def add(figure, mode, text, goal="-", ok=None):
    """A row with the same figure on every side; `ok(side)` gives the verdict."""
    cells = (cell(WIN, mode, text), cell(LIN, mode, text), cell(WAY, mode, text), cell(GNO, mode, text))
    if ok is None:
        rows.append((figure, *cells, goal, "-"))
        return
    oks = [ok(s) if has(s, mode) else False for s in (WIN, LIN, WAY, GNO)]
    wayland = mode in WAYLAND_MODES
    rows.append((figure, *cells, goal,
                 results(oks[0], oks[1], way_ok=oks[2] if wayland else None, gno_ok=oks[3] if wayland else None)))


FLOOR = 60.0  # the program's own waits between seeing the bite and pressing: 20 + 40 ms

# Reaction time
# Linux and Wayland: 65 ms for a rule that hooks on the first frame that shows
# the bite, 85 ms for the program's, which waits for a second one.
GOAL_REACTION = {WIN: FLOOR + 15, LIN: 85.0, WAY: 85.0, GNO: 85.0}
add(f"Reaction: bite painted -> right button down, median (floor {FLOOR:.0f} ms)", "reaction",
    lambda s: f"{get(s, 'reaction', 'median_ms'):.1f} ms over {len(get(s, 'reaction', 'reaction_ms', []))} bites",
    f"Wine <= {GOAL_REACTION[WIN]:.0f} ms (floor + 15); Linux, Wayland <= {GOAL_REACTION[LIN]:.0f} ms",
    lambda s: len(get(s, "reaction", "reaction_ms", [])) >= 10 and get(s, "reaction", "median_ms") <= GOAL_REACTION[s])
add("Reaction: worst", "reaction", lambda s: f"{get(s, 'reaction', 'worst_ms'):.1f} ms")
add("  of which bite painted -> hook begins (watch sees it), median", "reaction",
    lambda s: f"{get(s, 'reaction', 'median_to_hook_ms'):.1f} ms")
add("  pond's own biteToClickMs (from its model's bite time), median", "reaction",
    lambda s: f"{get(s, 'reaction', 'median_model_ms'):.1f} ms", "includes up to one 16 ms pond frame")
add("  pond: bites / catches / early hooks / missed", "reaction",
    lambda s: f"{get(s, 'reaction', 'bites')} / {get(s, 'reaction', 'catches')} / "
              f"{get(s, 'reaction', 'early_hooks')} / {get(s, 'reaction', 'missed_bites')}")

# A game at 30 frames a second: the rule needs its frames to judge, each 33 ms
# apart instead of 17.
GOAL_REACTION_30 = 110.0
R30 = "reaction_30fps"
add("Reaction at 30 frames a second, median", R30,
    lambda s: f"{get(s, R30, 'median_ms'):.1f} ms over {len(get(s, R30, 'reaction_ms', []))} bites "
              "(bites / catches / early / missed " + " / ".join(
                  str(get(s, R30, k)) for k in ("bites", "catches", "early_hooks", "missed_bites")) + ")",
    f"<= {GOAL_REACTION_30:.0f} ms",
    lambda s: len(get(s, R30, "reaction_ms", [])) >= 10 and get(s, R30, "median_ms") <= GOAL_REACTION_30)

# The native program at pond.exe under Wine, each in a process of its own: the
# pond's own bite-to-click, in the Linux column.
GOAL_WINE_POND = 75.0
wine_pond = read_runs(wine_pond_path).get("reaction_wine_pond")
if wine_pond is not None:
    ms = wine_pond.get("bite_to_click_ms", [])
    rows.append(("Reaction: native program at pond.exe under Wine (pond's biteToClickMs), median", "-",
                 f"{wine_pond['median_ms']:.0f} ms over {len(ms)} catches (worst {wine_pond['worst_ms']:.0f}; "
                 f"early {wine_pond['early_hooks']})", "-", "-", f"<= {GOAL_WINE_POND:.0f} ms",
                 "Linux: " + verdict(len(ms) >= 10 and wine_pond["median_ms"] <= GOAL_WINE_POND)))
elif wine_pond_path:
    rows.append(("Reaction: native program at pond.exe under Wine", "-", "no figures", "-", "-",
                 f"<= {GOAL_WINE_POND:.0f} ms", "Linux: MISSED"))

# Bite-watch pass rate
GOAL_RATIO = {WIN: 0.8, LIN: 0.9, WAY: 0.9, GNO: 0.9}


def watch_ok(s):
    return get(s, "watch", "ratio") >= GOAL_RATIO[s] or get(s, "watch", "median_round_ratio") >= GOAL_RATIO[s]


add("Bite watch: passes/s (AttendQueCaMorde, 40x40)", "watch",
    lambda s: f"{get(s, 'watch', 'watch_per_s'):,.0f} /s")
add("  bare captures of the same rectangle around each watch (Wayland: of the game's window)", "watch",
    lambda s: f"{get(s, 'watch', 'bare_per_s'):,.0f} /s")
add("Bite watch: ratio watch / bare (rounds median)", "watch",
    lambda s: f"{get(s, 'watch', 'ratio'):.2f} ({get(s, 'watch', 'median_round_ratio'):.2f})",
    f"Wine >= {GOAL_RATIO[WIN]}; Linux, Wayland >= {GOAL_RATIO[LIN]}", watch_ok)
add("  parts alone: draw at (120,240) / Label7 new text+repaint / checksum", "watch",
    lambda s: f"{get(s, 'watch', 'draw_per_s'):,.0f} / {get(s, 'watch', 'label_changed_per_s'):,.0f} / "
              f"{get(s, 'watch', 'checksum_per_s'):,.0f} per s")

# Search cost
GOAL_OVERHEAD = {WIN: 10.0, LIN: 5.0}
add("Search: wall time of ChercheLeBouchon / its own sleeps", "search",
    lambda s: f"{sum(get(s, 'search', 'wall_ms')):,.0f} / {sum(get(s, 'search', 'sleep_ms')):,.0f} ms, "
              f"{get(s, 'search', 'searches')} searches")
add("Search: overhead over its sleeps", "search",
    lambda s: f"{get(s, 'search', 'overhead_pct'):.1f} % (ratio {get(s, 'search', 'ratio'):.3f})",
    f"Wine < {GOAL_OVERHEAD[WIN]:.0f} %; Linux < {GOAL_OVERHEAD[LIN]:.0f} %",
    lambda s: get(s, "search", "overhead_pct") < GOAL_OVERHEAD[s])
add("  overhead: sleeps running late / the search's own work", "search",
    lambda s: f"{get(s, 'search', 'oversleep_pct', 0):.1f} % / {get(s, 'search', 'work_pct', 0):.1f} %")
add("  one grid probe: pointer move / cursor capture+draw+label", "search",
    lambda s: f"{get(s, 'search', 'probe_move_ms', 0):.2f} ms / {get(s, 'search', 'probe_capture_ms', 0):.2f} ms",
    "20 ms settle sleep")

# Idle cost
GOAL_IDLE = {WIN: 1.0, LIN: 0.5}


def idle_read(s):
    return get(s, "idle", "idle_cpu_pct", -1) >= 0


rows.append(("Idle: CPU over 10 s, automation off, own process",
             f"{get(WIN, 'idle', 'idle_cpu_pct'):.2f} % of a core" if idle_read(WIN) else "no figures",
             f"{get(LIN, 'idle', 'idle_cpu_pct'):.2f} % of a core" if idle_read(LIN) else "no figures",
             f"Wine < {GOAL_IDLE[WIN]:.0f} %; Linux < {GOAL_IDLE[LIN]} % of a core",
             results(idle_read(WIN) and get(WIN, "idle", "idle_cpu_pct") < GOAL_IDLE[WIN],
                     idle_read(LIN) and get(LIN, "idle", "idle_cpu_pct") < GOAL_IDLE[LIN],
                     " (Wine's own floor is above the goal)"
                     if idle_read(WIN) and get(WIN, "idle", "idle_cpu_pct") >= GOAL_IDLE[WIN]
                     and get(WIN, "idle", "ticker_cpu_pct", -1) >= GOAL_IDLE[WIN] else "")))
if get(WIN, "idle", "ticker_cpu_pct", -1) >= 0:
    rows.append(("  Wine's floor: an empty window on a 100 ms timer",
                 f"{get(WIN, 'idle', 'ticker_cpu_pct'):.2f} % of a core", "-", "-", "-"))


# Footprint
def file_size(path):
    return os.path.getsize(path) if os.path.exists(path) else 0


def lines_of(command):
    try:
        return subprocess.run(command, capture_output=True, text=True, check=True).stdout.splitlines()
    except (OSError, subprocess.CalledProcessError):
        return []


dlls = [l.split("DLL Name:")[1].strip() for l in lines_of([objdump, "-p", exe]) if "DLL Name:" in l]
needed = [m.group(1) for m in (re.search(r"\(NEEDED\)\s+Shared library: \[(.+)\]", l)
                               for l in lines_of([readelf, "-d", elf])) if m]
foreign_dlls = [d for d in dlls if d.lower() not in SYSTEM_DLLS]
foreign_so = [n for n in needed if not SYSTEM_SO.match(n)]
win_size, lin_size = file_size(exe), file_size(elf)


def size_text(size):
    return f"{size / 1024 / 1024:.2f} MB ({size:,} bytes)" if size else "no program"


rows.append(("Footprint: program size (tolvank.exe / tolvank)", size_text(win_size), size_text(lin_size),
             "Wine < 2 MB", results(0 < win_size < 2 * 1024 * 1024, None)))
# The Linux libraries by their short names: libX11.so.6 is X11.
short = [re.sub(r"^lib|\.so(\.\d+)*$", "", n) for n in needed]
rows.append(("Footprint: libraries imported", ", ".join(dlls) or "none read", " ".join(short) or "none read",
             "the system's only",
             results(bool(dlls) and not foreign_dlls, bool(needed) and not foreign_so,
                     f" ({', '.join(foreign_dlls)})" if foreign_dlls else "",
                     f" ({', '.join(foreign_so)})" if foreign_so else "")))
win_mem = (f"working set {get(WIN, 'idle', 'peak_ws_mb'):.1f} MB, pagefile {get(WIN, 'idle', 'peak_pagefile_mb'):.1f} MB"
           if get(WIN, "idle", "memory_read") else "no figures")
lin_mem = (f"VmHWM {get(LIN, 'idle', 'peak_rss_mb'):.1f} MB" if get(LIN, "idle", "memory_read") else "no figures")


def unhooked(s):
    return has(s, "idle") and not get(s, "idle", "hooked")


if unhooked(WIN):
    notes += ["(*) Wine cannot draw a cursor that belongs to another process, so tolvank.exe in a process of its own",
              "    never sees the bobber cursor of the benchmark's pond: its cycle is cast + full search, no watch."]
if unhooked(LIN):
    notes.append("(*) Linux: the program's cycle ended without a hook at the pond.")
rows.append(("Footprint: peak memory over a cycle, own process (Wine: with its DLLs)",
             win_mem + (" (*)" if unhooked(WIN) else ""), lin_mem + (" (*)" if unhooked(LIN) else ""), "-", "-"))
add("  peak at idle, before the cycle", "idle",
    lambda s: f"{get(s, 'idle', 'idle_peak_ws_mb' if s == WIN else 'idle_peak_rss_mb', 0):.1f} MB")
add("  peak, program + pond + benchmark in one process, full cycles", "reaction",
    lambda s: f"{get(s, 'reaction', 'process_peak_mb', 0):.1f} MB")

# Trace window
add("Trace line into the trace window (Wine: edit control; Linux: FLTK browser), empty", "memo",
    lambda s: f"{get(s, 'memo', 'append_us_empty'):,.1f} us")
add("  at 100,000 lines", "memo",
    lambda s: f"{get(s, 'memo', 'append_us_100k'):,.1f} us", "flat")

# Native benchmarks
# Native benchmarks: the portable code on the simulated desktop, on this machine.
for name, title in [("BM_SommeDeControle/32", "Native (sim): SommeDeControle 32x32"),
                    ("BM_SommeDeControle/40", "Native (sim): SommeDeControle 40x40"),
                    ("BM_TraceAppend", "Native (sim): M->Mess into a memo of 100,000+ lines")]:
    b = native.get(name)
    if b:
        rows.append((title, "-", f"{b['cpu_time']:.0f} {b['time_unit']} CPU, {b['real_time']:.0f} {b['time_unit']} wall",
                     "-", "-"))
    else:
        rows.append((title, "-", "no figures", "-", "-"))

# Rows of figures that only the two builds have: nothing in the Wayland columns.
rows = [r if len(r) == 7 else (*r[:3], "-", "-", *r[3:]) for r in rows]
headers = ("Figure", "Windows build under Wine", "Linux build (X11)", "Linux build (Wayland: sway, Xwayland)",
           "Linux build (Wayland: mutter, Xwayland)", "Goal", "Result")
widths = [max(len(str(r[i])) for r in rows + [headers]) for i in range(7)]
line = "+".join("-" * (w + 2) for w in widths)
print("+" + line + "+")
print("| " + " | ".join(h.ljust(widths[i]) for i, h in enumerate(headers)) + " |")
print("+" + line + "+")
for r in rows:
    print("| " + " | ".join(str(c).ljust(widths[i]) for i, c in enumerate(r)) + " |")
print("+" + line + "+")
for n in notes:
    print(n)
