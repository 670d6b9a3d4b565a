#!/usr/bin/python3
# SPDX-License-Identifier: GPL-3.0-or-later
"""Whether the tools that some tests check the program's work with are there. Those tests skip
their part where a tool is missing, which ctest alone would show as passed; this entry names each
missing tool, the part it leaves unchecked and the Debian package that has it, and ctest shows
the entry as skipped. In CI, where tools/setup-debian has installed them all, a missing tool
fails it.

    check_tools.py NEED ...

Each NEED is PROGRAM:PACKAGE:WHAT, the program looked for on PATH, or -NAME:PACKAGE:WHAT for
what the build found missing when it was configured.
"""

import os
import shutil
import sys

SKIPPED = 77  # ctest's SKIP_RETURN_CODE for this entry


def main(needs):
    missing = []
    for need in needs:
        name, package, what = need.split(":", 2)
        if name.startswith("-") or shutil.which(name) is None:
            missing.append(f"{name.lstrip('-')} is missing (Debian's {package}): {what} is not "
                           "checked")
    for line in missing:
        print(line)
    if not missing:
        print(f"every tool the tests check with is there ({len(needs)})")
        return 0
    if os.environ.get("CI"):
        return 1
    print("tools/setup-debian build test installs them")
    return SKIPPED


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
