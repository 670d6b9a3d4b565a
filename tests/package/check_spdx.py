#!/usr/bin/python3
# SPDX-License-Identifier: GPL-3.0-or-later
"""Every source file of the tree names its licence in an SPDX line at its top: the first line,
or the second after a '#!' line or an XML declaration. Source files are the C++ files, the CMake
files, the scripts (a '#!' first line, Python, the Makefile, the installer's .nsi), the templates
(.in) and the SVG drawings. Files are those git tracks or would track (untracked, not ignored);
outside git, every file but the build folders'. Prints the files without one and exits 1 if there is any."""

import os
import subprocess
import sys

LINE = "SPDX-License-Identifier: GPL-3.0-or-later"
EXTENSIONS = (".cpp", ".h", ".cmake", ".py", ".in", ".svg", ".nsi")
NAMES = ("CMakeLists.txt", "Makefile")


def tree_files(root):
    try:
        listed = subprocess.run(
            ["git", "-C", root, "ls-files", "-z", "--cached", "--others", "--exclude-standard"],
            check=True, capture_output=True).stdout.decode("utf-8").split("\0")
        return sorted(path for path in listed if path and os.path.isfile(os.path.join(root, path)))
    except (OSError, subprocess.CalledProcessError):
        found = []
        for folder, folders, files in os.walk(root):
            folders[:] = [f for f in folders if f != ".git" and not f.startswith("build")
                          and f != "fuzz-corpus"]
            found += [os.path.relpath(os.path.join(folder, f), root) for f in files]
        return sorted(found)


def head(path):
    with open(path, "rb") as source:
        return source.read(4096).decode("utf-8", errors="replace").splitlines()[:2]


def is_source(path, lines):
    name = os.path.basename(path)
    return (name in NAMES or name.endswith(EXTENSIONS)
            or bool(lines and lines[0].startswith("#!")))


def has_line(lines):
    if not lines:
        return False
    top = 1 if lines[0].startswith(("#!", "<?xml")) else 0
    return len(lines) > top and LINE in lines[top]


def main():
    root = sys.argv[1] if len(sys.argv) > 1 else "."
    checked, missing = 0, []
    for path in tree_files(root):
        lines = head(os.path.join(root, path))
        if is_source(path, lines):
            checked += 1
            if not has_line(lines):
                missing.append(path)
    for path in missing:
        print(f"{path}: no '{LINE}' line at its top")
    print(f"spdx: {checked} source files, {len(missing)} without the line")
    sys.exit(1 if missing or checked == 0 else 0)


if __name__ == "__main__":
    main()
