# SPDX-License-Identifier: GPL-3.0-or-later
"""Debian's screen reader, Orca, run privately on a test desktop as a blind student runs it: in
Russian, speaking through speech-dispatcher and espeak-ng, its sound going to ALSA's null device.

What it speaks is read from its debug log as the log is written. Orca opens the log as a plain
file, which Python buffers in blocks, so the last things said would sit unwritten while Orca
waits for more; a terminal is written a line at a time, so the log is a pseudo-terminal whose
other end is read into memory. What the synthesizer is given in the end (speech-dispatcher
replaces some symbols by their names first) is read from speech-dispatcher's own log."""

import os
import re
import shutil
import signal
import subprocess
import threading
import tty

from waiting import PATIENCE, wait_for

LOCALE = "ru_RU.UTF-8"
SPOKEN = re.compile(r" - SPEECH OUTPUT: '(.*)'(?: voice=\w+)? ?(?:\{.*\}|None)?$")
# speech-dispatcher's passes over one text: the markup taken off, then one pass per symbol
# file, the last of which gives what is synthesized.
ESCAPED = re.compile(r"speechd: +escaped ssml '.*' to '(.*)'$")
TRANSLATED = re.compile(r"speechd: +'[^']+' translated '.*' to '(.*)'$")


def make_locale(folder):
    """Russian for Orca and the toolkits under it, compiled into `folder` for LOCPATH: the
    machine need not have generated it."""
    subprocess.run(["localedef", "-i", "ru_RU", "-f", "UTF-8", os.path.join(folder, LOCALE)],
                   check=True, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)


