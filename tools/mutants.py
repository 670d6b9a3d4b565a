#!/usr/bin/python3
# SPDX-License-Identifier: GPL-3.0-or-later
"""Small faults put into the program one at a time, to see that some fast test fails on each.

    /usr/bin/python3 tools/mutants.py [--jobs N] [--only N[,N...]] [--list]

Each mutant replaces one piece of text of one file (a line, or part of one; the Next action's
order swaps two) with its mutated form. The tree itself is never changed: its files are copied to
build-mutants/src (only those that differ, so the build there stays incremental), built in
build-mutants/build, and each mutant is applied to that copy, built, tested with every ctest
entry but the end-to-end, package and benchmark ones, and taken out again, whatever happens
meanwhile.

Prints, for each mutant, the tests that caught it, and exits 1 if a mutant not known to be
equivalent survives, a mutant's text is no longer found in its file, or the unmutated copy
fails its own tests.
"""

import argparse
import os
import re
import shutil
import subprocess
import sys

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
SCRATCH = os.path.join(ROOT, "build-mutants")
SOURCE = os.path.join(SCRATCH, "src")
BUILD = os.path.join(SCRATCH, "build")
# The fast entries: everything but the desktops, the package, the benchmarks and the tree's
# own checks.
SLOW_TESTS = "e2e|package|desktop_entry|spdx_lines|moving_version|bench"
TEST_TIMEOUT = 300

FLOW = "logic/test_flow.cpp"
SCORING = "logic/scoring.cpp"
KEY = "logic/answer_key.h"
CONVERSIONS = "screens/forms/core/conversions.cpp"
UNITS = "screens/forms/core/include/units.h"
READER = "screens/forms/core/metafile.cpp"
HALFTONE = "screens/forms/core/halftone.cpp"
INPUT = "screens/forms/widgets/input_rules.cpp"
RUNTIME = "screens/forms/app/runtime.cpp"
WINDOW = "screens/forms/widgets/window.cpp"

FONTS = "screens/forms/look/fonts.cpp"
ICON = "screens/forms/look/program_icon.cpp"
MESSAGES = "screens/forms/app/toolkit_messages.cpp"
ANNOUNCED = "screens/forms/widgets/announced_label.cpp"
FRAME = "screens/forms/widgets/picture_frame.cpp"
CONTROLS = "screens/forms/widgets/controls.cpp"
LOOK = "screens/forms/look/look.cpp"
PROGRAM = "screens/program.cpp"
RESULT = "screens/result_screen.cpp"

