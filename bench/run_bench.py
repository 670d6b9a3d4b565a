#!/usr/bin/python3
# SPDX-License-Identifier: GPL-3.0-or-later
"""Runs the benchmarks and writes one table: each figure of the program beside its floor,
measured in the same run, in alternating pairs, as medians (these machines are shared).

    /usr/bin/python3 bench/run_bench.py --build build-bench --out docs/benchmarks.md
    /usr/bin/python3 bench/run_bench.py --build build --out bench.md --short
    /usr/bin/python3 bench/run_bench.py --arm64-build build-arm64 --out bench.md --short

--short runs every measurement a few times only: a check that the harness and every figure
work, whose figures mean little. No figure is held against its target here; the table says
which are met. A program's run that fails, or a figure that cannot be had, ends the run with
an error.
"""

import argparse
import datetime
import json
import os
import re
import shutil
import signal
import statistics
import subprocess
import sys
import tempfile
import time

HERE = os.path.dirname(os.path.abspath(__file__))
SOURCE = os.path.dirname(HERE)


def in_own_session():
    """Runs this script again inside a private session bus, as a desktop has one, and returns
    its exit status."""
    with tempfile.TemporaryDirectory(prefix="bench-runtime-") as runtime:
        env = dict(os.environ, XDG_RUNTIME_DIR=runtime, BENCH_OWN_SESSION="1")
        return subprocess.run(["dbus-run-session", "--", sys.executable, *sys.argv],
                              env=env, stdin=subprocess.DEVNULL).returncode


def first_window(desktop, pairs, commands):
    """exec → first window viewable, in nanoseconds, for each command (bench/first_window.py)."""
    with tempfile.NamedTemporaryFile(suffix=".json") as out:
        command = [sys.executable, os.path.join(HERE, "first_window.py"), "--desktop", desktop,
                   "--pairs", str(pairs), "--out", out.name]
        for program in commands:
            command += ["--", *program]
        subprocess.run(command, check=True, stdin=subprocess.DEVNULL)
        return json.load(open(out.name))


def run_probe(program, mode, env):
    started = time.monotonic_ns()
    done = subprocess.run([program, mode], env=env, capture_output=True, text=True, timeout=120)
    if done.returncode != 0:
        raise RuntimeError(f"{program} {mode} failed: {done.stderr}")
    values = dict(line.split("=", 1) for line in done.stdout.split())
    figures = {key: int(value) for key, value in values.items()}
    figures["startup_ns"] = figures["first_paint_ns"] - started
    figures["transitions_ns"] = [figures[f"transition_{n}_ns"] for n in range(1, 11)
                                 if f"transition_{n}_ns" in figures]
    if mode in ("walk", "rush") and len(figures["transitions_ns"]) != 10:
        raise RuntimeError(f"{program} {mode}: {len(figures['transitions_ns'])} transitions of 10")
    return figures


def probe_pairs(programs, mode, env, pairs):
    for program in programs:  # one warm-up each
        run_probe(program, mode, env)
    samples = {program: [] for program in programs}
    for pair in range(pairs):
        for program in (programs if pair % 2 == 0 else programs[::-1]):
            samples[program].append(run_probe(program, mode, env))
    return samples


def instructions(program, env):
    """Instructions the program runs until its first window is painted and it has gone idle,
    counted by callgrind: steadier than any clock on a shared machine."""
    with tempfile.TemporaryDirectory() as folder:
        # Each process its own file: the toolkit may fork a helper, which is counted apart.
        process = subprocess.Popen(["valgrind", "--tool=callgrind",
                                    f"--callgrind-out-file={folder}/out.%p", program, "start"],
                                   env=env, stdout=subprocess.DEVNULL, stderr=subprocess.PIPE,
                                   text=True)
        _, said = process.communicate(timeout=600)
        counted = os.path.join(folder, f"out.{process.pid}")
        if process.returncode != 0 or not os.path.exists(counted):
            raise RuntimeError(f"callgrind on {program} failed: {said[-2000:]}")
        with open(counted) as f:
            total = re.search(r"^(?:summary|totals): (\d+)", f.read(), re.M)
        if not total:
            raise RuntimeError(f"callgrind counted nothing for {program}")
        return int(total.group(1))


def google_benchmarks(build, env, short):
    with tempfile.NamedTemporaryFile(suffix=".json") as out:
        command = [os.path.join(build, "bench", "bench_pictures"),
                   f"--benchmark_repetitions={2 if short else 5}",
                   "--benchmark_report_aggregates_only=true",
                   f"--benchmark_out={out.name}", "--benchmark_out_format=json"]
        if short:
            command.append("--benchmark_min_time=0.001")
        subprocess.run(command, check=True, stdout=subprocess.DEVNULL, env=env)
        return json.load(open(out.name))


