#!/usr/bin/python3
# SPDX-License-Identifier: GPL-3.0-or-later
"""The package's documents, made at build time from the tree and from Debian's own files.

  changelog  packaging/changelog, with an entry on top for a build from a commit past the
             release, compressed as Debian's policy asks (gzip -9n)
  manpage    the manual page with the version and date filled in, compressed the same way
  metainfo   the AppStream metadata with the release this build is, its version and date
  notices    the copyright file in Debian's machine-readable format and the folder of licence
             texts: the program's notice and the GPL's full text from Debian's common licences,
             and the copyright and licence of each part of others built into the program, taken
             from the copyright file of the Debian package it comes from
"""

import argparse
import email.utils
import gzip
import os
import re
import sys
import textwrap

FORMAT = "https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/"


def write(path, text):
    os.makedirs(os.path.dirname(os.path.abspath(path)), exist_ok=True)
    with open(path, "w", encoding="utf-8") as out:
        out.write(text)


def write_gzip(path, text):
    """Compressed at the highest level, with no file name and no time in the header."""
    os.makedirs(os.path.dirname(os.path.abspath(path)), exist_ok=True)
    with open(path, "wb") as raw:
        with gzip.GzipFile(filename="", mode="wb", fileobj=raw, compresslevel=9, mtime=0) as out:
            out.write(text.encode("utf-8"))


def fail(message):
    sys.exit("debian_docs: " + message)


# --- changelog ------------------------------------------------------------------------------

def changelog(args):
    with open(args.source, encoding="utf-8") as source:
        text = source.read()
    top = re.match(r"^\S+ \(([^)]+)\)", text)
    if not top or top.group(1) != args.base_version:
        fail(f"{args.source} starts with version {top.group(1) if top else '?'}, the project's "
             f"is {args.base_version}: record the release there")
    if args.version != args.base_version:
        maintainer = re.search(r"^ -- (.+?)  ", text, re.MULTILINE).group(1)
        entry = (f"{args.package} ({args.version}) unstable; urgency=medium\n\n"
                 f"  * Built from commit {args.commit}, {args.commits} commit(s) after\n"
                 f"    release {args.base_version}.\n\n"
                 f" -- {maintainer}  {args.date}\n\n")
        text = entry + text
    write(args.plain, text)
    write_gzip(args.out, text)


# --- manual page ----------------------------------------------------------------------------

def manpage(args):
    with open(args.template, encoding="utf-8") as template:
        text = template.read()
    if "@VERSION@" not in text or "@DATE@" not in text:
        fail(f"{args.template} has no place for the version or the date")
    day = email.utils.parsedate_to_datetime(args.date).strftime("%Y-%m-%d")
    text = text.replace("@VERSION@", args.version).replace("@DATE@", day)
    write(args.plain, text)
    write_gzip(args.out, text)


# --- AppStream metadata ---------------------------------------------------------------------

def metainfo(args):
    with open(args.source, encoding="utf-8") as source:
        text = source.read()
    if "<releases>" in text or text.count("</component>") != 1:
        fail(f"{args.source} must have one component and no releases: the build adds the release")
    day = email.utils.parsedate_to_datetime(args.date).strftime("%Y-%m-%d")
    release = (f'  <releases>\n    <release version="{args.version}" date="{day}"/>\n'
               f'  </releases>\n</component>')
    write(args.out, text.replace("</component>", release))


# --- copyright and licences -----------------------------------------------------------------

def paragraphs(path):
    """The paragraphs of a machine-readable copyright file, each a dict of field to value; a
    value that goes on over several lines keeps them, their leading space removed."""
    with open(path, encoding="utf-8") as source:
        lines = source.read().splitlines()
    result, fields, name = [], {}, None
    for line in lines + [""]:
        if not line.strip():
            if fields:
                result.append(fields)
            fields, name = {}, None
        elif line[0] in " \t" and name:
            fields[name].append(line[1:])
        else:
            name, _, value = line.partition(":")
            fields[name] = [value.strip()]
    return result


def upstream_part(path, files="*"):
    """The copyright lines and the licence (name, text) of the Files paragraph `files` of a
    Debian package's copyright file; the text is the paragraph's own or a standalone one's."""
    found = paragraphs(path)
    part = next((p for p in found if p.get("Files", [""])[0] == files), None)
    if part is None or "Copyright" not in part or "License" not in part:
        fail(f"{path} has no 'Files: {files}' paragraph with a copyright and a licence")
    copyright_lines = [line for line in part["Copyright"] if line]
    name, *text = part["License"]
    if not text:
        standalone = next((p for p in found if "Files" not in p and
                           p.get("License", [""])[0] == name and len(p["License"]) > 1), None)
        if standalone is None:
            fail(f"{path} names the licence '{name}' without its text")
        text = standalone["License"][1:]
    while text and text[-1].strip() in ("", "."):
        text.pop()
    return copyright_lines, name, text


def as_field(lines):
    """Continuation lines of a field: one space before each, '.' for an empty line."""
    return "".join("\n " + (line if line.strip() and line.strip() != "." else ".")
                   for line in lines)


def as_plain(lines):
    return "\n".join("" if line.strip() == "." else line for line in lines) + "\n"