# (file, original text, mutated text, why it may survive: None when a test must catch it)
MUTANTS = [
    # The Next action: score, hide, show, in that order, for this screen and the next.
    (FLOW, "    screens.Hide(question);\n    screens.Show(question + 1);",
     "    screens.Show(question + 1);\n    screens.Hide(question);", None),
    (FLOW, "    ScoreAnswer(question, screens.AnswerText(question));\n"
           "    // In this order: the next screen appears only once this one is gone.\n"
           "    screens.Hide(question);",
     "    screens.Hide(question);\n    ScoreAnswer(question, screens.AnswerText(question));",
     None),
    (FLOW, "screens.Show(question + 1);", "screens.Show(question);", None),
    (FLOW, "screens.Hide(question);", "screens.Hide(question + 1);", None),
    (FLOW, "screens.AnswerText(question)", "screens.AnswerText(question + 1)", None),
    # Scoring: the reset on question 1 only, the exact comparison, the count.
    (SCORING, "if (question == 1) {", "if (question == 2) {", None),
    (SCORING, "Модуль1::CorrectCount = 0;", "Модуль1::CorrectCount = 1;", None),
    (SCORING, "if (question == 1) {", "if (question <= 1 || question == 10) {", None),
    (SCORING, "== AnswerKey.at(question - 1)", ">= AnswerKey.at(question - 1)", None),
    (SCORING, "== AnswerKey.at(question - 1)", "== AnswerKey.at(question % 10)", None),
    (SCORING, "++Модуль1::CorrectCount;", "Модуль1::CorrectCount += 2;", None),
    (KEY, "{3, 4, 5, 2, 3, 4, 3, 1, 1, 5}", "{3, 4, 5, 2, 3, 4, 3, 1, 1, 4}", None),
    # TextToNumber: its loops, its blanks, its sign, separator and exponent.
    (CONVERSIONS, "while (std::size_t blank = BlankAt(text, at)) {",
     "if (std::size_t blank = BlankAt(text, at)) {", None),
    (CONVERSIONS, r'if (text.compare(at, 2, "\xC2\xA0") == 0) {', "if (false) {", None),
    (CONVERSIONS, "text[at] == ' ' || text[at] == '\\t'", "text[at] == ' '", None),
    (CONVERSIONS, "while (at < text.size() && IsDigit(text[at])) {",
     "if (at < text.size() && IsDigit(text[at])) {", None),
    (CONVERSIONS, "negative = text[at] == '-';", "negative = false;", None),
    (CONVERSIONS, "(text[end] == '.' || text[end] == ',')", "(text[end] == '.')", None),
    (CONVERSIONS, "if (fractionEnd > end + 1) {", "if (fractionEnd >= end + 1) {", None),
    (CONVERSIONS, "if (exponentEnd > exponent) {", "if (true) {", None),
    (CONVERSIONS, "    return 0.0;", "    return 1.0;", None),
    (CONVERSIONS, "result.ec != std::errc() || ", "", None),
    (CONVERSIONS, "return negative ? -value : value;", "return value;", None),
    (UNITS, "return (twips + kTwipsPerPixel / 2) / kTwipsPerPixel;",
     "return twips / kTwipsPerPixel;", None),
    # The reader: every read bounded, each check of the headers.
    (READER, "if (Left() < count) {", "if (Left() + 1 < count) {", None),
    (READER, "key != wmf::kPlaceableKey)", "key != wmf::kPlaceableKey && false)", None),
    (READER, 'if (in.U16("handle") != 0) {', 'if (in.U16("handle") > 1) {', None),
    (READER, "if (left != 0 || top != 0 || right <= 0 || bottom <= 0) {",
     "if (left != 0 || top != 0 || right <= 0 || bottom < 0) {", None),
    (READER, "if (left != 0 || top != 0 || right <= 0 || bottom <= 0) {",
     "if (left != 0 || top != 0 || right < 0 || bottom <= 0) {", None),
    (READER, "if (left != 0 || top != 0 || right <= 0 || bottom <= 0) {",
     "if (left != 0 || right <= 0 || bottom <= 0) {", None),
    (READER, "inch != 1440) {", "inch != 1440 && false) {", None),
    (READER, 'if (in.U32("reserved") != 0) {', 'if (in.U32("reserved") > 0xFFFF) {', None),
    (READER, 'if (in.U16("checksum") != checksum) {',
     'if (in.U16("checksum") != checksum && false) {', None),
    (READER, "type != 1) {", "type != 1 && false) {", None),
    (READER, "words != 9) {", "words < 9) {", None),
    (READER, "version != 0x0300) {", "version < 0x0300) {", None),
    (READER, "metafileBytes % 2 != 0 || size != metafileBytes / 2) {",
     "size != metafileBytes / 2) {", None),
    (READER, "metafileBytes % 2 != 0 || size != metafileBytes / 2) {",
     "metafileBytes % 2 != 0 || size > metafileBytes / 2) {", None),
    (READER, "if (declared.objects > kMostObjects) {",
     "if (declared.objects > kMostObjects + 1) {", None),
    (READER, 'if (in.U16("parameter count") != 0) {',
     'if (in.U16("parameter count") != 0 && false) {', None),
    # The bitmap: its header, its bounds before any allocation, its source rectangle.
    (READER, "size != kBitmapInfoHeaderBytes) {", "size < kBitmapInfoHeaderBytes) {", None),
    (READER, "if (width <= 0 || width > kLargestBitmapSide || height == 0 ||",
     "if (width < 0 || width > kLargestBitmapSide || height == 0 ||", None),
    (READER, "if (width <= 0 || width > kLargestBitmapSide || height == 0 ||",
     "if (width <= 0 || height == 0 ||", None),
    (READER, "if (width <= 0 || width > kLargestBitmapSide || height == 0 ||",
     "if (width <= 0 || width > kLargestBitmapSide ||", None),
    (READER, "height < -kLargestBitmapSide ||", "", None),
    (READER, "        height > kLargestBitmapSide) {", "        false) {", None),
    (READER, 'if (in.U16("planes") != 1) {', 'if (in.U16("planes") > 2) {', None),
    (READER, "bits != 1) {", "bits != 1 && false) {", None),
    (READER, "compression != 0) {", "compression > 1) {", None),
    (READER, "declared != 0 && declared != bitmap.bits.size()) {",
     "declared != bitmap.bits.size()) {", None),
    (READER, "declared != 0 && declared != bitmap.bits.size()) {",
     "declared != 0 && false) {", None),
    (READER, "used != 0 && used != 2) {", "used > 2) {", None),
    (READER, 'if (in.U32("important colours") > 2) {',
     'if (in.U32("important colours") > 3) {', None),
    (READER, "if (entry[0] != entry[1] || entry[1] != entry[2]) {",
     "if (entry[0] != entry[1]) {", None),
    (READER, "if (entry[0] != entry[1] || entry[1] != entry[2]) {",
     "if (entry[1] != entry[2]) {", None),
    (READER, "if (sourceWidth != width || sourceHeight != rows) {",
     "if (sourceHeight != rows) {", None),
    (READER, "if (sourceWidth != width || sourceHeight != rows) {",
     "if (sourceWidth != width) {", None),
    (READER, "const int from = topDown ? row : rows - 1 - row;", "const int from = row;", None),
    # The records: sizes, the window, modes, objects, text, the one bitmap over the window.
    (READER, "if (words < kRecordHeaderBytes / 2 ||", "if (false ||",
     "equivalent: a size under 3 words makes the unsigned size of the parameters wrap round "
     "to far more than is left, which the same check rejects with the same kind and offset"),
    (READER, "std::size_t(words) * 2 - kRecordHeaderBytes > in.Left()) {",
     "std::size_t(words) * 2 - kRecordHeaderBytes > in.Left() + 2) {", None),
    (READER, "if (x <= 0 || y <= 0) {", "if (x <= 0) {", None),
    (READER, "if (x <= 0 || y <= 0) {", "if (y <= 0) {", None),
    (READER, "if (mode < 1 || mode > 4) {", "if (mode > 4) {", None),
    (READER, "if (mode != 1 && mode != 2) {", "if (mode > 2) {", None),
    (READER, "escape != wmf::kMfComment) {", "escape != wmf::kMfComment && false) {", None),
    (READER, 'in.Bytes(count % 2, "the comment\'s padding");',
     'in.Bytes(0, "the comment\'s padding");', None),
    (READER, "std::min(in.Left(), kFaceNameBytes);", "in.Left();", None),
    (READER, "if (it == state.objectInUse.end()) {", "if (false) {", None),
    (READER, "if (index >= state.objectInUse.size() || !state.objectInUse[index]) {",
     "if (index >= state.objectInUse.size()) {", None),
    (READER, "    if (length < 0) {", "    if (false) {", None),
    (READER, "state.backgroundMode != wmf::kTransparent) {", "false) {", None),
    (READER, "if (state.bitmapDrawn) {", "if (false) {", None),
    (READER, "rop != wmf::kSrcCopy) {", "rop != wmf::kSrcCopy && false) {", None),
    (READER, 'if (in.U16("colour usage") != 0) {', 'if (in.U16("colour usage") > 1) {', None),
    (READER, "if (!state.origin || !state.extent) {", "if (!state.extent) {", None),
    (READER, "if (!state.origin || !state.extent) {", "if (!state.origin) {", None),
    (READER, "if (destination.x != state.origin->x || destination.y != state.origin->y ||",
     "if (destination.y != state.origin->y ||", None),
    (READER, "if (destination.x != state.origin->x || destination.y != state.origin->y ||",
     "if (destination.x != state.origin->x ||", None),
    (READER, "destination.width != state.extent->x || destination.height != state.extent->y) {",
     "destination.height != state.extent->y) {", None),
    (READER, "destination.width != state.extent->x || destination.height != state.extent->y) {",
     "destination.width != state.extent->x) {", None),
    (READER, "if (state.stretchMode != wmf::kHalftone) {", "if (false) {", None),
    (READER, "if (source.x != 0 || source.y != 0) {", "if (source.y != 0) {", None),
    (READER, "if (source.x != 0 || source.y != 0) {", "if (source.x != 0) {", None),
    # The spoken description: one, behind its marker and NUL, not empty, no NUL, UTF-8.
    (READER, "    if (state.described) {", "    if (false) {", None),
    (READER, "data[marker] != 0) {", "false) {", None),
    (READER, "    if (text.empty()) {", "    if (false) {", None),
    (READER, "nul != text.end()) {", "false) {", None),
    (READER, "high = lead == 0xED ? 0x9F : 0xBF;", "high = 0xBF;", None),
    (READER, "return at;  // cut off at the end", "return text.size();", None),
    (READER, "    if (!state.described) {", "    if (false) {", None),
    # What is checked once every record is read.
    (READER, "if (in.Left() == 0) {\n            Fail(Kind::NoEndRecord",
     "if (false) {\n            Fail(Kind::NoEndRecord", None),
    (READER, "            if (in.Left() != 0) {", "            if (false) {", None),
    (READER, "if (parameters.Left() != 0) {", "if (false) {", None),
    (READER, "if (!state.bitmapDrawn) {", "if (false) {", None),
    (READER, "largestRecord = std::max(largestRecord, words);", "largestRecord = words;", None),
    (READER, "if (declared.largestRecord != largestRecord) {", "if (false) {", None),
    (READER, "if (declared.objects != state.mostObjectsInUse) {", "if (false) {", None),
    # The halftone: whole pixels of the size, a hair below one counted, each grey rounded.
    (HALFTONE, "image.width = std::max(0, int(std::floor(width + 1e-6)));",
     "image.width = std::max(0, int(std::floor(width)));", None),
    (HALFTONE, "image.width = std::max(0, int(std::floor(width + 1e-6)));",
     "image.width = std::max(0, int(std::lround(width)));", None),
    (HALFTONE, "image.height = std::max(0, int(std::floor(height + 1e-6)));",
     "image.height = std::max(0, int(std::floor(height)));", None),
    (HALFTONE, "image.height = std::max(0, int(std::floor(height + 1e-6)));",
     "image.height = std::max(0, int(std::lround(height)));", None),
    (HALFTONE, "if (stride < std::size_t(image.width) || rows.size() < std::size_t(image.width) ||",
     "if (rows.size() < std::size_t(image.width) ||", None),
    (HALFTONE, "/ stride < std::size_t(image.height - 1)) {",
     "/ stride < std::size_t(image.height - 2)) {", None),
    (HALFTONE, "out[column] = std::uint8_t(grey + 0.5f);", "out[column] = std::uint8_t(grey);",
     None),
    (HALFTONE, "const std::size_t taps = std::size_t(std::ceil(scaleX)) + 1;",
     "const std::size_t taps = std::size_t(std::ceil(scaleX));", None),
    (HALFTONE, "b == lastByte ? std::uint8_t(bits[b] | ~lastByteMask) : bits[b];", "bits[b];",
     "equivalent: the padding bits after a row's last pixel lie past every column's end, where "
     "their weight is 0; the mask only spares the work of summing them"),
    (HALFTONE, "const double bottom = std::min((row + 1) * scaleY, double(bitmap.height));",
     "const double bottom = (row + 1) * scaleY;",
     "equivalent: the loop over the source rows stops at the bitmap's last row, whose weight "
     "min(bottom, y + 1) - max(top, y) is the same whether bottom is clamped or not"),
    # The number reader's exponent sign.
    (CONVERSIONS, "(text[exponent] == '+' || text[exponent] == '-')", "text[exponent] == '-'",
     None),
    # The runtime: what it refuses at the start, the input it forgets between tests, the test a
    # failure names.
    (WINDOW, "if (control.tabIndex && !tabIndices.insert(*control.tabIndex).second) {",
     "if (false) {", None),
    (WINDOW, "            QWidget::setTabOrder(previous, widget);", "            (void)widget;", None),
    (RUNTIME, "program.startup) == program.screens.end()) {",
     "program.startup) == program.screens.end() && false) {", None),
    (RUNTIME, "    ForgetInput();\n", "", None),
    (INPUT, "void Forget() { repeats_.Forget(); }", "void Forget() {}", None),
    (RUNTIME, "        line = place + \": \";\n", "", None),
    # What the screens look like and what they are drawn with: the labels' wrapping, only the
    # built-in faces, the icon's own picture at each size and given after the first paint.
    (WINDOW, "label->setWordWrap(true);", "label->setWordWrap(false);", None),
    (FONTS, "    KnowOnlyAddedFonts();\n", "", None),
    (ICON, "const Picture& nearest = Nearest(size);",
     "const Picture& nearest = Nearest(QSize(256, 256));", None),
    (ICON, "        new FirstPaintWatch(window, icon);", "        window.setWindowIcon(icon);",
     None),
    # A double click within one window, and the press of one swallowed whole.
    (INPUT, "lastPress_ != window) {", "true) {", None),
    (INPUT, "case QEvent::MouseButtonDblClick:\n                return swallowing_ == window;",
     "case QEvent::MouseButtonDblClick:\n                return false;", None),
    # The toolkit's messages held while it starts, printed once it has.
    (MESSAGES, "for (const QString& message : held_) {",
     "for (const QString& message : decltype(held_)()) {", None),
    # The announced label's notification found among its children.
    (ANNOUNCED, "return child == Label().Notification() ? 0 : -1;",
     "return child == Label().Notification() ? -1 : -1;", None),
    # The paint takes the reduction in one atomic step, or the other thread draws it again.
    (FRAME, "        if (reduction->taken.exchange(true)) {\n            reduction->drawn",
     "        if (reduction->taken.load()) {\n            reduction->drawn", None),
    # Every picture read before the first screen opens; the box holds what it draws, past Qt's
    # own length limit, and its menu is light on a dark desktop.
    (RUNTIME, "    CheckPictures(program);\n", "    (void)&CheckPictures;\n", None),
    (CONTROLS, "    setValidator(new WhatIsDrawn(this));", "    (void)sizeof(WhatIsDrawn);", None),
    (CONTROLS, "if (DrawnAsBlank(c)) {", "if (false) {", None),
    (WINDOW, "box->setMaxLength(std::numeric_limits<int>::max());", "box->setMaxLength(32767);",
     None),
    (CONTROLS, "    menu->setPalette(LightPalette());\n", "", None),
    (LOOK, "const QColor disabledText(190, 190, 190);", "const QColor disabledText(Qt::black);",
     None),
    # What the student sees and hears: the error box's caption and lead, Form11's description.
    (PROGRAM, '.errorCaption = "Ошибка",', '.errorCaption = "Ошибка программы",', None),
    (PROGRAM, '.errorLead = "Программа остановлена из-за ошибки:",', '.errorLead = "Ошибка:",',
     None),
    (RESULT, " Нажмите кнопку Результат, чтобы узнать число правильных ответов.", "", None),
]


