#!/usr/bin/python3
# SPDX-License-Identifier: GPL-3.0-or-later
"""The package's version moves: on a small git history made here with the tree's
packaging/version.cmake, each build from a later commit gets a version that dpkg sorts above
every earlier one's, and a Windows Installer version (three numbers) above every earlier one's;
a raised project version sorts above all builds of the one before, and a tree without its
history falls back to the plain project version. The Windows Installer form refuses what it
cannot hold."""

import os
import re
import shutil
import subprocess
import sys
import tempfile
import unittest

SOURCE = sys.argv.pop(1) if len(sys.argv) > 1 else "."
ENV = dict(os.environ, GIT_AUTHOR_NAME="t", GIT_AUTHOR_EMAIL="t@example.invalid",
           GIT_COMMITTER_NAME="t", GIT_COMMITTER_EMAIL="t@example.invalid",
           GIT_CONFIG_NOSYSTEM="1", HOME=tempfile.gettempdir())


def git(tree, *args):
    return subprocess.run(["git", "-C", tree, *args], check=True, capture_output=True,
                          text=True, env=ENV).stdout.strip()


def version_of(tree, form=None):
    result = subprocess.run(
        ["cmake", f"-DSOURCE_DIR={tree}", *([f"-DFORM={form}"] if form else []),
         "-P", os.path.join(tree, "packaging", "version.cmake")],
        check=True, capture_output=True, text=True)
    return result.stdout.strip()


def msi_numbers(version):
    return tuple(int(number) for number in version.split("."))


def sorts_above(newer, older):
    return subprocess.run(["dpkg", "--compare-versions", newer, "gt", older]).returncode == 0