# An arm64 build runs here under qemu-user, started by name (a machine may lack binfmt_misc).
ARM64_EMULATOR = "qemu-aarch64-static"
ARM64_DESKTOP = "arm64 under qemu-user, X11 (Xvfb)"


def arm64_start_up(build, pairs):
    """The arm64 program's and its floor's start-up from outside, both under the emulator: only
    their ratio means anything, the emulation's own times do not."""
    program = os.path.join(build, "mechanics-test")
    floor = os.path.join(build, "bench", "bare_floor")
    return first_window("x11", pairs, [[ARM64_EMULATOR, program], [ARM64_EMULATOR, floor]])


def arm64_only(options, pairs):
    """The emulated start-up alone, for a machine or a check with no native build measured."""
    ours, bare = arm64_start_up(os.path.abspath(options.arm64_build), pairs)
    ratio = statistics.median(ours) / statistics.median(bare)
    short = ", in the short mode (a check of the harness: the figures mean little)"
    text = "\n".join([
        "# Benchmarks (arm64 under emulation)", "",
        f"Measured {datetime.date.today().isoformat()} on commit {commit_and_state()}"
        f"{short if options.short else ''}; {pairs} pairs, medians.", "",
        "| What | Program | Floor | Ratio |", "|---|---|---|---|",
        f"| Start-up, exec to the first window viewable, {ARM64_DESKTOP} | "
        f"{ms(statistics.median(ours))} | {ms(statistics.median(bare))} | {ratio:.3f} |"]) + "\n"
    with open(options.out, "w") as f:
        f.write(text)
    print(text)


def ms(ns):
    return f"{ns / 1e6:.2f} ms"


def mib(kib):
    return f"{kib / 1024:.1f} MiB"


def commit_and_state():
    def git(*arguments):
        return subprocess.run(["git", "-C", SOURCE, *arguments], capture_output=True,
                              text=True).stdout.strip()
    commit = git("rev-parse", "--short=12", "HEAD") or "unknown"
    if git("status", "--porcelain", "--untracked-files=no"):
        commit += " with changes not yet committed"
    return commit


def processor():
    try:
        with open("/proc/cpuinfo") as f:
            for line in f:
                if line.startswith("model name"):
                    return line.split(":", 1)[1].strip()
    except OSError:
        pass
    return "an unknown processor"