class ScreenReader:
    def __init__(self, desktop, folder):
        self.folder = folder
        self.lines = []
        self._lock = threading.Lock()
        locales = os.path.join(folder, "locales")
        os.mkdir(locales)
        make_locale(locales)
        env = {key: value for key, value in os.environ.items()
               if not key.startswith("LC_") and key not in ("QT_QPA_PLATFORM", "LANGUAGE")}
        env.update(LOCPATH=locales, LANG=LOCALE, LC_ALL=LOCALE, LANGUAGE="ru",
                   XDG_CONFIG_HOME=os.path.join(folder, "config"),
                   XDG_DATA_HOME=os.path.join(folder, "data"),
                   XDG_CACHE_HOME=os.path.join(folder, "cache"))
        env.update(desktop.program_env())
        env.pop("QT_QPA_PLATFORM", None)
        for name in ("config", "data", "cache", "orca"):
            os.mkdir(os.path.join(folder, name))
        self.speech_log = os.path.join(folder, "speech-dispatcher.log")
        self.speech = self.orca = None
        try:
            self.speech = self._start_speech(env)
            self.orca = self._start_orca(env)
            # Orca is listening once it has said that it is on.
            self.wait_spoken(lambda said: said, "Orca to start speaking")
        except BaseException:
            self.stop()
            raise

    def _start_speech(self, env):
        """speech-dispatcher as Debian configures it, with espeak-ng, Russian and no sound
        card, on a socket of its own."""
        config = os.path.join(self.folder, "speech-dispatcher")
        os.makedirs(os.path.join(config, "modules"))
        shutil.copy("/etc/speech-dispatcher/modules/espeak-ng.conf",
                    os.path.join(config, "modules"))
        with open("/etc/speech-dispatcher/speechd.conf") as f:
            debian = f.read()
        with open(os.path.join(config, "speechd.conf"), "w") as f:
            f.write(debian + '\nAudioOutputMethod "alsa"\nAudioALSADevice "null"\n'
                    'AddModule "espeak-ng" "sd_espeak-ng" "espeak-ng.conf"\n'
                    'DefaultModule espeak-ng\nDefaultLanguage "ru"\n')
        socket = os.path.join(self.folder, "speechd.sock")
        # Log level 5 writes each text as the synthesizer is given it.
        process = subprocess.Popen(
            ["speech-dispatcher", "--run-single", "--timeout", "0", "--communication-method",
             "unix_socket", "--socket-path", socket, "--config-dir", config,
             "--log-dir", self.folder, "--log-level", "5"],
            env=env, stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
            stderr=subprocess.DEVNULL, start_new_session=True)
        wait_for(lambda: os.path.exists(socket) or process.poll() is not None,
                 what="speech-dispatcher to listen")
        if process.poll() is not None:
            raise RuntimeError(f"speech-dispatcher ended at start, status {process.returncode}")
        env["SPEECHD_ADDRESS"] = "unix_socket:" + socket
        return process

    def _start_orca(self, env):
        self._output = open(os.path.join(self.folder, "orca.out"), "wb")
        # The terminal's end that Orca writes stays open here too: when no process holds it,
        # the other end reads as ended, and the terminal cannot be opened again.
        reading, self._terminal = os.openpty()
        tty.setraw(self._terminal)  # lines as Orca writes them, no carriage returns added
        terminal = os.ttyname(self._terminal)
        process = subprocess.Popen(
            ["orca", "--debug", "--debug-file", terminal, "--user-prefs",
             os.path.join(self.folder, "orca")],
            env=env, stdin=subprocess.DEVNULL, stdout=self._output, stderr=subprocess.STDOUT,
            start_new_session=True)
        threading.Thread(target=self._read, args=(reading,), daemon=True).start()
        return process

    def _read(self, reading):
        pending = b""
        while True:
            try:
                data = os.read(reading, 65536)
            except OSError:  # every writer has gone
                break
            if not data:
                break
            pending += data
            *complete, pending = pending.split(b"\n")
            with self._lock:
                self.lines.extend(line.decode("utf-8", "replace") for line in complete)
        os.close(reading)

    # --- what Orca said ----------------------------------------------------------------------

    def spoken(self):
        """Everything Orca has said so far, one utterance an item, in order."""
        with self._lock:
            lines = list(self.lines)
        return [match.group(1) for match in map(SPOKEN.search, lines) if match]

    def wait_spoken(self, condition, what, since=0):
        """Waits until `condition` holds of what was said after the first `since` utterances,
        and returns its value."""
        def heard():
            if self.orca.poll() is not None:
                with open(self._output.name, errors="replace") as f:
                    output = f.read()[-2000:]
                raise AssertionError(f"Orca ended, status {self.orca.returncode}, while waiting "
                                     f"for {what}: {output!r}")
            return condition(self.spoken()[since:])
        try:
            return wait_for(heard, what=what)
        except AssertionError as failure:
            raise AssertionError(f"{failure}; Orca said {self.spoken()[since:]}") from None

    def synthesized(self):
        """What speech-dispatcher handed the synthesizer, as (the text it was given, what it
        made of it) pairs, in order."""
        pairs = []
        with open(self.speech_log, encoding="utf-8", errors="replace") as f:
            for line in f:
                escaped, translated = ESCAPED.search(line), TRANSLATED.search(line)
                if escaped:
                    pairs.append((escaped.group(1), escaped.group(1)))
                elif translated and pairs:
                    pairs[-1] = (pairs[-1][0], translated.group(1))
        return pairs

    def stop(self):
        for process in (self.orca, self.speech):
            if process is not None and process.poll() is None:
                os.killpg(process.pid, signal.SIGTERM)
                try:
                    process.wait(PATIENCE / 9)
                except subprocess.TimeoutExpired:
                    # Orca 43 may stay in its shutdown, waiting for its own event loop.
                    os.killpg(process.pid, signal.SIGKILL)
                    process.wait(PATIENCE)
        if self.orca is not None:
            self._output.close()
            os.close(self._terminal)
        # Orca's whole log, where one wants to see why it said what it said.
        if os.environ.get("E2E_ORCA_LOG"):
            with self._lock, open(os.environ["E2E_ORCA_LOG"], "w") as f:
                f.write("\n".join(self.lines))