class MovingVersion(unittest.TestCase):
    def setUp(self):
        self.tree = tempfile.mkdtemp(prefix="mechanics-version-")
        self.addCleanup(shutil.rmtree, self.tree)
        os.makedirs(os.path.join(self.tree, "packaging"))
        shutil.copy(os.path.join(SOURCE, "packaging", "version.cmake"),
                    os.path.join(self.tree, "packaging"))
        git(self.tree, "init", "-q", "-b", "main")

    def set_version(self, version):
        with open(os.path.join(self.tree, "CMakeLists.txt"), "w") as cmake:
            cmake.write(f'project(mechanics-test\n  VERSION {version}\n  LANGUAGES CXX)\n')
        self.commit(f"Release {version}")

    def commit(self, message):
        # A file of its own, so that the two sides of a merge never clash.
        with open(os.path.join(self.tree, message.replace(" ", "_") + ".txt"), "w") as work:
            work.write(message + "\n")
        git(self.tree, "add", "-A")
        git(self.tree, "commit", "-q", "-m", message)

    def test_each_later_build_sorts_above_the_one_before(self):
        self.set_version("1.0.0")
        seen = [version_of(self.tree)]
        msi = [version_of(self.tree, "msi")]
        self.assertEqual(seen[0], "1.0.0")
        self.assertEqual(msi[0], "1.0.0")
        # Past nine and ninety-nine commits, where a count compared as text would go wrong.
        for n in range(1, 101):
            self.commit(f"change {n}")
            if n in (1, 2, 9, 10, 11, 99, 100):
                head = git(self.tree, "rev-parse", "--short=10", "HEAD")
                seen.append(version_of(self.tree))
                msi.append(version_of(self.tree, "msi"))
                self.assertEqual(seen[-1], f"1.0.0+git{n}.{head}")
                self.assertEqual(msi[-1], f"1.0.{n}")
        self.set_version("1.0.1")
        seen.append(version_of(self.tree))
        msi.append(version_of(self.tree, "msi"))
        self.assertEqual((seen[-1], msi[-1]), ("1.0.1", "1.0.1000"))
        self.set_version("1.1.0")
        seen.append(version_of(self.tree))
        msi.append(version_of(self.tree, "msi"))
        self.assertEqual((seen[-1], msi[-1]), ("1.1.0", "1.1.0"))
        self.commit("after the release")
        seen.append(version_of(self.tree))
        msi.append(version_of(self.tree, "msi"))
        self.assertRegex(seen[-1], r"^1\.1\.0\+git1\.[0-9a-f]{10}$")
        self.assertEqual(msi[-1], "1.1.1")
        for older, newer in zip(seen, seen[1:]):
            with self.subTest(older=older, newer=newer):
                self.assertTrue(sorts_above(newer, older))
        for older, newer in zip(msi, msi[1:]):
            with self.subTest(older=older, newer=newer):
                self.assertGreater(msi_numbers(newer), msi_numbers(older))

    def test_windows_installer_form_within_its_limits(self):
        """Each of major.minor.build within 255.255.65535, and a commit count that would run
        into the next patch's numbers refused."""
        cases = [("1.0.0", 0, "1.0.0"), ("1.0.0", 999, "1.0.999"), ("1.0.1", 0, "1.0.1000"),
                 ("2.3.4", 5, "2.3.4005"), ("255.255.65", 535, "255.255.65535"),
                 ("1.0.0", 1000, ""), ("1.0.65", 536, ""), ("1.0.66", 0, ""),
                 ("256.0.0", 0, ""), ("1.256.0", 0, "")]
        script = os.path.join(self.tree, "forms.cmake")
        with open(script, "w") as cmake:
            cmake.write(f'include("{os.path.join(SOURCE, "packaging", "version.cmake")}")\n')
            for base, commits, _ in cases:
                cmake.write(f'mechanics_msi_version({base} {commits} form)\n'
                            'message("[${form}] ${MECHANICS_MSI_VERSION_PROBLEM}")\n')
        said = subprocess.run(["cmake", "-P", script], check=True, capture_output=True,
                              text=True).stderr.splitlines()
        self.assertEqual(len(said), len(cases))
        for (base, commits, expected), line in zip(cases, said):
            with self.subTest(base=base, commits=commits):
                form, problem = re.fullmatch(r"\[(.*)\] ?(.*)", line).groups()
                self.assertEqual(form, expected)
                # A refusal says why; a form has nothing to say.
                self.assertEqual(problem == "", expected != "", problem)

    def test_a_merge_sorts_above_both_of_its_sides(self):
        self.set_version("2.0.0")
        git(self.tree, "checkout", "-q", "-b", "side")
        for n in range(3):
            self.commit(f"side {n}")
        side = version_of(self.tree)
        git(self.tree, "checkout", "-q", "main")
        self.commit("main 0")
        main = version_of(self.tree)
        git(self.tree, "merge", "-q", "--no-ff", "--no-edit", "side")
        merged = version_of(self.tree)
        self.assertTrue(sorts_above(merged, side), (merged, side))
        self.assertTrue(sorts_above(merged, main), (merged, main))

    def test_a_tree_without_its_history_gets_the_plain_version(self):
        self.set_version("1.2.3")
        self.commit("later")
        self.assertNotEqual(version_of(self.tree), "1.2.3")
        shallow = os.path.join(self.tree, "shallow")
        subprocess.run(["git", "clone", "-q", "--depth", "1", f"file://{self.tree}", shallow],
                       check=True, env=ENV)
        self.assertEqual(version_of(shallow), "1.2.3")
        exported = os.path.join(self.tree, "exported")
        shutil.copytree(self.tree, exported,
                        ignore=shutil.ignore_patterns(".git", "shallow", "exported"))
        self.assertEqual(version_of(exported), "1.2.3")

    def test_the_trees_own_version(self):
        version = version_of(SOURCE)
        with open(os.path.join(SOURCE, "CMakeLists.txt"), encoding="utf-8") as cmake:
            base = re.search(r"^  VERSION (\S+)$", cmake.read(), re.MULTILINE).group(1)
        self.assertTrue(version == base or version.startswith(base + "+git"), version)


if __name__ == "__main__":
    unittest.main(verbosity=2)