def run(command, **kwargs):
    return subprocess.run(command, stdin=subprocess.DEVNULL, stdout=subprocess.PIPE,
                          stderr=subprocess.STDOUT, text=True, **kwargs)


def tree_files():
    listed = subprocess.run(["git", "-C", ROOT, "ls-files", "-z", "--cached", "--others",
                             "--exclude-standard"], check=True, capture_output=True).stdout
    return [path for path in listed.decode("utf-8").split("\0")
            if path and os.path.isfile(os.path.join(ROOT, path))]


def read(path):
    with open(path, "rb") as f:
        return f.read()


def sync_copy():
    """The tree's files into the copy, and none other; a file whose bytes are the same keeps
    its time stamp, so that only what changed is built again."""
    files = tree_files()
    kept = set(files)
    for folder, _, names in os.walk(SOURCE):
        for name in names:
            copy = os.path.join(folder, name)
            if os.path.relpath(copy, SOURCE) not in kept:
                os.remove(copy)
    for path in files:
        source, copy = os.path.join(ROOT, path), os.path.join(SOURCE, path)
        if not os.path.exists(copy) or read(copy) != read(source):
            os.makedirs(os.path.dirname(copy), exist_ok=True)
            shutil.copy2(source, copy)
            os.utime(copy)


class BuildFailed(Exception):
    pass


