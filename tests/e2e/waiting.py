# SPDX-License-Identifier: GPL-3.0-or-later
"""Waiting for what is expected, never for a fixed time."""

import time

# Every wait is for a condition, with a deadline far beyond what a busy machine needs: a correct
# program is never failed for being slow.
PATIENCE = 90.0


def wait_for(condition, timeout=PATIENCE, what="the program"):
    deadline = time.monotonic() + timeout
    while True:
        value = condition()
        if value:
            return value
        if time.monotonic() > deadline:
            raise AssertionError(f"timed out waiting for {what}")
        time.sleep(0.02)
