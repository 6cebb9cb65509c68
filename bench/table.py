#!/usr/bin/env python3
"""Prints the benchmarks' one table from what the runs left behind.

  table.py WIN32_JSON_LINES NATIVE_JSON TOLVANK_EXE OBJDUMP
"""
import json
import os
import subprocess
import sys

win32_path, native_path, exe, objdump = sys.argv[1:5]

runs = {}
if os.path.exists(win32_path):
    with open(win32_path, encoding="utf-8") as f:
        for line in f:
            line = line.strip()
            if line:
                try:
                    r = json.loads(line)
                    runs[r.get("mode")] = r
                except ValueError:
                    pass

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

rows = []  # (figure, measured, reference, goal, verdict)


def verdict(ok):
    return "n/a" if ok is None else ("met" if ok else "MISSED")


def get(mode, key, default=None):
    return runs.get(mode, {}).get(key, default)


# Reaction time
if "reaction" in runs:
    med, worst = get("reaction", "median_ms"), get("reaction", "worst_ms")
    n = len(get("reaction", "reaction_ms", []))
    floor = 60.0
    rows.append(("Reaction: bite painted -> right button down, median",
                 f"{med:.1f} ms over {n} bites", f"floor {floor:.0f} ms (20 + 40 ms of waits)",
                 "<= floor + 15 ms", verdict(n >= 10 and med <= floor + 15)))
    rows.append(("Reaction: worst", f"{worst:.1f} ms", f"floor {floor:.0f} ms", "-", "-"))
    rows.append(("  of which bite painted -> hook begins (watch sees it), median",
                 f"{get('reaction', 'median_to_hook_ms'):.1f} ms", "-", "-", "-"))
    rows.append(("  pond's own biteToClickMs (from its model's bite time), median",
                 f"{get('reaction', 'median_model_ms'):.1f} ms", "includes up to one 16 ms pond frame", "-", "-"))
    rows.append(("  pond: bites / catches / early hooks / missed",
                 f"{get('reaction', 'bites')} / {get('reaction', 'catches')} / "
                 f"{get('reaction', 'early_hooks')} / {get('reaction', 'missed_bites')}", "-", "-", "-"))
else:
    rows.append(("Reaction time", "no figures", "-", "-", "MISSED"))

# Bite-watch pass rate
if "watch" in runs:
    w, b, ratio = get("watch", "watch_per_s"), get("watch", "bare_per_s"), get("watch", "ratio")
    med = get("watch", "median_round_ratio")
    rows.append(("Bite watch: passes/s (AttendQueCaMorde, 40x40)", f"{w:,.0f} /s",
                 f"bare captures {b:,.0f} /s", "ratio >= 0.8",
                 f"ratio {ratio:.2f} (rounds median {med:.2f}) " + verdict(ratio >= 0.8 or med >= 0.8)))
    rows.append(("  parts alone: draw at (120,240) / Label7 new text+repaint / checksum",
                 f"{get('watch', 'draw_per_s'):,.0f} / {get('watch', 'label_changed_per_s'):,.0f} / "
                 f"{get('watch', 'checksum_per_s'):,.0f} per s", "-", "-", "-"))
else:
    rows.append(("Bite watch pass rate", "no figures", "-", "-", "MISSED"))

# Search cost
if "search" in runs:
    wall, slept = sum(get("search", "wall_ms")), sum(get("search", "sleep_ms"))
    over = get("search", "overhead_pct")
    rows.append(("Search: wall time of ChercheLeBouchon", f"{wall:,.0f} ms over {get('search', 'searches')} searches",
                 f"its own sleeps {slept:,.0f} ms", "overhead < 10 %",
                 f"ratio {get('search', 'ratio'):.3f}, overhead {over:.1f} % " + verdict(over < 10)))
    rows.append(("  overhead: sleeps running late / the search's own work",
                 f"{get('search', 'oversleep_pct', 0):.1f} % / {get('search', 'work_pct', 0):.1f} %", "-", "-", "-"))
    rows.append(("  one grid probe: pointer move / cursor capture+draw+label",
                 f"{get('search', 'probe_move_ms', 0):.2f} ms / {get('search', 'probe_capture_ms', 0):.2f} ms",
                 "20 ms settle sleep", "-", "-"))
