# SPDX-License-Identifier: GPL-3.0-or-later
"""The spoken text each question picture carries, read from the picture file itself, apart from
the program: the comment escape record whose data is the marker, a NUL and the text in UTF-8."""

import os
import re
import struct

ASSETS = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "assets")
MARKER = b"mechanics-test:speech:1\0"
ESCAPE, COMMENT = 0x0626, 0x000F
PLACEABLE_HEADER, METAFILE_HEADER = 22, 18


def spoken_text(path):
    """The one spoken text of a placeable metafile; ValueError when it has none or two."""
    with open(path, "rb") as f:
        data = f.read()
    texts = []
    at = PLACEABLE_HEADER + METAFILE_HEADER
    while at + 6 <= len(data):
        words, function = struct.unpack_from("<IH", data, at)
        if words < 3 or at + 2 * words > len(data):
            raise ValueError(f"{path}: a record of {words} words at {at}")
        if function == ESCAPE:
            escape, count = struct.unpack_from("<HH", data, at + 6)
            comment = data[at + 10:at + 10 + count]
            if escape == COMMENT and comment.startswith(MARKER):
                texts.append(comment[len(MARKER):].decode("utf-8"))
        if function == 0:  # the end record
            break
        at += 2 * words
    if len(texts) != 1:
        raise ValueError(f"{path}: {len(texts)} spoken texts")
    return texts[0]


def question_text(question, assets=ASSETS):
    return spoken_text(os.path.join(assets, f"question{question}.wmf"))


def statement_and_options(text):
    """The statement, then the five options, each with its number: what a listener must hear of
    the item."""
    parts = re.split(r"\s+(?=Вариант [1-5]\b)", text)
    if len(parts) != 6 or [p.split()[1].rstrip(".:,") for p in parts[1:]] != list("12345"):
        raise ValueError(f"not a statement and five numbered options: {text!r}")
    return parts
