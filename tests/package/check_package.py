#!/usr/bin/python3
# SPDX-License-Identifier: GPL-3.0-or-later
"""The Debian package as a school's administrator or a distribution gets it, freshly built by
`make package`: Debian's package checker reports no error and no warning on it; it holds the
program, its menu entry and icon, its AppStream metadata, its manual page in English and in
Russian, copyright file and changelog, and nothing else; each page reads without a warning from
`man`; the AppStream metadata passes AppStream's own checker, with the menu entry it names beside
it; each of them that carries a version carries the tree's; and the copyright file names every
part of others built into the program with its licence's text as Debian's package of it has it.
Its dependencies bring the display plugins Qt loads. It is built for the architecture given
(arm64 for a cross build), dpkg-shlibdeps found the libraries it links, and apt would install it
there with that architecture's packages.
"""

import argparse
import gzip
import os
import re
import subprocess
import sys
import tempfile
import unittest
import xml.etree.ElementTree as ElementTree

ARGS = None

EXPECTED_FILES = {
    "usr/bin/mechanics-test",
    "usr/share/applications/mechanics-test.desktop",
    "usr/share/icons/hicolor/scalable/apps/mechanics-test.svg",
    "usr/share/man/man1/mechanics-test.1.gz",
    "usr/share/man/ru/man1/mechanics-test.1.gz",
    "usr/share/doc/mechanics-test/copyright",
    "usr/share/doc/mechanics-test/changelog.gz",
}


# The AppStream metadata, named after its component id, as software centres look it up.
METAINFO_SOURCE = "packaging/mechanics-test.metainfo.xml"
XML_LANG = "{http://www.w3.org/XML/1998/namespace}lang"


def metainfo_path(source):
    component_id = ElementTree.parse(os.path.join(source, METAINFO_SOURCE)).findtext("id")
    return f"usr/share/metainfo/{component_id}.metainfo.xml"


# The manual page in each language, where `man` finds it for that language.
MANUAL_PAGES = {
    "en": "usr/share/man/man1/mechanics-test.1.gz",
    "ru": "usr/share/man/ru/man1/mechanics-test.1.gz",
}


# One line of `apt-get -s install` a package to be installed: "Inst name[:arch] [installed
# version] (version origin [arch])": the name, the installed version, there when another is
# installed, and the architecture. After it may come the packages the step leaves broken for a
# moment ("[]" or "[name ]").
INSTALLED = re.compile(r"^Inst ([^:\s]+)\S* (?:\[(\S+)\] )?\([^()]* \[(\S+)\]\)", re.M)


def run(*command):
    return subprocess.run(command, check=True, capture_output=True, text=True).stdout


def paragraphs(text):
    """A machine-readable copyright file's paragraphs: dicts of field to its lines."""
    result, fields, name = [], {}, None
    for line in text.splitlines() + [""]:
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


def licence_text(found, name):
    """The text of the standalone License paragraph `name`, its lines joined with one space."""
    for p in found:
        if "Files" not in p and p.get("License", [""])[0] == name and len(p["License"]) > 1:
            return " ".join(line.strip() for line in p["License"][1:] if line.strip() != ".")
    return None


