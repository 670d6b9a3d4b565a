#!/usr/bin/python3
# SPDX-License-Identifier: GPL-3.0-or-later
"""Times what a student waits for when starting a program, from outside it: from the exec to
the moment its first window is viewable on a private desktop. Programs are started in pairs, one
after the other, alternating which goes first, so that a busy machine weighs on each alike.

    first_window.py --desktop x11 --pairs 30 --out times.json -- PROGRAM -- FLOOR

Each command is the program and its arguments (a Windows program as `wine x.exe`). Writes the
times in nanoseconds, one list a program, as JSON. On Wayland (sway, which will not run as
root) it runs itself again as an unprivileged user when started as root.

On X11 a window counts as viewable when the X server reports it mapped (MapNotify), with no
window manager in between; on Wayland when sway reports the new window, which it does as it maps
it. On X11, windows smaller than 100 x 50 pixels are passed over (Wine's own)."""

import argparse
import grp
import json
import os
import pwd
import select
import shutil
import signal
import subprocess
import sys
import tempfile
import time

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "tests", "e2e"))
import desktops  # noqa: E402
from waiting import PATIENCE  # noqa: E402


class X11Watch:
    """MapNotify of the windows made on the root window of a private Xvfb."""

    def __init__(self):
        from Xlib import X, display, error
        self._X, self._error = X, error
        self.desktop = desktops.XDesktop()
        self.runtime = tempfile.TemporaryDirectory(prefix="bench-runtime-")
        self.x = display.Display(self.desktop.display_name)
        self.x.screen().root.change_attributes(event_mask=X.SubstructureNotifyMask)
        self.x.sync()

    def env(self):
        env = {k: v for k, v in os.environ.items() if k not in ("QT_QPA_PLATFORM", "WAYLAND_DISPLAY")}
        env.update(DISPLAY=self.desktop.display_name, XDG_RUNTIME_DIR=self.runtime.name)
        return env

    def drain(self):
        while self.x.pending_events():
            self.x.next_event()

    def next_window(self, deadline):
        """The time a large enough window was mapped, or None at the deadline."""
        while time.monotonic() < deadline:
            while self.x.pending_events():
                event = self.x.next_event()
                if event.type == self._X.MapNotify:
                    seen = time.monotonic_ns()
                    try:
                        geometry = event.window.get_geometry()
                    except self._error.XError:  # gone already: one of Wine's own
                        continue
                    if geometry.width >= 100 and geometry.height >= 50:
                        return seen
            select.select([self.x.fileno()], [], [], 0.5)
        return None

    def stop(self):
        self.x.close()
        self.desktop.stop()
        self.runtime.cleanup()


class WaylandWatch:
    """sway's window events, from a subscriber started once."""

    def __init__(self):
        self.desktop = desktops.SwayDesktop()
        self.events = subprocess.Popen(["swaymsg", "-r", "-t", "subscribe", "-m", '["window"]'],
                                       env=self.desktop._env, stdout=subprocess.PIPE,
                                       stdin=subprocess.DEVNULL)
        self.buffer = b""
        self.seen = []
        # swaymsg has subscribed once it answers a request made after it started.
        self.desktop._ask("get_version")

    def env(self):
        env = {k: v for k, v in os.environ.items() if k not in ("DISPLAY", "QT_QPA_PLATFORM")}
        env.update(self.desktop.program_env())
        return env

    def _events(self, timeout):
        ready, _, _ = select.select([self.events.stdout], [], [], timeout)
        if ready:
            self.buffer += os.read(self.events.stdout.fileno(), 65536)
        decoder = json.JSONDecoder()
        found = []
        while True:
            text = self.buffer.lstrip().decode("utf-8", "replace")
            if not text:
                self.buffer = b""
                return found
            try:
                event, end = decoder.raw_decode(text)
            except ValueError:
                return found
            found.append(event)
            self.buffer = text[end:].encode()

    def drain(self):
        self._events(0)

    def next_window(self, deadline):
        while time.monotonic() < deadline:
            for event in self._events(0.5):
                self.seen.append(event)
                if isinstance(event, dict) and event.get("change") == "new":
                    return time.monotonic_ns()
        raise RuntimeError(f"no new window; sway said: {self.seen[-5:]}")

    def stop(self):
        self.events.terminate()
        self.events.wait(10)
        self.desktop.stop()