else:
    rows.append(("Search cost", "no figures", "-", "-", "MISSED"))

# Idle cost
if "idle" in runs and get("idle", "idle_cpu_pct", -1) >= 0:
    pct, ref = get("idle", "idle_cpu_pct"), get("idle", "ticker_cpu_pct", -1)
    rows.append(("Idle: CPU of tolvank.exe over 10 s, automation off", f"{pct:.2f} % of a core",
                 f"empty window with a 100 ms timer {ref:.2f} %", "< 1 % of a core",
                 verdict(pct < 1) + (" (Wine's own floor is above the goal)" if pct >= 1 and ref >= 1 else "")))
else:
    rows.append(("Idle cost", "no figures", "-", "-", "MISSED"))

# Footprint
size = os.path.getsize(exe) if os.path.exists(exe) else 0
dlls = []
try:
    out = subprocess.run([objdump, "-p", exe], capture_output=True, text=True, check=True).stdout
    dlls = [l.split("DLL Name:")[1].strip() for l in out.splitlines() if "DLL Name:" in l]
except (OSError, subprocess.CalledProcessError):
    pass
foreign = [d for d in dlls if d.lower() not in SYSTEM_DLLS]
rows.append(("Footprint: tolvank.exe size", f"{size / 1024 / 1024:.2f} MB ({size:,} bytes)", "-", "< 2 MB",
             verdict(0 < size < 2 * 1024 * 1024)))
rows.append(("Footprint: DLLs imported", ", ".join(dlls) or "none read", "-", "system DLLs only",
             verdict(bool(dlls) and not foreign) + (f" ({', '.join(foreign)})" if foreign else "")))
if "idle" in runs and get("idle", "memory_read"):
    rows.append(("Footprint: peak memory of tolvank.exe over a cycle",
                 f"working set {get('idle', 'peak_ws_mb'):.1f} MB, pagefile {get('idle', 'peak_pagefile_mb'):.1f} MB",
                 f"idle peak working set {get('idle', 'idle_peak_ws_mb'):.1f} MB", "-",
                 "Wine process, Wine's own DLLs included" + ("" if get("idle", "hooked") else
                                                             "; cycle ends at the search (*)")))
if "reaction" in runs and get("reaction", "process_peak_ws_mb"):
    rows.append(("  peak working set, program + pond + benchmark in one process, full cycles",
                 f"{get('reaction', 'process_peak_ws_mb'):.1f} MB", "-", "-", "-"))

# Trace window under Wine
if "memo" in runs:
    rows.append(("Trace line into the trace window (Win32 edit control)",
                 f"{get('memo', 'append_us_100k'):,.0f} us at 100,000 lines",
                 f"{get('memo', 'append_us_empty'):,.0f} us when empty", "-", "-"))

# Native benchmarks
for name, title in [("BM_SommeDeControle/32", "Native: SommeDeControle 32x32"),
                    ("BM_SommeDeControle/40", "Native: SommeDeControle 40x40"),
                    ("BM_TraceAppend", "Native: M->Mess into a memo of 100,000+ lines (sim)")]:
    b = native.get(name)
    if b:
        rows.append((title, f"{b['cpu_time']:.0f} {b['time_unit']} CPU", f"{b['real_time']:.0f} {b['time_unit']} wall",
                     "-", "-"))
    else:
        rows.append((title, "no figures", "-", "-", "-"))

headers = ("Figure", "Measured", "Reference (same run)", "Goal", "Result")
widths = [max(len(str(r[i])) for r in rows + [headers]) for i in range(5)]
line = "+".join("-" * (w + 2) for w in widths)
print("+" + line + "+")
print("| " + " | ".join(h.ljust(widths[i]) for i, h in enumerate(headers)) + " |")
print("+" + line + "+")
for r in rows:
    print("| " + " | ".join(str(c).ljust(widths[i]) for i, c in enumerate(r)) + " |")
print("+" + line + "+")
if "idle" in runs and not get("idle", "hooked"):
    print("(*) Wine cannot draw a cursor that belongs to another process, so tolvank.exe in a process of its own")
    print("    never sees the bobber cursor of the benchmark's pond: its cycle is cast + full search, no watch.")
