#!/usr/bin/python3
# SPDX-License-Identifier: GPL-3.0-or-later
"""The offline bundle (make package-offline) as a classroom gets it: on a minimal Debian 12, made
by debootstrap (its minbase variant) from the archive this machine's apt uses, with its network
cut, install.sh installs the program from the bundle's folder alone, on a read-only stick whose
path has a space in it, and the installed program, started in that system against this
machine's X server, is walked through the test to the right count by the end-to-end harness.
Every package of the bundle is installed or upgraded there, and nothing else is needed.

    check_offline.py --bundle build/offline --layouts build/tests/support/expected_layouts
        [--emulator tools/arm64/qemu-run]

The minimal system is made once and kept as a tarball in the cache (~/.cache/mechanics-test,
MECHANICS_CACHE), named by a key of what shapes it (architecture, the archive's release file,
debootstrap's version), one making of a key at a time. A bundle for another processor (arm64)
is installed so only where the kernel runs that processor's programs through qemu-user
(binfmt_misc); elsewhere apt checks, without installing, that the bundle holds everything a
minimal system of that processor lacks, against the packages debootstrap's first stage fetches
for it.
"""

import argparse
import contextlib
import fcntl
import glob
import hashlib
import os
import re
import subprocess
import sys
import tempfile
import time
import unittest

HERE = os.path.dirname(os.path.abspath(__file__))
E2E = os.path.join(HERE, "..", "e2e", "e2e.py")
ARGS = None
CACHE = os.environ.get("MECHANICS_CACHE") or os.path.join(
    os.environ.get("XDG_CACHE_HOME") or os.path.expanduser("~/.cache"), "mechanics-test")
SUITE = "bookworm"
# Where the stick shows on the classroom's computer.
STICK = "/media/teacher/USB STICK/offline"
# binfmt_misc's handler for each processor's programs, where qemu-user-static registers one.
EMULATED = {"arm64": "qemu-aarch64"}


def run(command, **kwargs):
    result = subprocess.run(command, capture_output=True, text=True, **kwargs)
    if result.returncode != 0:
        raise AssertionError(f"{' '.join(command)} failed ({result.returncode}):\n"
                             f"{result.stdout[-3000:]}{result.stderr[-3000:]}")
    return result.stdout


def bundle_package():
    """The program's package in the bundle: (path, version, architecture)."""
    found = glob.glob(os.path.join(ARGS.bundle, "mechanics-test_*.deb"))
    if len(found) != 1:
        raise AssertionError(f"{ARGS.bundle} holds {len(found)} packages of the program: "
                             f"run make package-offline")
    fields = run(["dpkg-deb", "-f", found[0], "Version", "Architecture"]).splitlines()
    return found[0], fields[0].split(": ")[1], fields[1].split(": ")[1]


def mirror():
    """Debian's archive, as this machine's apt reads the release from it."""
    last = None
    for line in run(["apt-cache", "policy"]).splitlines():
        listed = re.match(r"^\s*-?\d+ (\S+) (\S+)/main \S+ Packages$", line)
        if listed:
            last = listed.groups()
        elif last and re.match(r"^\s+release .*\bo=Debian\b", line) and last[1] == SUITE:
            return last[0]
    raise AssertionError(f"apt reads no {SUITE} package list of Debian's archive")


def release_file():
    found = glob.glob(f"/var/lib/apt/lists/*_dists_{SUITE}_InRelease")
    if not found:
        raise AssertionError(f"no {SUITE} InRelease in /var/lib/apt/lists: apt-get update")
    with open(found[0], "rb") as f:
        return f.read()


@contextlib.contextmanager
def cached(name, suffix, inputs):
    """A file of the cache, named by a key of `inputs`: yields (path, made), made True when it
    is there already; otherwise the block makes it (into path + ".part", renamed when whole)
    while it holds the key's lock."""
    key = hashlib.sha256(b"\0".join(inputs)).hexdigest()[:12]
    path = os.path.join(CACHE, f"{name}-{key}{suffix}")
    os.makedirs(CACHE, exist_ok=True)
    with open(os.path.join(CACHE, f".lock-{name}-{key}"), "w") as lock:
        fcntl.flock(lock, fcntl.LOCK_EX)
        made = os.path.exists(path)
        yield path, made
        if not made:
            os.rename(path + ".part", path)