def main():
    # Ended from outside, the desktops and programs it started are ended too.
    signal.signal(signal.SIGTERM, lambda *_: sys.exit(1))
    parser = argparse.ArgumentParser()
    parser.add_argument("--build", help="the native build (with -DMECHANICS_BENCH=ON or tests)")
    parser.add_argument("--out", required=True)
    parser.add_argument("--pairs", type=int, default=30,
                        help="pairs of starts from outside, and of the probe's starts")
    parser.add_argument("--short", action="store_true",
                        help="a few runs of everything: the harness checked, not the program")
    parser.add_argument("--windows-build", help="a Windows build with mechanics-test.exe and "
                        "bench/bare_floor.exe, timed under Wine")
    parser.add_argument("--arm64-build", help="an arm64 build with mechanics-test and "
                        "bench/bare_floor, timed under qemu-user; alone, without --build, "
                        "the one figure measured")
    options = parser.parse_args()
    if not options.build and not options.arm64_build:
        parser.error("--build or --arm64-build is needed")
    if not os.environ.get("BENCH_OWN_SESSION") and shutil.which("dbus-run-session"):
        sys.exit(in_own_session())
    pairs = 3 if options.short else options.pairs
    walk_pairs = 2 if options.short else max(5, pairs // 2)
    if not options.build:
        arm64_only(options, pairs)
        return
    build = os.path.abspath(options.build)
    program = os.path.join(build, "mechanics-test")
    probe = os.path.join(build, "bench", "program_probe")
    floor = os.path.join(build, "bench", "bare_floor")
    load_before = os.getloadavg()

    # From outside: the program as a student starts it, and the floor, on each desktop.
    outside = {"X11 (Xvfb)": first_window("x11", pairs, [[program], [floor]])}
    if shutil.which("sway"):
        outside["Wayland (sway)"] = first_window("wayland", pairs, [[program], [floor]])
    windows_note = "not measured: no Windows build given (--windows-build)"
    if options.windows_build:
        exe = os.path.join(options.windows_build, "mechanics-test.exe")
        floor_exe = os.path.join(options.windows_build, "bench", "bare_floor.exe")
        outside["Windows under Wine (Xvfb)"] = first_window(
            "x11", pairs, [["wine", exe], ["wine", floor_exe]])
    if options.arm64_build:
        outside[ARM64_DESKTOP] = arm64_start_up(os.path.abspath(options.arm64_build), pairs)

    # From inside: the probe and the floor with their stopwatches, on a private Xvfb and on
    # the offscreen platform.
    sys.path.insert(0, os.path.join(SOURCE, "tests", "e2e"))
    import desktops
    server = desktops.XDesktop()
    base = {k: v for k, v in os.environ.items()
            if k not in ("QT_QPA_PLATFORM", "QT_SCALE_FACTOR", "WAYLAND_DISPLAY")}
    platforms = {"X server": dict(base, DISPLAY=server.display_name),
                 "offscreen": dict(base, QT_QPA_PLATFORM="offscreen")}
    inside = {}
    try:
        for platform, env in platforms.items():
            inside[(platform, "start")] = probe_pairs([probe, floor], "start", env, pairs)
            inside[(platform, "walk")] = probe_pairs([probe, floor], "walk", env, walk_pairs)
        inside[("X server", "rush")] = probe_pairs([probe, floor], "rush", platforms["X server"],
                                                   walk_pairs)
        counted = {p: instructions(p, platforms["X server"]) for p in (probe, floor)}
    finally:
        server.stop()
    report = google_benchmarks(build, platforms["offscreen"], options.short)
    load_after = os.getloadavg()

    def median(samples, key):
        return statistics.median(s[key] for s in samples)

    rows = []

    def row(what, ours, floor_value, shown, target=""):
        ratio = ours / floor_value if floor_value else float("nan")
        rows.append((what, shown(ours), shown(floor_value), f"{ratio:.3f}", target))

    for desktop, (ours, bare) in outside.items():
        row(f"Start-up, exec to the first window viewable, {desktop}", statistics.median(ours),
            statistics.median(bare), ms, "ratio ≤ 1.02" if desktop.startswith("X11") else "")
    if not options.windows_build:
        rows.append(("Start-up, exec to the first window viewable, Windows under Wine",
                     windows_note, "", "", ""))
    for platform in platforms:
        start = inside[(platform, "start")]
        row(f"Start-up to Form1's first paint, from inside ({platform})",
            median(start[probe], "startup_ns"), median(start[floor], "startup_ns"), ms)
    row("Instructions to Form1's first paint and idle (callgrind, X server)", counted[probe],
        counted[floor], lambda n: f"{n / 1e6:.1f} M")
    x_start = inside[("X server", "start")]
    x_walk = inside[("X server", "walk")]
    for what, key, target in (("Resident memory at Form1, once idle", "rss_settled_kib",
                               "≤ floor + 1 MiB"),
                              ("Peak memory at Form1's first paint", "rss_first_kib", "")):
        ours, bare = median(x_start[probe], key), median(x_start[floor], key)
        rows.append((f"{what} (X server)", mib(ours), mib(bare),
                     f"{(ours - bare) / 1024:+.1f} MiB", target))
    ours, bare = median(x_walk[probe], "rss_walk_kib"), median(x_walk[floor], "rss_walk_kib")
    rows.append(("Peak memory after the walk to Form11 (X server)", mib(ours), mib(bare),
                 f"{(ours - bare) / 1024:+.1f} MiB", "≤ floor + 3 MiB"))
    for platform in platforms:
        walk = inside[(platform, "walk")]
        ours = [t for s in walk[probe] for t in s["transitions_ns"]]
        bare = [t for s in walk[floor] for t in s["transitions_ns"]]
        x = platform == "X server"
        row(f"Transition, Click to next first paint, median ({platform})",
            statistics.median(ours), statistics.median(bare), ms, "ratio ≤ 1.35" if x else "")
        row(f"Transition, worst of {len(ours)} ({platform})", max(ours), max(bare), ms,
            "≤ 16.7 ms" if x else "")
    rush = inside[("X server", "rush")]
    ours = [t for s in rush[probe] for t in s["transitions_ns"]]
    bare = [t for s in rush[floor] for t in s["transitions_ns"]]
    row("Transition, rushed click, median (X server)", statistics.median(ours),
        statistics.median(bare), ms)

    median_of = {b["run_name"]: b for b in report["benchmarks"]
                 if b.get("aggregate_name") == "median"}
    bigo = {b["run_name"].split("_BigO")[0]: b for b in report["benchmarks"]
            if b["name"].endswith("_BigO")}
    repetitions = 2 if options.short else 5

    commit = commit_and_state()
    today = datetime.date.today().isoformat()
    lines = ["# Benchmarks", "",
             f"Measured {today} on commit {commit}, on a machine with {os.cpu_count()} cores "
             f"({processor()}), by `make bench`"
             f"{' in its short mode (a check of the harness: the figures mean little)' if options.short else ''}. "
             f"Load average (1 minute) {load_before[0]:.1f} at the start and {load_after[0]:.1f} "
             "at the end: the machine is shared, so every figure is the program beside its "
             "floor in the same run, the two started in alternating pairs "
             f"({pairs} pairs a start-up figure, {walk_pairs} a walk), medians unless said.", "",
             "| What | Program | Floor | Ratio | Target |", "|---|---|---|---|---|"]
    lines += [f"| {a} | {b} | {c} | {d} | {e} |" for a, b, c, d, e in rows]
    translation = median_of["LoadToolkitTranslation"]["real_time"]
    lines += ["",
              "From outside, the program is the installed one (`mechanics-test`), timed from its "
              "exec until its first window is viewable: mapped, as the X server reports it (no "
              "window manager), or shown, as sway reports it (on Wayland a window is shown with "
              "its first frame). From inside, `bench/program_probe` is the same program with a "
              "stopwatch, which also reads its memory once it has painted Form1 and gone idle, "
              "and walks to Form11. A walk clicks as a student does, once the screen is shown, "
              "the program idle and the display done with what it was asked (a round trip to "
              "it); a rushed walk clicks the moment the program is idle, so that what the display "
              "still does with the last screen, above all taking its window's icon in eight "
              "sizes (the floor's windows have none), falls into the next transition.", "",
              "The program's toolkit knows only the program's two built-in faces, through a "
              "fontconfig of its own; the floor's reads the machine's font configuration and "
              "knows all its fonts, as any Qt program does by default.", "",
              f"Loading and installing Qt's Russian translation (`qtbase_ru.qm`, for the "
              f"toolkit's own texts) takes {translation:.0f} µs (Google Benchmark, median of "
              f"{repetitions}, from the file). The program does it when the toolkit first shows "
              "texts of its own (the answer box's menu, the error box, a screen reader), not at "
              "start-up; the floor loads none.", "",
              "The floor is a bare Qt 6 Widgets program (`bench/bare_floor.cpp`): one window of "
              "Form1's size with a label, a box, a button and a 564 × 132 image; its walk hides "
              "its window and creates and shows a plain one like it, ten times.", "",
              f"## Pictures (Google Benchmark, median of {repetitions})", "",
              "| Question | Read and check | Halftone at ratio 1 | at ratio 2 | "
              "Worst error 1 / 2 (grey levels) |",
              "|---|---|---|---|---|"]
    for q in range(1, 11):
        read = median_of[f"ReadPicture/{q}"]["real_time"]
        h1 = median_of[f"HalftonePicture/{q}/1"]
        h2 = median_of[f"HalftonePicture/{q}/2"]
        lines.append(f"| {q} | {read:.1f} µs | {h1['real_time']:.1f} µs | "
                     f"{h2['real_time']:.1f} µs | {h1['max_error']:.2f} / {h2['max_error']:.2f} |")
    lines += ["", "Target: at most 0.5 ms a picture at ratio 1, within 2 grey levels of an exact "
              "area average.", "", "### Against Qt's own smooth scaling (ratio 1)", "",
              "| Question | Ours | `QImage::scaled` from 1-bit | from a 32-bit copy |",
              "|---|---|---|---|"]
    for q in (1, 7):
        o = median_of[f"HalftonePicture/{q}/1"]
        m = median_of[f"QtScaled/{q}/0"]
        v = median_of[f"QtScaled/{q}/1"]
        lines.append(f"| {q} | {o['real_time']:.1f} µs, error {o['max_error']:.1f} | "
                     f"{m['real_time']:.1f} µs, error {m['max_error']:.1f} | "
                     f"{v['real_time']:.1f} µs, error {v['max_error']:.1f} |")
    lines += ["", "## How the cost grows", "", "| Input | Sizes | Per unit | Fitted |",
              "|---|---|---|---|"]
    for name, label, unit in (("ReadManyRecords", "picture with N more comment records", "record"),
                              ("TextToNumberPaste", "pasted answer of N characters", "character")):
        sizes = sorted(int(k.split("/")[1]) for k in median_of if k.startswith(name + "/"))
        if not sizes or name not in bigo:
            raise RuntimeError(f"Google Benchmark reported no {name}")
        times = [median_of[f"{name}/{n}"]["real_time"] for n in sizes]
        per = ", ".join(f"{t / n * 1000:.2f}" for n, t in zip(sizes, times))
        fit = bigo[name]
        to_ns = {"ns": 1, "us": 1e3, "ms": 1e6, "s": 1e9}[fit.get("time_unit", "ns")]
        coefficient = fit["real_coefficient"] * to_ns
        lines.append(f"| {label} | {sizes[0]} to {sizes[-1]} (×10) | {per} ns a {unit} | "
                     f"{fit['big_o']}, {coefficient:.2f} ns × N |")
    text = "\n".join(lines) + "\n"
    with open(options.out, "w") as f:
        f.write(text)
    print(text)


if __name__ == "__main__":
    main()