def time_one(watch, command, env):
    watch.drain()
    started = time.monotonic_ns()
    process = subprocess.Popen(command, env=env, stdin=subprocess.DEVNULL,
                               stdout=subprocess.DEVNULL, stderr=subprocess.PIPE)
    seen = watch.next_window(time.monotonic() + PATIENCE)
    process.kill()
    _, said = process.communicate()
    if seen is None:
        raise RuntimeError(f"{' '.join(command)} showed no window: {said.decode()[-2000:]}")
    return seen - started


def wine_env(env):
    """Wine in a folder of its own beside the harness's, quiet, and offering to download
    nothing (which it would do in a window of its own)."""
    folder = os.path.join(tempfile.gettempdir(), f"bench-wine-{os.getuid()}")
    return dict(env, WINEPREFIX=folder, WINEDEBUG="-all", WINEDLLOVERRIDES="mscoree,mshtml=")


def measure(desktop, pairs, commands):
    watch = X11Watch() if desktop == "x11" else WaylandWatch()
    wine = any(command[0] == "wine" for command in commands)
    try:
        env = watch.env()
        if wine:
            # One Wine server for every run, as a Windows desktop has its session running.
            env = wine_env(env)
            os.makedirs(env["WINEPREFIX"], exist_ok=True)
            server = subprocess.Popen(["wineserver", "--foreground", "--persistent"], env=env)
            subprocess.run(["wineboot", "--init"], env=env, check=True,
                           stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        for command in commands:  # a warm-up each
            time_one(watch, command, env)
        times = [[] for _ in commands]
        for pair in range(pairs):
            order = list(range(len(commands)))
            if pair % 2:
                order.reverse()
            for index in order:
                times[index].append(time_one(watch, commands[index], env))
        return times
    finally:
        if wine:
            subprocess.run(["wineserver", "--kill"], env=env)
            server.wait(PATIENCE)
        watch.stop()


def as_own_user(arguments, commands, user="nobody", group="nogroup"):
    """Runs this script again as an unprivileged user, on copies of the programs and scripts
    that the user can read, and returns the times it wrote."""
    uid, gid = pwd.getpwnam(user).pw_uid, grp.getgrnam(group).gr_gid
    with tempfile.TemporaryDirectory(prefix="bench-own-user-") as stage:
        os.chmod(stage, 0o755)
        root = os.path.join(HERE, "..")
        for folder in ("bench", os.path.join("tests", "e2e")):
            shutil.copytree(os.path.join(root, folder), os.path.join(stage, folder),
                            ignore=shutil.ignore_patterns("__pycache__"))
        staged = []
        for number, command in enumerate(commands):
            copy = os.path.join(stage, f"program{number}")
            os.mkdir(copy)
            staged.append([shutil.copy2(command[0], copy), *command[1:]])
        out = os.path.join(stage, "times.json")
        for folder, _, files in os.walk(stage):
            os.chown(folder, uid, gid)
            for name in files:
                os.chown(os.path.join(folder, name), uid, gid)
        command = [sys.executable, os.path.join(stage, "bench", "first_window.py"),
                   *arguments, "--out", out]
        for program in staged:
            command += ["--", *program]
        env = {k: v for k, v in os.environ.items() if k != "XDG_RUNTIME_DIR"}
        env.update(HOME=stage, TMPDIR=stage, USER=user, LOGNAME=user)
        subprocess.run(["setpriv", f"--reuid={uid}", f"--regid={gid}", "--clear-groups", "--",
                        *command], env=env, cwd=stage, stdin=subprocess.DEVNULL, check=True)
        with open(out) as f:
            return json.load(f)


def main():
    # Ended from outside, the desktops and programs it started are ended too.
    signal.signal(signal.SIGTERM, lambda *_: sys.exit(1))
    words = sys.argv[1:]
    split = [i for i, word in enumerate(words) if word == "--"]
    if not split:
        sys.exit("first_window.py: no program given (-- PROGRAM ...)")
    parser = argparse.ArgumentParser()
    parser.add_argument("--desktop", choices=["x11", "wayland"], default="x11")
    parser.add_argument("--pairs", type=int, default=30)
    parser.add_argument("--out", required=True)
    own = words[:split[0]]
    options = parser.parse_args(own)
    bounds = split + [len(words)]
    commands = [words[a + 1:b] for a, b in zip(bounds, bounds[1:])]
    if any(not command for command in commands):
        sys.exit("first_window.py: an empty program (-- --)")
    if desktops.needs_own_user(options.desktop):
        times = as_own_user(["--desktop", options.desktop, "--pairs", str(options.pairs)],
                            commands)
    else:
        times = measure(options.desktop, options.pairs, commands)
    with open(options.out, "w") as f:
        json.dump(times, f)


if __name__ == "__main__":
    main()