def debootstrap(architecture, target, *options):
    log = target + ".log"
    with open(log, "w") as out:
        status = subprocess.run(["debootstrap", "--variant=minbase", f"--arch={architecture}",
                                 *options, SUITE, target, mirror()], stdout=out,
                                stderr=subprocess.STDOUT).returncode
    if status != 0:
        with open(log) as f:
            raise AssertionError(f"debootstrap failed ({status}):\n{f.read()[-3000:]}")


def minbase_tarball(architecture):
    """A minimal Debian 12 of that architecture, as a tarball of its root, made once."""
    inputs = [architecture.encode(), release_file(), run(["debootstrap", "--version"]).encode()]
    with cached(f"debian12-minbase-{architecture}", ".tar", inputs) as (path, made):
        if not made:
            started = time.monotonic()
            with tempfile.TemporaryDirectory(dir=CACHE, prefix="minbase-") as work:
                root = os.path.join(work, "root")
                debootstrap(architecture, root)
                run(["tar", "-C", root, "--numeric-owner", "-cf", path + ".part", "."])
            print(f"minimal Debian 12 ({architecture}) made in "
                  f"{time.monotonic() - started:.0f} s: {path}", file=sys.stderr)
    return path


def minbase_status(architecture):
    """A dpkg status of a minimal Debian 12 of that architecture, made from the packages that
    debootstrap's first stage fetches for it (which runs nothing of that architecture)."""
    inputs = [architecture.encode(), release_file(), run(["debootstrap", "--version"]).encode()]
    with cached(f"debian12-minbase-{architecture}", ".status", inputs) as (path, made):
        if not made:
            with tempfile.TemporaryDirectory(dir=CACHE, prefix="minbase-") as work:
                root = os.path.join(work, "root")
                debootstrap(architecture, root, "--foreign")
                with open(os.path.join(root, "debootstrap", "debpaths")) as f:
                    debs = [line.split()[1] for line in f if line.strip()]
                with open(path + ".part", "w") as status:
                    for deb in debs:
                        control = run(["dpkg-deb", "-f", root + deb]).rstrip("\n").splitlines()
                        control.insert(1, "Status: install ok installed")
                        status.write("\n".join(control) + "\n\n")
    return path


def sha256(path):
    with open(path, "rb") as f:
        return hashlib.file_digest(f, "sha256").hexdigest()


def emulated(architecture):
    """Whether the kernel runs that processor's programs by themselves, through qemu-user."""
    try:
        with open(f"/proc/sys/fs/binfmt_misc/{EMULATED[architecture]}") as handler:
            return handler.readline().strip() == "enabled"
    except (KeyError, OSError):
        return False


def mounts_under(folder):
    with open("/proc/self/mountinfo") as f:
        return [line.split()[4] for line in f
                if line.split()[4] == folder or line.split()[4].startswith(folder + "/")]