def build_and_test(jobs):
    """None when every fast test passes, else what failed: the ctest entries and the failing
    test functions. Raises BuildFailed with the compiler's first error."""
    built = run(["cmake", "--build", BUILD, "--parallel", str(jobs)])
    if built.returncode != 0:
        errors = [line for line in built.stdout.splitlines() if "error:" in line]
        raise BuildFailed((errors or built.stdout.strip().splitlines() or ["?"])[0])
    tested = run(["ctest", "--output-on-failure", "--parallel", str(jobs), "-E", SLOW_TESTS,
                  "--timeout", str(TEST_TIMEOUT)], cwd=BUILD,
                 env=dict(os.environ, QT_QPA_PLATFORM="offscreen"))
    if tested.returncode == 0:
        return None
    entries = re.findall(r"\d+ - (\S+) \(", tested.stdout)
    functions = sorted(set(re.findall(r"^(?:FAIL!  :|not ok \d+ -) (\w+::\w+(?:\(.*?\))?)",
                                      tested.stdout, re.M)))
    if len(functions) > 4:
        functions[4:] = [f"and {len(functions) - 4} more"]
    return ", ".join(entries) + (": " + "; ".join(functions) if functions else "")


def configure():
    if not os.path.exists(os.path.join(BUILD, "CMakeCache.txt")):
        generator = "Ninja" if shutil.which("ninja") else "Unix Makefiles"
        configured = run(["cmake", "-S", SOURCE, "-B", BUILD, "-G", generator,
                          "-DCMAKE_BUILD_TYPE=RelWithDebInfo", "-DMECHANICS_E2E=OFF"])
        if configured.returncode != 0:
            sys.exit("mutants: the copy does not configure:\n" + configured.stdout)


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--jobs", type=int, default=6)
    parser.add_argument("--only", help="the numbers of the mutants to run, as 3,17")
    parser.add_argument("--list", action="store_true", help="list the mutants and stop")
    options = parser.parse_args()
    chosen = range(1, len(MUTANTS) + 1)
    if options.only:
        chosen = [int(n) for n in options.only.split(",")]
        if any(not 1 <= n <= len(MUTANTS) for n in chosen):
            parser.error(f"--only takes numbers from 1 to {len(MUTANTS)}")
    if options.list:
        for number in chosen:
            path, original, mutated, _ = MUTANTS[number - 1]
            print(f"{number:3} {path}: {original!r} -> {mutated!r}")
        return 0

    os.makedirs(SOURCE, exist_ok=True)
    sync_copy()
    configure()
    try:
        failed = build_and_test(options.jobs)
    except BuildFailed as error:
        failed = f"it does not build: {error}"
    if failed:
        sys.exit(f"mutants: the unmutated copy fails: {failed}")

    problems = 0
    for number in chosen:
        path, original, mutated, equivalent = MUTANTS[number - 1]
        copy = os.path.join(SOURCE, path)
        text = read(copy).decode("utf-8")
        if text.count(original) != 1:
            print(f"{number:3} STALE     {path}: {original!r} is found "
                  f"{text.count(original)} times, not once", flush=True)
            problems += 1
            continue
        try:
            with open(copy, "w", encoding="utf-8") as f:
                f.write(text.replace(original, mutated))
            caught = build_and_test(options.jobs)
        except BuildFailed as error:
            print(f"{number:3} NO BUILD  {path}: {mutated.strip()!r}\n      {error}", flush=True)
            problems += 1
            continue
        finally:
            with open(copy, "w", encoding="utf-8") as f:
                f.write(text)
        if caught:
            print(f"{number:3} caught    {path}: {mutated.strip()!r}\n      by {caught}", flush=True)
        elif equivalent:
            print(f"{number:3} survives  {path}: {mutated.strip()!r}\n      {equivalent}",
                  flush=True)
        else:
            print(f"{number:3} SURVIVES  {path}: {original.strip()!r} -> {mutated.strip()!r}",
                  flush=True)
            problems += 1
    # The copy built as the tree is again, for the next run.
    run(["cmake", "--build", BUILD, "--parallel", str(options.jobs)])
    return 1 if problems else 0


if __name__ == "__main__":
    sys.exit(main())