class Package(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.deb = ARGS.deb
        cls.root = tempfile.mkdtemp(prefix="mechanics-package-")
        if os.path.exists(cls.deb):
            subprocess.run(["dpkg-deb", "-x", cls.deb, cls.root], check=True)

    def path(self, name):
        return os.path.join(self.root, name)

    def setUp(self):
        self.assertTrue(os.path.exists(self.deb), f"{self.deb} is missing: run `make package`")

    def test_package_is_fresh(self):
        # Built after the program it holds and what it is packaged from, so that what is
        # checked is what was just built.
        folder = os.path.join(ARGS.source, "packaging")
        sources = [ARGS.program, os.path.join(ARGS.source, "CMakeLists.txt")] + [
            os.path.join(folder, name) for name in os.listdir(folder)
            if os.path.isfile(os.path.join(folder, name))]
        for source in sources:
            with self.subTest(source=source):
                self.assertGreaterEqual(os.path.getmtime(self.deb), os.path.getmtime(source),
                                        f"{self.deb} is older than {source}: run `make package`")

    def test_lintian_reports_no_error_and_no_warning(self):
        result = subprocess.run(["lintian", "--fail-on", "error,warning", self.deb],
                                capture_output=True, text=True)
        report = result.stdout + result.stderr
        print(f"lintian {os.path.basename(self.deb)}:\n{report or '(nothing)'}", file=sys.stderr)
        flagged = [line for line in report.splitlines() if re.match(r"^[EW]: ", line)]
        self.assertEqual(flagged, [])
        self.assertEqual(result.returncode, 0, report)

    def test_holds_its_files_and_no_other(self):
        # Nothing of the tree's documents (the items' solutions, the answer key) gets in.
        held = set()
        for folder, _, files in os.walk(self.root):
            held |= {os.path.relpath(os.path.join(folder, f), self.root) for f in files}
        self.assertEqual(held, EXPECTED_FILES | {metainfo_path(ARGS.source)})

    def test_every_version_is_the_trees(self):
        version = run("cmake", f"-DSOURCE_DIR={ARGS.source}", "-P",
                      os.path.join(ARGS.source, "packaging", "version.cmake")).strip()
        self.assertRegex(version, r"^\d+\.\d+\.\d+(\+git\d+\.[0-9a-f]+)?$")
        self.assertEqual(run("dpkg-deb", "-f", self.deb, "Version").strip(), version)
        self.assertTrue(os.path.basename(self.deb).startswith(f"mechanics-test_{version}_"))
        with open(self.path("usr/share/applications/mechanics-test.desktop"),
                  encoding="utf-8") as entry:
            self.assertIn(f"\nX-Mechanics-Test-Version={version}\n", entry.read())
        for page_path in MANUAL_PAGES.values():
            with self.subTest(page=page_path):
                with gzip.open(self.path(page_path), "rt", encoding="utf-8") as page:
                    self.assertRegex(page.read(), rf'\n\.TH MECHANICS-TEST 1 "[-0-9]+" '
                                                  rf'"mechanics-test {re.escape(version)}"')
        with gzip.open(self.path("usr/share/doc/mechanics-test/changelog.gz"), "rt",
                       encoding="utf-8") as changelog:
            self.assertTrue(changelog.readline().startswith(f"mechanics-test ({version}) "))
        releases = ElementTree.parse(self.path(metainfo_path(ARGS.source))).findall(
            "releases/release")
        self.assertEqual([release.get("version") for release in releases], [version])

    def test_manual_pages_read_in_their_language(self):
        # As `man -l` shows the installed file, with groff's warnings on; lintian reads them so
        # too, but names only the first problem of a page.
        headings = {"en": ["NAME", "SYNOPSIS", "DESCRIPTION", "OPTIONS", "EXIT STATUS",
                           "ENVIRONMENT", "FILES", "COPYRIGHT"],
                    "ru": ["ИМЯ", "СИНТАКСИС", "ОПИСАНИЕ", "ПАРАМЕТРЫ", "КОД ВОЗВРАТА",
                           "ОКРУЖЕНИЕ", "ФАЙЛЫ", "АВТОРСКИЕ ПРАВА"]}
        whatis = {"en": "mechanics-test - ten-question multiple-choice test in mechanics",
                  "ru": "mechanics-test - тест по механике из десяти вопросов с выбором ответа"}
        env = dict(os.environ, LC_ALL="C.UTF-8", MANWIDTH="80", MAN_KEEP_FORMATTING="")
        for language, page in MANUAL_PAGES.items():
            with self.subTest(language=language):
                shown = subprocess.run(["man", "--warnings", "-E", "UTF-8", "-l", self.path(page)],
                                       env=env, capture_output=True, text=True)
                self.assertEqual((shown.returncode, shown.stderr), (0, ""))
                found = [line for line in shown.stdout.splitlines()
                         if line and not line[0].isspace()][1:-1]
                self.assertEqual(found, headings[language])
                self.assertIn(whatis[language], run("lexgrog", self.path(page)))
                # The environment that chooses the language of the error line, in both.
                self.assertRegex(shown.stdout, r"LC_ALL, LC_MESSAGES, LANG\n")

    def test_appstream_metadata_as_software_centres_read_it(self):
        # AppStream's checker on the file, then on the installed tree, where it also finds the
        # menu entry the metadata launches and checks the file is named after the component.
        metainfo = self.path(metainfo_path(ARGS.source))
        for command in (["validate", "--no-net", "--pedantic", metainfo],
                        ["validate-tree", "--no-net", "--pedantic", self.root]):
            with self.subTest(command=command[0]):
                result = subprocess.run(["appstreamcli"] + command, capture_output=True,
                                        text=True)
                print(f"appstreamcli {command[0]}:\n{result.stdout}{result.stderr}",
                      file=sys.stderr)
                self.assertEqual(result.returncode, 0, result.stdout + result.stderr)
        component = ElementTree.parse(metainfo).getroot()
        self.assertIsNotNone(component.find("content_rating[@type='oars-1.1']"))
        # Name, summary and description in English (no language) and in Russian.
        for tag in ("name", "summary", "description/p"):
            with self.subTest(tag=tag):
                languages = {element.get(XML_LANG) for element in component.findall(tag)}
                self.assertEqual(languages, {None, "ru"})
        # The screenshot is the one `make screenshots` draws, at its place under the homepage.
        homepage = component.findtext("url[@type='homepage']")
        image = component.findtext("screenshots/screenshot[@type='default']/image")
        self.assertTrue(homepage.startswith("https://") and image.startswith(homepage), image)
        self.assertTrue(os.path.isfile(os.path.join(ARGS.source, image[len(homepage):])), image)
        # Its licences are what LICENSE and the copyright file say.
        with open(os.path.join(ARGS.source, "LICENSE"), encoding="utf-8") as licence:
            self.assertIn(f"SPDX-License-Identifier: {component.findtext('project_license')}\n",
                          licence.read())
        with open(self.path("usr/share/doc/mechanics-test/copyright"), encoding="utf-8") as f:
            files = {p["Files"][0]: p for p in paragraphs(f.read()) if "Files" in p}
        self.assertEqual(files[METAINFO_SOURCE]["License"],
                         [component.findtext("metadata_license")])

    def test_man_finds_the_page_of_the_users_language(self):
        # man takes the language from the locale; -L stands in for one, which this machine
        # need not have installed.
        env = dict(os.environ, MANPATH=self.path("usr/share/man"))
        for locale, language in [("ru_RU.UTF-8", "ru"), ("en_US.UTF-8", "en"), ("C", "en")]:
            with self.subTest(locale=locale):
                found = subprocess.run(["man", "-L", locale, "-w", "mechanics-test"], env=env,
                                       check=True, capture_output=True, text=True).stdout
                self.assertEqual(found.strip(), self.path(MANUAL_PAGES[language]))

    def test_installs_with_its_architectures_libraries(self):
        # Built for the architecture asked, its libraries found by dpkg-shlibdeps, and
        # installable there: apt resolves every dependency against that architecture's
        # packages (a simulation, nothing installed), on this machine's packages with no
        # version of the program installed, with an older one and with a newer one (an
        # administrator's earlier package, a developer's later build), whatever this machine
        # itself has installed.
        self.assertEqual(run("dpkg-deb", "-f", self.deb, "Architecture").strip(), ARGS.architecture)
        depends = run("dpkg-deb", "-f", self.deb, "Depends")
        for library in ["libc6", *ARGS.qt_libraries, "libfontconfig1"]:
            with self.subTest(library=library):
                self.assertRegex(depends, rf"(^|, ){library} \(>= [^)]+\)")
        version = run("dpkg-deb", "-f", self.deb, "Version").strip()
        for installed, relation in [(None, None), (f"{version}~older", "lt"),
                                    (f"{version}+newer", "gt")]:
            with self.subTest(installed=installed):
                if installed:
                    self.assertEqual(subprocess.run(["dpkg", "--compare-versions", installed,
                                                     relation, version]).returncode, 0)
                simulated = self.simulate_install(installed)
                print(f"apt-get -s install, {installed or 'no version'} installed:\n"
                      f"{simulated}", file=sys.stderr)
                found = {name: (old, arch) for name, old, arch in INSTALLED.findall(simulated)}
                self.assertEqual(found.get("mechanics-test"), (installed or "", ARGS.architecture),
                                 simulated)
                self.assertEqual({arch for _, arch in found.values()} -
                                 {ARGS.architecture, "all"}, set())

    def simulate_install(self, installed):
        """apt-get -s install of the package on this machine's packages, with `installed` the
        version of the program dpkg has (None: none), in a copy of dpkg's status."""
        with open("/var/lib/dpkg/status", encoding="utf-8") as f:
            stanzas = [s for s in f.read().split("\n\n")
                       if s.strip() and not re.match(r"Package: mechanics-test\n", s)]
        if installed:
            # That version as dpkg records it, with no dependencies of its own to leave
            # unsatisfied on this machine.
            fields = run("dpkg-deb", "-f", self.deb, "Maintainer", "Architecture").strip()
            stanzas.append(f"Package: mechanics-test\nStatus: install ok installed\n{fields}\n"
                           f"Version: {installed}\nDescription: the program at another version")
        with tempfile.TemporaryDirectory() as folder:
            status = os.path.join(folder, "status")
            with open(status, "w", encoding="utf-8") as f:
                f.write("\n\n".join(s.strip("\n") for s in stanzas) + "\n")
            simulated = subprocess.run(
                ["apt-get", "-s", "-q", "-o", f"Dir::State::status={status}",
                 "-o", f"Dir::State::extended_states={folder}/extended_states",
                 "install", os.path.abspath(self.deb)], capture_output=True, text=True)
        self.assertEqual(simulated.returncode, 0, simulated.stdout + simulated.stderr)
        return simulated.stdout

    def test_brings_the_display_plugins(self):
        # Qt loads its display plugins at run time, so no library dependency brings them: the
        # packages that hold the X11 and the Wayland ones must be named. Without the Wayland one
        # a Wayland desktop that has no X server beside it cannot show the program.
        depends = {re.split(r"[\s(]", item.strip())[0]
                   for item in run("dpkg-deb", "-f", self.deb, "Depends").split(",")}
        qt = "qt5" if "libqt5core5a" in depends else "qt6"
        for plugin in ("libqxcb.so", "libqwayland-generic.so", "libqwayland-egl.so"):
            with self.subTest(plugin=plugin):
                found = subprocess.run(["dpkg-query", "-S", f"*/{qt}/plugins/platforms/{plugin}"],
                                       capture_output=True, text=True)
                if found.returncode != 0:
                    self.skipTest(f"{qt}'s {plugin} is not installed here: its package unknown")
                self.assertIn(found.stdout.split(":")[0], depends, found.stdout)

    def test_description_in_english_and_russian(self):
        description = run("dpkg-deb", "-f", self.deb, "Description")
        synopsis, _, extended = description.partition("\n")
        self.assertIn("mechanics", synopsis)
        self.assertRegex(extended, r"[A-Za-z]{4,}.*\n(.*\n)*.*[А-Яа-я]{4,}")

    def test_copyright_names_every_built_in_part(self):
        with open(self.path("usr/share/doc/mechanics-test/copyright"), encoding="utf-8") as f:
            found = paragraphs(f.read())
        self.assertEqual(found[0]["Format"],
                         ["https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/"])
        files = {p["Files"][0]: p for p in found if "Files" in p}
        # The program's own: GPL-3+, its full text in Debian's common licences.
        self.assertEqual(files["*"]["License"], ["GPL-3+"])
        self.assertIn("/usr/share/common-licenses/GPL-3", licence_text(found, "GPL-3+"))
        # The parts of others, each with its copyright and its licence's text as the Debian
        # package it comes from gives them.
        upstream = {
            "LiberationSans-Regular.ttf LiberationSans-BoldItalic.ttf":
                (ARGS.fonts_copyright, "OFL-1.1"),
            "qtbase_ru.qm": (ARGS.qt_copyright, "GPL-3 with Qt-1.0 exception"),
        }
        for pattern, (source, licence) in upstream.items():
            with self.subTest(part=pattern):
                self.assertIn(pattern, files)
                part = files[pattern]
                self.assertEqual(part["License"], [licence])
                with open(source, encoding="utf-8") as f:
                    theirs = paragraphs(f.read())
                their_part = next(p for p in theirs if p.get("Files") == ["*"])
                self.assertEqual([line for line in part["Copyright"] if line],
                                 [line for line in their_part["Copyright"] if line])
                their_text = licence_text(theirs, their_part["License"][0]) or " ".join(
                    line.strip() for line in their_part["License"][1:] if line.strip() != ".")
                self.assertTrue(their_text)
                self.assertEqual(licence_text(found, licence), their_text)


def main():
    global ARGS
    parser = argparse.ArgumentParser()
    parser.add_argument("--deb", required=True)
    parser.add_argument("--program", required=True)
    parser.add_argument("--architecture", required=True)
    parser.add_argument("--source", required=True)
    parser.add_argument("--fonts-copyright", required=True)
    parser.add_argument("--qt-copyright", required=True)
    # Debian's packages of the Qt libraries the program links.
    parser.add_argument("--qt-libraries", nargs="+",
                        default=["libqt6core6", "libqt6gui6", "libqt6widgets6"])
    ARGS, rest = parser.parse_known_args()
    unittest.main(argv=[sys.argv[0]] + rest, verbosity=2)


if __name__ == "__main__":
    main()