class Offline(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.deb, cls.version, cls.architecture = bundle_package()
        cls.bundle = os.path.abspath(ARGS.bundle)
        cls.packages = sorted(glob.glob(os.path.join(cls.bundle, "*.deb")))
        host = run(["dpkg", "--print-architecture"]).strip()
        cls.runs_here = cls.architecture == host or emulated(cls.architecture)
        cls.root = None
        if cls.runs_here:
            cls.install()

    @classmethod
    def install(cls):
        """The bundle installed in a fresh minimal system with no network, as a stick."""
        tarball = minbase_tarball(cls.architecture)
        cls.work = tempfile.mkdtemp(prefix="mechanics-offline-", dir="/var/tmp")
        cls.root = os.path.join(cls.work, "root")
        os.mkdir(cls.root)
        started = time.monotonic()
        run(["tar", "-C", cls.root, "--numeric-owner", "-xf", tarball])
        cls.unpacked = time.monotonic() - started
        os.makedirs(cls.root + STICK)
        # A throwaway system: dpkg need not wait for each file to reach the disk, as buildds'
        # chroots do not. The install's own commands are install.sh's.
        with open(os.path.join(cls.root, "etc/dpkg/dpkg.cfg.d/unsafe-io"), "w") as f:
            f.write("force-unsafe-io\n")
        # Inside a network and mount namespace of its own: the devices it lists first, then
        # the stick mounted read-only, and install.sh run from it as the teacher runs it.
        script = ('tail -n +3 /proc/net/dev; '
                  'mount --bind "$1" "$0$2" && mount -o remount,bind,ro "$0$2" && '
                  'mount -t proc proc "$0/proc" && mount --rbind /dev "$0/dev" && '
                  'exec chroot "$0" sh "$2/install.sh"')
        started = time.monotonic()
        cls.installed = subprocess.run(
            ["unshare", "--net", "--mount", "--", "sh", "-c", script, cls.root, cls.bundle,
             STICK], capture_output=True, text=True,
            env=dict(os.environ, LC_ALL="C.UTF-8", LANG="C.UTF-8"))
        cls.install_time = time.monotonic() - started
        cls.log = cls.installed.stdout + cls.installed.stderr
        log_path = os.path.join(os.path.dirname(cls.bundle), "offline-install.log")
        with open(log_path, "w") as f:
            f.write(cls.log)
        summary = re.search(r"^\d+ upgraded, \d+ newly installed.*$", cls.log, re.M)
        need = re.search(r"^Need to get .*$", cls.log, re.M)
        print(f"offline install of {os.path.basename(cls.deb)} ({len(cls.packages)} packages, "
              f"{sum(map(os.path.getsize, cls.packages)) / 1048576:.1f} MiB) into a minimal "
              f"Debian 12 unpacked in {cls.unpacked:.1f} s: exit {cls.installed.returncode} "
              f"in {cls.install_time:.1f} s; apt: {summary.group(0) if summary else '?'}; "
              f"{need.group(0) if need else '?'}; last: {cls.log.strip().splitlines()[-1]!r}; "
              f"log {log_path}", file=sys.stderr)

    @classmethod
    def tearDownClass(cls):
        if cls.root:
            # Every mount was the namespaces' own; one here would make rm reach the host's.
            left = mounts_under(os.path.realpath(cls.root))
            if left:
                raise AssertionError(f"mounts left under {cls.root}: {left}; not removed")
            subprocess.run(["rm", "-rf", "--one-file-system", cls.work], check=True)

    def needs_install(self):
        if not self.runs_here:
            self.skipTest(f"this kernel runs no {self.architecture} programs (binfmt_misc has "
                          f"no {EMULATED.get(self.architecture)} handler enabled): the bundle "
                          f"is checked against a minimal {self.architecture} system's packages "
                          f"only")

    def test_installs_with_no_network(self):
        self.needs_install()
        self.assertEqual(self.installed.returncode, 0, self.log[-4000:])
        # The network namespace has the loopback device alone.
        devices = [line.split(":")[0].strip() for line in self.log.splitlines()
                   if re.match(r"^\s*\w+:\s+\d", line)]
        self.assertEqual(devices, ["lo"])
        self.assertTrue(self.log.strip().endswith(
            f"установлено: mechanics-test {self.version}; запуск — «Тест по механике» в меню "
            f"или mechanics-test"), self.log[-2000:])
        # Every package of the bundle, and nothing that is not there: apt needed to fetch
        # nothing, and it installed or upgraded each of them.
        self.assertRegex(self.log, r"(?m)^Need to get 0 B/")
        summary = re.search(r"^(\d+) upgraded, (\d+) newly installed, 0 to remove", self.log,
                            re.M)
        self.assertIsNotNone(summary, self.log[-4000:])
        self.assertEqual(int(summary.group(1)) + int(summary.group(2)), len(self.packages))
        self.assertEqual(re.findall(r"(?m)^(?:E|W|Err):.*$", self.log), [])
        status = run(["chroot", self.root, "dpkg-query", "-W",
                      "-f=${db:Status-Abbrev}${Version}", "mechanics-test"])
        self.assertEqual(status, f"ii {self.version}")
        self.assertEqual(run(["chroot", self.root, "dpkg", "--audit"]), "")

    def test_installed_program_walks_to_the_right_count(self):
        self.needs_install()
        self.assertEqual(self.installed.returncode, 0, self.log[-4000:])
        command = [sys.executable, E2E, "--program", "/usr/bin/mechanics-test", "--root",
                   self.root, "--layouts", ARGS.layouts, "EndToEnd.test_plain_walk"]
        if ARGS.emulator:
            command[2:2] = ["--emulator", ARGS.emulator]
        started = time.monotonic()
        walked = subprocess.run(command, stdin=subprocess.DEVNULL, capture_output=True,
                                text=True)
        print(f"the walk of the installed program: exit {walked.returncode} in "
              f"{time.monotonic() - started:.1f} s; "
              f"{walked.stderr.strip().splitlines()[-1] if walked.stderr.strip() else ''}",
              file=sys.stderr)
        self.assertEqual(walked.returncode, 0, walked.stdout + walked.stderr[-4000:])

    def test_index_and_checksums_name_every_package_once(self):
        """The folder's repository index and its checksum list each name every package in it
        once, with the file's own checksum, and nothing else; its archive holds its files."""
        files = {os.path.basename(p): sha256(p) for p in self.packages}
        with open(os.path.join(self.bundle, "Packages")) as f:
            stanzas = [s for s in f.read().split("\n\n") if s.strip()]
        indexed = [(re.search(r"^Filename: (?:\./)?(\S+)$", s, re.M).group(1),
                    re.search(r"^SHA256: (\S+)$", s, re.M).group(1)) for s in stanzas]
        self.assertEqual(sorted(indexed), sorted(files.items()))
        with open(os.path.join(self.bundle, "SHA256SUMS")) as f:
            listed = [tuple(reversed(line.split())) for line in f if line.strip()]
        self.assertEqual(sorted(listed), sorted(
            list(files.items()) + [("Packages", sha256(os.path.join(self.bundle, "Packages")))]))
        # The one archive beside it holds the same files, in a folder named by what it holds.
        top = f"mechanics-test_{self.version}_{self.architecture}_offline"
        archive = os.path.join(os.path.dirname(self.bundle), f"{top}.tar")
        held = run(["tar", "-tf", archive]).split()
        self.assertEqual(sorted(held), sorted([f"{top}/"] + [f"{top}/{name}" for name in
                                                             os.listdir(self.bundle)]))

    def test_bundle_holds_what_a_minimal_system_lacks(self):
        """Without installing: apt, on a minimal system's packages as debootstrap fetches them
        for that processor, with the bundle as its only repository, installs the program from
        the bundle alone, every package of it, and the program's architecture throughout."""
        if self.runs_here:
            self.skipTest("the bundle is installed for real")
        status = minbase_status(self.architecture)
        with tempfile.TemporaryDirectory() as work:
            os.makedirs(os.path.join(work, "lists", "partial"))
            os.makedirs(os.path.join(work, "parts"))
            with open(os.path.join(work, "sources.list"), "w") as f:
                f.write(f"deb [trusted=yes] file:{self.bundle} ./\n")
            apt = ["apt-get", "-q", "-o", f"Dir::Etc::SourceList={work}/sources.list",
                   "-o", f"Dir::Etc::SourceParts={work}/parts",
                   "-o", f"Dir::Etc::Preferences={work}/preferences",
                   "-o", f"Dir::Etc::PreferencesParts={work}/parts",
                   "-o", f"Dir::State::Lists={work}/lists", "-o", f"Dir::State::status={status}",
                   "-o", f"Dir::State::extended_states={work}/extended_states",
                   "-o", f"Dir::Cache={work}", "-o", "Dir::Cache::pkgcache=",
                   "-o", "Dir::Cache::srcpkgcache=", "-o", "APT::Sandbox::User=root",
                   "-o", f"APT::Architecture={self.architecture}",
                   "-o", f"APT::Architectures={self.architecture}", "-o", "Debug::NoLocking=1"]
            run([*apt, "update"])
            simulated = run([*apt, "-s", "install", "mechanics-test"])
        installed = re.findall(r"^Inst (\S+?)(?::\S+)? (?:\[\S+\] )?\((\S+) ([^()]*)\[(\S+)\]\)",
                               simulated, re.M)
        print(f"apt -s install mechanics-test on a minimal Debian 12 ({self.architecture}) "
              f"from the bundle alone: {len(installed)} packages", file=sys.stderr)
        self.assertIn(("mechanics-test", self.version), [i[:2] for i in installed])
        # Each from the bundle, a file: repository, which apt names as the site "localhost".
        self.assertEqual([i for i in installed if i[2].strip() != "localhost"], [])
        self.assertEqual({i[3] for i in installed} - {self.architecture, "all"}, set())
        self.assertEqual(len(installed), len(self.packages))


def main():
    global ARGS
    parser = argparse.ArgumentParser()
    parser.add_argument("--bundle", required=True)
    parser.add_argument("--layouts", required=True)
    parser.add_argument("--emulator")
    ARGS, rest = parser.parse_known_args()
    if os.geteuid() != 0:
        # debootstrap, chroot and the namespaces need root.
        print("check_offline: needs root (debootstrap, chroot, unshare)", file=sys.stderr)
        sys.exit(1 if os.environ.get("CI") else 77)
    unittest.main(argv=[sys.argv[0]] + rest, verbosity=2)


if __name__ == "__main__":
    main()
