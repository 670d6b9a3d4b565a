#!/usr/bin/python3
# SPDX-License-Identifier: GPL-3.0-or-later
"""Runs the benchmarks and writes one table: each figure of the program beside its floor,
measured in the same run, interleaved, as medians of many runs (these machines are shared).

    /usr/bin/python3 bench/run_bench.py --build build-bench --out docs/benchmarks.md
"""

import argparse
import datetime
import json
import os
import statistics
import subprocess
import sys
import tempfile
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "tests", "e2e"))
from student import XServer  # noqa: E402


def run(program, mode, env):
    started = time.monotonic_ns()
    done = subprocess.run([program, mode], env=env, capture_output=True, text=True, timeout=60)
    if done.returncode != 0:
        raise RuntimeError(f"{program} {mode} failed: {done.stderr}")
    values = dict(line.split("=", 1) for line in done.stdout.split())
    figures = {key: int(value) for key, value in values.items()}
    figures["startup_ns"] = figures["first_paint_ns"] - started
    figures["transitions_ns"] = [figures[f"transition_{n}_ns"] for n in range(1, 11)
                                 if f"transition_{n}_ns" in figures]
    return figures


def ms(ns):
    return f"{ns / 1e6:.2f} ms"


def mib(kib):
    return f"{kib / 1024:.1f} MiB"


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--build", required=True)
    parser.add_argument("--out", required=True)
    parser.add_argument("--runs", type=int, default=25)
    options = parser.parse_args()
    probe = os.path.join(options.build, "bench", "program_probe")
    floor = os.path.join(options.build, "bench", "bare_floor")

    runtime = tempfile.TemporaryDirectory()
    server = XServer()
    base = {k: v for k, v in os.environ.items() if k not in ("QT_QPA_PLATFORM", "QT_SCALE_FACTOR")}
    base["XDG_RUNTIME_DIR"] = runtime.name
    platforms = {"X server": dict(base, DISPLAY=server.name),
                 "offscreen": dict(base, QT_QPA_PLATFORM="offscreen")}

    results = {}
    for platform, env in platforms.items():
        for mode in ("start", "walk"):
            for program in (probe, floor):  # one warm-up each
                run(program, mode, env)
            samples = {probe: [], floor: []}
            for _ in range(options.runs if mode == "start" else max(5, options.runs // 2)):
                for program in (probe, floor):  # interleaved
                    samples[program].append(run(program, mode, env))
            results[(platform, mode)] = samples
    server.stop()

    def median(samples, key):
        return statistics.median(s[key] for s in samples)

    rows = []

    def row(what, ours, floor_value, shown, target=""):
        ratio = ours / floor_value if floor_value else float("nan")
        rows.append((what, shown(ours), shown(floor_value), f"{ratio:.2f}", target))

    for platform in platforms:
        start = results[(platform, "start")]
        row(f"Start-up to Form1's first paint ({platform})", median(start[probe], "startup_ns"),
            median(start[floor], "startup_ns"), ms, "ratio ≤ 1.10")
    x_start = results[("X server", "start")]
    x_walk = results[("X server", "walk")]
    ours_rss, floor_rss = median(x_start[probe], "rss_first_kib"), median(x_start[floor], "rss_first_kib")
    rows.append(("Peak memory at Form1's first paint (X server)", mib(ours_rss), mib(floor_rss),
                 f"+{(ours_rss - floor_rss) / 1024:.1f} MiB", "≤ floor + 1 MiB"))
    ours_rss, floor_rss = median(x_walk[probe], "rss_walk_kib"), median(x_walk[floor], "rss_walk_kib")
    rows.append(("Peak memory after the walk to Form11 (X server)", mib(ours_rss), mib(floor_rss),
                 f"{(ours_rss - floor_rss) / 1024:+.1f} MiB", "≤ floor + 3 MiB"))
    for platform in platforms:
        walk = results[(platform, "walk")]
        ours = [t for s in walk[probe] for t in s["transitions_ns"]]
        bare = [t for s in walk[floor] for t in s["transitions_ns"]]
        row(f"Transition, Click to next first paint, median ({platform})",
            statistics.median(ours), statistics.median(bare), ms, "ratio ≤ 1.35" if platform == "X server" else "")
        row(f"Transition, worst of {len(ours)} ({platform})", max(ours), max(bare), ms,
            "≤ 16.7 ms" if platform == "X server" else "")

    # In-process figures from Google Benchmark.
    with tempfile.NamedTemporaryFile(suffix=".json") as out:
        subprocess.run([os.path.join(options.build, "bench", "bench_pictures"),
                        "--benchmark_repetitions=5", "--benchmark_report_aggregates_only=true",
                        f"--benchmark_out={out.name}", "--benchmark_out_format=json"],
                       check=True, stdout=subprocess.DEVNULL, env=platforms["offscreen"])
        report = json.load(open(out.name))
    median_of = {b["run_name"]: b for b in report["benchmarks"] if b.get("aggregate_name") == "median"}
    bigo = {b["run_name"].split("_BigO")[0]: b for b in report["benchmarks"] if b["name"].endswith("_BigO")}

    picture_rows = []
    for q in range(1, 11):
        read = median_of[f"ReadPicture/{q}"]["real_time"]
        h1 = median_of[f"HalftonePicture/{q}/1"]
        h2 = median_of[f"HalftonePicture/{q}/2"]
        picture_rows.append((q, read, h1["real_time"], h2["real_time"], h1["max_error"], h2["max_error"]))
    qt_rows = []
    for q in (1, 7):
        ours = median_of[f"HalftonePicture/{q}/1"]
        mono = median_of[f"QtScaled/{q}/0"]
        via32 = median_of[f"QtScaled/{q}/1"]
        qt_rows.append((q, ours, mono, via32))

    cores = os.cpu_count()
    today = datetime.date.today().isoformat()
    lines = [f"# Benchmarks", "",
             f"Measured {today} on a machine with {cores} cores by `make bench` "
             f"({options.runs} interleaved runs a figure; medians unless said).", "",
             "| What | Program | Floor | Ratio | Target |", "|---|---|---|---|---|"]
    lines += [f"| {a} | {b} | {c} | {d} | {e} |" for a, b, c, d, e in rows]
    translation = median_of["LoadToolkitTranslation"]["real_time"]
    lines += ["", f"Of the program's start-up, loading and installing Qt's Russian translation "
              f"(`qtbase_ru.qm`, for the toolkit's own texts) takes {translation:.0f} µs "
              "(Google Benchmark, median of 5; the floor loads none).", ""]
    lines += ["The floor is a bare Qt 6 Widgets program (`bench/bare_floor.cpp`): one window of "
              "Form1's size with a label, a box, a button and a 564 × 132 image; its walk hides its "
              "window and creates and shows a plain one like it, ten times.", "",
              "## Pictures (Google Benchmark, median of 5)", "",
              "| Question | Read and check | Halftone at ratio 1 | at ratio 2 | Worst error 1 / 2 (grey levels) |",
              "|---|---|---|---|---|"]
    lines += [f"| {q} | {r:.1f} µs | {h1:.1f} µs | {h2:.1f} µs | {e1:.2f} / {e2:.2f} |"
              for q, r, h1, h2, e1, e2 in picture_rows]
    lines += ["", "Target: at most 0.5 ms a picture at ratio 1, within 2 grey levels of an exact area average.",
              "", "### Against Qt's own smooth scaling (ratio 1)", "",
              "| Question | Ours | `QImage::scaled` from 1-bit | from a 32-bit copy |", "|---|---|---|---|"]
    lines += [f"| {q} | {o['real_time']:.1f} µs, error {o['max_error']:.1f} | "
              f"{m['real_time']:.1f} µs, error {m['max_error']:.1f} | "
              f"{v['real_time']:.1f} µs, error {v['max_error']:.1f} |" for q, o, m, v in qt_rows]
    lines += ["", "## How the cost grows", "", "| Input | Sizes | Per unit | Fitted |", "|---|---|---|---|"]
    for name, label, unit in (("ReadManyRecords", "picture with N more comment records", "record"),
                              ("TextToNumberPaste", "pasted answer of N characters", "character")):
        sizes = sorted(int(k.split("/")[1]) for k in median_of if k.startswith(name + "/"))
        times = [median_of[f"{name}/{n}"]["real_time"] for n in sizes]
        per = ", ".join(f"{t / n * 1000:.2f}" for n, t in zip(sizes, times))
        fit = bigo.get(name, {})
        to_ns = {"ns": 1, "us": 1e3, "ms": 1e6, "s": 1e9}[fit.get("time_unit", "ns")]
        coefficient = fit.get("real_coefficient", 0) * to_ns
        lines.append(f"| {label} | {sizes[0]} to {sizes[-1]} (×10) | {per} ns a {unit} | "
                     f"{fit.get('big_o', '?')}, {coefficient:.2f} ns × N |")
    text = "\n".join(lines) + "\n"
    with open(options.out, "w") as f:
        f.write(text)
    print(text)


if __name__ == "__main__":
    main()
