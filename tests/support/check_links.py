#!/usr/bin/python3
# SPDX-License-Identifier: GPL-3.0-or-later
"""Every relative link in the READMEs and in docs/ leads somewhere: to a file or folder of the
tree, and, where it names a section (#...), to a heading of that document as GitHub makes its
anchor. Documents move between the READMEs and docs/, so a link written for one place is easily
left pointing at the other. Links with a scheme (https:, mailto:) are not followed: the tests
use no network. Prints each broken link with its file and line and exits 1 if there is any."""

import os
import re
import sys

LINK = re.compile(r"!?\[(?:[^\[\]]|\[[^\]]*\])*\]\(\s*<?([^()\s>]+)>?(?:\s+\"[^\"]*\")?\s*\)")
CODE_SPAN = re.compile(r"(`+).*?\1")
FENCE = re.compile(r"^\s*(```|~~~)")
HEADING = re.compile(r"^#{1,6}\s+(.*?)\s*#*\s*$")
SCHEME = re.compile(r"^[A-Za-z][A-Za-z0-9+.-]*:")


def documents(root):
    found = [name for name in sorted(os.listdir(root)) if name.endswith(".md")]
    for folder, folders, files in os.walk(os.path.join(root, "docs")):
        folders.sort()
        found += [os.path.relpath(os.path.join(folder, f), root) for f in sorted(files)
                  if f.endswith(".md")]
    return found


def outside_fences(path):
    """The document's lines, those of fenced code blanked out."""
    lines, fenced = [], False
    with open(path, encoding="utf-8") as source:
        for line in source.read().split("\n"):
            fence = bool(FENCE.match(line))
            lines.append("" if fenced or fence else line)
            fenced = fenced != fence
    return lines


def prose(path):
    """The document's text outside code, line for line: fenced code and code spans blanked."""
    text = "\n".join(outside_fences(path))
    return CODE_SPAN.sub(lambda span: re.sub(r"[^\n]", " ", span.group(0)), text)


def anchor(heading):
    """The anchor GitHub gives a heading: its text without markup, lower case, every character
    but letters, digits, '_', '-' and spaces dropped, spaces made hyphens."""
    text = re.sub(r"!?\[([^\]]*)\]\([^)]*\)", r"\1", heading)
    text = re.sub(r"[^\w\- ]", "", text.lower())
    return text.replace(" ", "-")


def anchors(path):
    seen, result = {}, set()
    for line in outside_fences(path):
        match = HEADING.match(line)
        if match:
            name = anchor(match.group(1))
            count = seen.get(name, 0)
            seen[name] = count + 1
            result.add(name if count == 0 else f"{name}-{count}")
    return result


def broken_links(root, document):
    path = os.path.join(root, document)
    text = prose(path)
    for match in LINK.finditer(text):
        number = text.count("\n", 0, match.start()) + 1
        target = match.group(1)
        if SCHEME.match(target):
            continue
        file_part, _, section = target.partition("#")
        resolved = (os.path.normpath(os.path.join(os.path.dirname(path), file_part))
                    if file_part else path)
        if os.path.relpath(resolved, root).startswith(".."):
            yield number, target, "leads out of the tree"
        elif not os.path.exists(resolved):
            yield number, target, "no such file or folder"
        elif section and not (resolved.endswith(".md") and os.path.isfile(resolved)):
            yield number, target, "a section of something that is not a document"
        elif section and section not in anchors(resolved):
            yield number, target, f"no heading with the anchor #{section}"


def main():
    root = os.path.abspath(sys.argv[1] if len(sys.argv) > 1 else ".")
    checked, broken = 0, []
    for document in documents(root):
        checked += 1
        broken += [f"{document}:{number}: {target}: {reason}"
                   for number, target, reason in broken_links(root, document)]
    for line in broken:
        print(line)
    print(f"{checked} documents, {len(broken)} broken links")
    return 1 if broken or checked == 0 else 0


if __name__ == "__main__":
    sys.exit(main())