GPL3_PLUS = """\
This program is free software: you can redistribute it and/or modify
it under the terms of the GNU General Public License as published by
the Free Software Foundation, either version 3 of the License, or
(at your option) any later version.
.
This program is distributed in the hope that it will be useful,
but WITHOUT ANY WARRANTY; without even the implied warranty of
MERCHANTABILITY or FITNESS FOR A PARTICULAR PURPOSE.  See the
GNU General Public License for more details.
.
You should have received a copy of the GNU General Public License
along with this program.  If not, see <https://www.gnu.org/licenses/>.
.
On Debian systems, the complete text of the GNU General Public License
version 3 can be found in "/usr/share/common-licenses/GPL-3".""".splitlines()


# The AppStream metadata's own licence, permissive so that software catalogues may merge it with
# the metadata of others (LICENSE says so too).
FSFAP = """\
Copying and distribution of this file, with or without modification, are
permitted in any medium without royalty provided the copyright notice and
this notice are preserved. This file is offered as-is, without any warranty.""".splitlines()


def notices(args):
    with open(args.licence, encoding="utf-8") as source:
        licence = source.read()
    holder = re.search(r"^Copyright \(C\) (.+)$", licence, re.MULTILINE)
    if holder is None:
        fail(f"{args.licence} has no 'Copyright (C) <year> <holder>' line")
    with open(args.gpl, encoding="utf-8") as source:
        gpl = source.read()
    if "GNU GENERAL PUBLIC LICENSE" not in gpl or "Version 3" not in gpl:
        fail(f"{args.gpl} is not the GNU General Public License version 3")

    font_copyright, font_licence, font_text = upstream_part(args.fonts)
    if "Open Font License" not in " ".join(font_text):
        fail(f"{args.fonts} does not give the fonts under the SIL Open Font License")
    qt_copyright, qt_licence, qt_text = upstream_part(args.qt)

    parts = [
        {"files": " ".join(args.font_files), "copyright": font_copyright, "licence": "OFL-1.1",
         "text": font_text,
         "comment": f"Liberation Sans 2 (Debian's fonts-liberation2 {args.font_version}), the "
                    "regular and bold italic styles, built unchanged into the program "
                    "(mechanics-test) as Qt resources.",
         "notice": "Liberation-Sans-OFL-1.1.txt"},
        {"files": args.qt_file, "copyright": qt_copyright, "licence": qt_licence,
         "text": qt_text,
         "comment": f"Qt's Russian translation of its base module (Debian's {args.qt_package} "
                    f"{args.qt_version}), built unchanged into the program (mechanics-test) "
                    "as a Qt resource, so that the toolkit's own texts are Russian.",
         "notice": "qtbase_ru-GPL-3-with-Qt-exception.txt"},
    ]

    out = [f"Format: {FORMAT}\nUpstream-Name: mechanics-test\n"
           f"Upstream-Contact: {args.contact}\n",
           f"Files: *\nCopyright: {holder.group(1)}\nLicense: GPL-3+\n",
           f"Files: {args.metainfo_file}\nCopyright: {holder.group(1)}\nLicense: FSFAP\n"
           f"Comment: The AppStream metadata, which software centres show.\n"]
    for part in parts:
        part["comment"] = textwrap.wrap(part["comment"], 76)
        out.append(f"Files: {part['files']}\nCopyright:{as_field(part['copyright'])}\n"
                   f"License: {part['licence']}\nComment:{as_field(part['comment'])}\n")
    out.append(f"License: GPL-3+{as_field(GPL3_PLUS)}\n")
    out.append(f"License: FSFAP{as_field(FSFAP)}\n")
    for part in parts:
        out.append(f"License: {part['licence']}{as_field(part['text'])}\n")
    write(args.copyright, "\n".join(out))

    folder = args.licences_dir
    write(os.path.join(folder, "LICENSE.txt"), licence)
    write(os.path.join(folder, "GPL-3.txt"), gpl)
    for part in parts:
        write(os.path.join(folder, part["notice"]),
              as_plain(part["comment"] + [""] + part["copyright"] + [""] + part["text"]))


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    commands = parser.add_subparsers(dest="command", required=True)

    c = commands.add_parser("changelog")
    c.add_argument("--source", required=True)
    c.add_argument("--package", required=True)
    c.add_argument("--base-version", required=True)
    c.add_argument("--version", required=True)
    c.add_argument("--commit", default="")
    c.add_argument("--commits", default="0")
    c.add_argument("--date", required=True)
    c.add_argument("--plain", required=True)
    c.add_argument("--out", required=True)

    m = commands.add_parser("manpage")
    m.add_argument("--template", required=True)
    m.add_argument("--version", required=True)
    m.add_argument("--date", required=True)
    m.add_argument("--plain", required=True)
    m.add_argument("--out", required=True)

    a = commands.add_parser("metainfo")
    a.add_argument("--source", required=True)
    a.add_argument("--version", required=True)
    a.add_argument("--date", required=True)
    a.add_argument("--out", required=True)

    n = commands.add_parser("notices")
    n.add_argument("--licence", required=True)
    n.add_argument("--gpl", required=True)
    n.add_argument("--contact", required=True)
    n.add_argument("--fonts", required=True)
    n.add_argument("--font-files", nargs="+", required=True)
    n.add_argument("--font-version", default="")
    n.add_argument("--qt", required=True)
    n.add_argument("--qt-file", required=True)
    n.add_argument("--qt-version", default="")
    n.add_argument("--qt-package", default="qt6-translations-l10n")
    n.add_argument("--metainfo-file", required=True)
    n.add_argument("--copyright", required=True)
    n.add_argument("--licences-dir", required=True)

    args = parser.parse_args()
    {"changelog": changelog, "manpage": manpage, "metainfo": metainfo,
     "notices": notices}[args.command](args)


if __name__ == "__main__":
    main()
