#!/usr/bin/python3
# SPDX-License-Identifier: GPL-3.0-or-later
"""The Windows packages as built, read from outside on Debian: the installer (a 32-bit program
that every Windows starts), the MSIs (x64 and x86) and the zip of both programs are named with
the tree's package version, and the programs' version resources, the installer's, the MSIs' ProductVersion and their ProductCodes all come
from that one version; each MSI installs for every user into Program Files\\mechanics-test (the
x86 one into the 32-bit Program Files) with its licences and Start-menu entry, under the upgrade
code that never changes, replaces the other of a version not above its own, and refuses where
its program cannot run, naming the other; the program carries its application manifest; the
programs, the installer and the MSIs are signed by the signer named, or by no one.

    check_windows_packages.py --build build-windows --source .
                              [--signer NAME --authority CA.pem [--timestamped]]

The MSI's tables are read with msiinfo and its files with msiextract (msitools), the resources
of the .exe files with wrestool (icoutils), their signatures with osslsigncode."""

import argparse
import glob
import os
import re
import subprocess
import sys
import tempfile
import unittest
import xml.etree.ElementTree as ElementTree
import zipfile

from signatures import signature, without_signature

BUILD = SOURCE = SIGNER = AUTHORITY = None
TIMESTAMPED = False
PRODUCT = "Тест по механике"
VENDOR = "Разработчики «Теста по механике»"
# The one that every package of the program has had and will have.
UPGRADE_CODE = "{8E81D904-F3BC-4CAF-8F92-9F88A61660CD}"
# The Windows a manifest names (supportedOS).
WINDOWS_7 = "{35138b9a-5d96-4fbd-8e2d-a2440225f93a}"
WINDOWS_8 = "{4a2f28e3-53b9-4441-ba9c-d69d4a4a6e38}"
WINDOWS_8_1 = "{1f676c76-80e1-4239-95bb-83d0f6d0da78}"
WINDOWS_10_AND_11 = "{8e0f7a12-bfb3-4fe8-b9a5-48fd50a15a9a}"


def tree_version(form=None):
    command = ["cmake", f"-DSOURCE_DIR={SOURCE}"]
    if form:
        command.append(f"-DFORM={form}")
    command += ["-P", os.path.join(SOURCE, "packaging", "version.cmake")]
    return subprocess.run(command, check=True, capture_output=True, text=True).stdout.strip()


def four_numbers(version):
    """The numbers Windows compares: 1.0.0+git38.<commit> is 1.0.0.38, a release 1.0.0.0."""
    match = re.fullmatch(r"(\d+\.\d+\.\d+)(?:\+git(\d+)\.[0-9a-f]+)?", version)
    return f"{match.group(1)}.{match.group(2) or 0}"


def resource(exe, kind):
    """The first resource of that type in a Windows program, as bytes."""
    data = subprocess.run(["wrestool", "-x", "--raw", "-t", str(kind), exe], check=True,
                          capture_output=True).stdout
    if not data:
        raise AssertionError(f"{os.path.basename(exe)} has no resource of type {kind}")
    return data


def version_info(data):
    """A version resource (VS_VERSIONINFO) read: the fixed file and product versions as
    dotted text, and every string of its string tables."""
    strings = {}
    fixed = {}

    def node(at):
        length, value_length, kind = (int.from_bytes(data[at + i:at + i + 2], "little")
                                      for i in (0, 2, 4))
        end_of_key = at + 6
        while data[end_of_key:end_of_key + 2] != b"\0\0":
            end_of_key += 2
            if end_of_key >= len(data):
                raise AssertionError("a version resource cut short")
        key = data[at + 6:end_of_key].decode("utf-16-le")
        value_at = (end_of_key + 2 + 3) & ~3
        value_size = value_length * 2 if kind == 1 else value_length
        value = data[value_at:value_at + value_size]
        if key == "VS_VERSION_INFO":
            assert int.from_bytes(value[0:4], "little") == 0xFEEF04BD, "no VS_FIXEDFILEINFO"
            numbers = [int.from_bytes(value[i:i + 4], "little") for i in range(8, 24, 4)]
            for name, (high, low) in (("file", numbers[0:2]), ("product", numbers[2:4])):
                fixed[name] = f"{high >> 16}.{high & 0xFFFF}.{low >> 16}.{low & 0xFFFF}"
        elif kind == 1 and value_length:
            strings[key] = value.decode("utf-16-le").rstrip("\0")
        child = (value_at + value_size + 3) & ~3
        while child < at + length:
            child = (child + node(child) + 3) & ~3
        return length

    node(0)
    return fixed, strings


def long_name(name):
    """The long name of a Windows Installer "short|long" file or folder name."""
    return name.split("|")[-1]


def cache_entry(name):
    """A value of the build's CMake cache."""
    with open(os.path.join(BUILD, "CMakeCache.txt"), encoding="utf-8") as cache:
        for line in cache:
            if line.startswith(name + ":"):
                return line.rstrip("\n").split("=", 1)[1]
    raise AssertionError(f"no {name} in {BUILD}/CMakeCache.txt")


def msi_table(msi, table):
    """The rows of one table of an MSI as dictionaries by column."""
    text = subprocess.run(["msiinfo", "export", msi, table], check=True, capture_output=True,
                          text=True).stdout
    lines = text.splitlines()
    columns = lines[0].split("\t")
    return [dict(zip(columns, line.split("\t"))) for line in lines[3:] if line]


def msi_property(msi, name):
    return {row["Property"]: row["Value"] for row in msi_table(msi, "Property")}[name]


def launch_conditions(msi):
    """{condition: its message} of an MSI's launch conditions."""
    return {row["Condition"]: row["Description"] for row in msi_table(msi, "LaunchCondition")}


def searches(msi):
    """{property: [(root, key, name, type) of each registry search that sets it]}."""
    locators = {row["Signature_"]: row for row in msi_table(msi, "RegLocator")}
    found = {}
    for row in msi_table(msi, "AppSearch"):
        locator = locators[row["Signature_"]]
        found.setdefault(row["Property"], []).append(
            tuple(locator[column] for column in ("Root", "Key", "Name", "Type")))
    return {name: sorted(rows) for name, rows in found.items()}


def both_views(key, name):
    """The searches of one value of HKLM (root 2), as it is (raw, 2), in the 32-bit registry
    and in the 64-bit one (msidbLocatorType64bit, 16)."""
    return sorted([("2", key, name, "2"), ("2", key, name, "18")])


# What each package is made for: its summary's platform, its folder, whether its components
# are 64-bit, its launch condition on the Windows it installs on and the words of its refusal,
# and the other package, which the refusal names.
MSI_KINDS = {
    "x64": {"template": "x64", "program_files": "ProgramFiles64Folder", "win64": True,
            "condition": "Installed OR (VersionNT64 AND WINDOWS_BUILD_NUMBER >= 17763)",
            "says": "работает на 64-разрядной Windows 10 версии 1809 и новее и на Windows 11",
            "other": "x86"},
    "x86": {"template": "Intel", "program_files": "ProgramFilesFolder", "win64": False,
            "condition": "Installed OR (VersionNT > 601 OR (VersionNT = 601 AND "
                         "ServicePackLevel >= 1))",
            "says": "работает на Windows 7 SP1 и более новых Windows",
            "other": "x64"},
}


class Packages(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.version = tree_version()
        cls.msi_version = tree_version("msi")
        cls.setup = os.path.join(BUILD, f"mechanics-test-{cls.version}-setup.exe")
        cls.msis = {arch: os.path.join(BUILD, f"mechanics-test-{cls.version}-{arch}.msi")
                    for arch in ("x64", "x86")}
        cls.zip = os.path.join(BUILD, f"mechanics-test-{cls.version}-windows.zip")
        # Each program as the packages carry it (the build's, signed or not), and as built: the
        # x64 one here, the 32-bit one by its own build, which this one's cache names.
        packaged = os.path.join(BUILD, "packaging", "windows")
        cls.programs = {"x64": os.path.join(packaged, "program", "mechanics-test.exe"),
                        "x86": os.path.join(packaged, "program-x86", "mechanics-test.exe")}
        cls.program = cls.programs["x64"]
        cls.built = {"x64": os.path.join(BUILD, "mechanics-test.exe"),
                     "x86": cache_entry("MECHANICS_X86_PROGRAM")}
        cls.program_bytes = {}
        for arch, path in cls.programs.items():
            with open(path, "rb") as program:
                cls.program_bytes[arch] = program.read()

    def test_packages_are_named_with_the_version(self):
        for path in (self.setup, *self.msis.values(), self.zip):
            with self.subTest(package=os.path.basename(path)):
                self.assertTrue(os.path.isfile(path), f"{path} not built")

    def test_program_and_installer_carry_the_version(self):
        for exe in (*self.programs.values(), self.setup):
            with self.subTest(exe=exe):
                fixed, strings = version_info(resource(exe, 16))
                self.assertEqual(fixed["file"], four_numbers(self.version))
                self.assertEqual(fixed["product"], four_numbers(self.version))
                self.assertEqual(strings["ProductVersion"], self.version)
                self.assertEqual(strings["ProductName"], PRODUCT)
        # The installer's resource is its uninstaller's too.
        self.assertEqual(version_info(resource(self.setup, 16))[1]["FileDescription"],
                         f"{PRODUCT}: установка и удаление")

    def test_installer_starts_on_every_windows(self):
        """A 32-bit program, which 32- and 64-bit Windows both start, so that each is told
        which program it gets or why none; its manifest names every Windows from 7 on, as a
        program that names none is told by Windows 8.1 and later that they are 8 (build 9200),
        and asks for an administrator."""
        header = subprocess.run(["x86_64-w64-mingw32-objdump", "-f", self.setup], check=True,
                                capture_output=True, text=True).stdout
        self.assertIn("file format pei-i386", header)
        manifest = ElementTree.fromstring(resource(self.setup, 24))
        ns = {"v3": "urn:schemas-microsoft-com:asm.v3",
              "c": "urn:schemas-microsoft-com:compatibility.v1"}
        supported = {os.get("Id").lower() for os in
                     manifest.findall("c:compatibility/c:application/c:supportedOS", ns)}
        self.assertLessEqual({WINDOWS_7, WINDOWS_8, WINDOWS_8_1, WINDOWS_10_AND_11}, supported)
        level = manifest.find(
            "v3:trustInfo/v3:security/v3:requestedPrivileges/v3:requestedExecutionLevel", ns)
        self.assertEqual(level.get("level"), "requireAdministrator")

    def test_zip_holds_each_program_in_a_folder_named_for_its_windows(self):
        """Two folders, with ASCII names (Windows 7's Explorer reads zip names in its own code
        page), each a program and its licences, and a note on which to take."""
        folders = {"x64": "windows-10-11-64-bit", "x86": "windows-7-to-11-32-and-64-bit"}
        with zipfile.ZipFile(self.zip) as archive:
            names = archive.namelist()
            for name in names:
                self.assertTrue(name.isascii(), name)
            self.assertEqual({name.split("/")[0] for name in names},
                             {"README.txt", *folders.values()})
            readme = archive.read("README.txt").decode("utf-8-sig")
            for arch, folder in folders.items():
                with self.subTest(arch=arch):
                    self.assertEqual(archive.read(f"{folder}/mechanics-test.exe"),
                                     self.program_bytes[arch])
                    licence = archive.read(f"{folder}/licences/mechanics-test GPL-3.txt")
                    self.assertEqual(licence.decode("utf-8-sig").splitlines()[0],
                                     f"{PRODUCT} {self.version}")
                    qt = archive.read(f"{folder}/licences/Qt LGPL-3.txt").decode("utf-8-sig")
                    self.assertTrue(qt.startswith(f"Qt {'6' if arch == 'x64' else '5.15'}."), qt)
                    self.assertIn(folder, readme)
        self.assertIn("Для 64-разрядной Windows 10 и Windows 11.", readme)
        self.assertIn("Для Windows 7 SP1, 8.1, 10 и 11, 32- и 64-разрядных.", readme)

    def each_msi(self):
        """(arch, package, what it is made for) of both packages, each as a subtest."""
        for arch, msi in self.msis.items():
            with self.subTest(msi=os.path.basename(msi)):
                yield arch, msi, MSI_KINDS[arch]

    def test_msi_properties(self):
        for arch, msi, kind in self.each_msi():
            properties = {row["Property"]: row["Value"] for row in msi_table(msi, "Property")}
            self.assertEqual(properties["ProductVersion"], self.msi_version)
            self.assertEqual(properties["UpgradeCode"], UPGRADE_CODE)
            self.assertEqual(properties["ProductName"], PRODUCT)
            self.assertEqual(properties["Manufacturer"], VENDOR)
            self.assertEqual(properties["ALLUSERS"], "1")
            self.assertEqual(properties["ARPCONTACT"], VENDOR)
            # A running test is never closed to upgrade it.
            self.assertEqual(properties["MSIRESTARTMANAGERCONTROL"], "Disable")
            # One product per version of each program: a rebuild of the same version is the
            # same product, the other program's another.
            self.assertRegex(properties["ProductCode"], r"^\{[0-9A-F-]{36}\}$")
            self.assertNotEqual(properties["ProductCode"], UPGRADE_CODE)
            summary = subprocess.run(["msiinfo", "suminfo", msi], check=True,
                                     capture_output=True, text=True).stdout
            self.assertIn(f"Template: {kind['template']};1049", summary)
        codes = {msi_property(msi, "ProductCode") for msi in self.msis.values()}
        self.assertEqual(len(codes), 2, "both packages have one product code")

    def test_msi_replaces_either_program_not_above_it_and_refuses_a_newer_one(self):
        """The major upgrade: each package finds every installed version of either program up
        to its own under the one upgrade code and removes it (the other program's package of
        the same version too, which has another product code), and stops where a newer one is
        installed, naming its version, found in whichever registry view its entry is."""
        for arch, msi, kind in self.each_msi():
            rows = msi_table(msi, "Upgrade")
            older = [row for row in rows if row["VersionMax"] == self.msi_version]
            newer = [row for row in rows if row["VersionMin"] == self.msi_version]
            self.assertEqual(len(older), 1, rows)
            self.assertEqual(len(newer), 1, rows)
            for row in rows:
                self.assertEqual(row["UpgradeCode"], UPGRADE_CODE)
            # 513: migrate the features (1), the maximum, this version, inclusive (512), no
            # minimum. 2: only detect, the minimum, this version, exclusive.
            self.assertEqual(older[0]["Attributes"], "513")
            self.assertEqual(older[0]["VersionMin"], "")
            self.assertEqual(older[0]["ActionProperty"], "WIX_UPGRADE_DETECTED")
            self.assertEqual(newer[0]["Attributes"], "2")
            sequence = {row["Action"]: int(row["Sequence"])
                        for row in msi_table(msi, "InstallExecuteSequence")}
            self.assertLessEqual({"FindRelatedProducts", "RemoveExistingProducts"}, set(sequence))
            # The refusal names both versions: the newer one read from its entry in the list of
            # programs, under the product code FindRelatedProducts found, before AppSearch
            # reads it.
            conditions = launch_conditions(msi)
            self.assertRegex(conditions["NOT WIX_DOWNGRADE_DETECTED"],
                             r"более новая версия .*: \[INSTALLED_NEWER_VERSION\]\. Этот пакет "
                             r"ставит версию \[ProductVersion\]\.")
            self.assertEqual(searches(msi)["INSTALLED_NEWER_VERSION"],
                             both_views(r"Software\Microsoft\Windows\CurrentVersion\Uninstall"
                                        r"\[WIX_DOWNGRADE_DETECTED]", "DisplayVersion"))
            self.assertLess(sequence["FindRelatedProducts"], sequence["AppSearch"])
            self.assertLess(sequence["AppSearch"], sequence["LaunchConditions"])

    def test_msi_refuses_beside_the_installers_program_but_may_remove_itself(self):
        """Found by the installer's entry, in the 64-bit registry where setup.exe writes it on
        64-bit Windows (and in the 32-bit one), the program installed by setup.exe stops either
        package with a Russian reason; the package's own removal (Installed) goes on whatever is
        found."""
        for arch, msi, kind in self.each_msi():
            self.assertEqual(searches(msi)["SETUP_EXE_INSTALLED"],
                             both_views(r"Software\Microsoft\Windows\CurrentVersion\Uninstall"
                                        r"\mechanics-test", "UninstallString"))
            self.assertIn("установлена программой установки (setup.exe)",
                          launch_conditions(msi)["Installed OR NOT SETUP_EXE_INSTALLED"])

    def test_msi_refuses_where_its_program_cannot_run_naming_the_other(self):
        """The x64 package installs on 64-bit Windows 10 1809 and later, found by Windows' own
        build number (Windows Installer's may be Windows 8.1's on Windows 10), the x86 one on
        Windows 7 SP1 and later; either refuses elsewhere with a Russian reason that names the
        other package's file, and may always be removed."""
        for arch, msi, kind in self.each_msi():
            conditions = launch_conditions(msi)
            self.assertIn(kind["condition"], conditions)
            message = conditions[kind["condition"]]
            self.assertIn(kind["says"], message)
            other = os.path.basename(self.msis[kind["other"]])
            self.assertIn(f"пакета {other} " if arch == "x64" else f"Пакет {other} ", message)
            # A launch condition's text is at most 255 characters (its column's width).
            self.assertLessEqual(len(message), 255, message)
            self.assertEqual(searches(msi)["WINDOWS_BUILD_NUMBER"],
                             [("2", r"SOFTWARE\Microsoft\Windows NT\CurrentVersion",
                               "CurrentBuildNumber", "18")])

    def test_msi_installs_into_program_files_with_its_start_menu_entry(self):
        for arch, msi, kind in self.each_msi():
            directories = {row["Directory"]: row for row in msi_table(msi, "Directory")}
            self.assertEqual(directories["INSTALLDIR"]["Directory_Parent"], kind["program_files"])
            self.assertEqual(long_name(directories["INSTALLDIR"]["DefaultDir"]), "mechanics-test")
            self.assertEqual(directories["LICENCES"]["Directory_Parent"], "INSTALLDIR")
            self.assertEqual(long_name(directories["LICENCES"]["DefaultDir"]), "licences")
            shortcuts = msi_table(msi, "Shortcut")
            self.assertEqual([(row["Directory_"], long_name(row["Name"])) for row in shortcuts],
                             [("ProgramMenuFolder", PRODUCT)])
            # A plain shortcut to the installed program, which starts in its folder.
            self.assertEqual(shortcuts[0]["Target"], "[#Program]")
            self.assertEqual(shortcuts[0]["WkDir"], "INSTALLDIR")
            # The x64 package's every component 64-bit (msidbComponentAttributes64bit), into
            # the 64-bit Program Files; the x86 one's none.
            for row in msi_table(msi, "Component"):
                self.assertEqual(bool(int(row["Attributes"]) & 256), kind["win64"], row)

    def test_msi_names_have_valid_short_forms(self):
        """Windows Installer reads a name without "|" as a short 8.3 name; each long one has a
        short one beside it, unique in its folder."""
        eight_three = re.compile(r"^[A-Z0-9_~-]{1,8}(\.[A-Z0-9_~-]{1,3})?$", re.IGNORECASE)
        for arch, msi, kind in self.each_msi():
            names = [(row["Directory_Parent"], row["DefaultDir"])
                     for row in msi_table(msi, "Directory")]
            components = {row["Component"]: row["Directory_"]
                          for row in msi_table(msi, "Component")}
            names += [(components[row["Component_"]], row["FileName"])
                      for row in msi_table(msi, "File")]
            names += [(row["Directory_"], row["Name"]) for row in msi_table(msi, "Shortcut")]
            seen = set()
            for folder, name in names:
                if name in (".", "SourceDir"):
                    continue
                with self.subTest(name=name):
                    short = name.split("|")[0]
                    self.assertRegex(short, eight_three)
                    self.assertNotIn((folder, short), seen)
                    seen.add((folder, short))

    def test_each_msi_holds_its_program_and_the_zips_licences(self):
        folders = {"x64": "windows-10-11-64-bit", "x86": "windows-7-to-11-32-and-64-bit"}
        for arch, msi in self.msis.items():
            with self.subTest(arch=arch), zipfile.ZipFile(self.zip) as archive:
                prefix = f"{folders[arch]}/licences/"
                licences = sorted(name[len(prefix):] for name in archive.namelist()
                                  if name.startswith(prefix) and not name.endswith("/"))
                licence_bytes = {name: archive.read(prefix + name) for name in licences}
                self.check_msi_files(msi, self.program_bytes[arch], licences, licence_bytes)

    def check_msi_files(self, msi, program_bytes, licences, licence_bytes):
        with tempfile.TemporaryDirectory() as folder:
            subprocess.run(["msiextract", "-C", folder, msi], check=True, capture_output=True)
            installed = glob.glob(os.path.join(folder, "**", "mechanics-test"), recursive=True)
            self.assertEqual(len(installed), 1, "no folder mechanics-test in the MSI")
            root = installed[0]
            with open(os.path.join(root, "mechanics-test.exe"), "rb") as program:
                self.assertEqual(program.read(), program_bytes)
            self.assertEqual(sorted(os.listdir(os.path.join(root, "licences"))), licences)
            for name in licences:
                with open(os.path.join(root, "licences", name), "rb") as licence:
                    self.assertEqual(licence.read(), licence_bytes[name], name)
            self.assertEqual(sorted(os.listdir(root)), ["licences", "mechanics-test.exe"])

    def test_each_file_signed_by_the_signer_or_by_no_one(self):
        """With a certificate, each file's signature is the signer's, SHA-256, verified up to
        the certification authority (and its timestamp), and the file is what was signed;
        without one, nothing is signed."""
        for path in (*self.programs.values(), self.setup, *self.msis.values()):
            with self.subTest(file=path):
                found = signature(path, AUTHORITY or os.devnull)
                if not SIGNER:
                    self.assertFalse(found.signed, found.report)
                    continue
                self.assertTrue(found.signed, found.report)
                self.assertTrue(found.verified, found.report)
                self.assertEqual(found.signer, f"/CN={SIGNER}")
                self.assertEqual(found.algorithm, "SHA256")
                self.assertTrue(found.file_unchanged(), found.digests)
                self.assertEqual(found.timestamped, TIMESTAMPED, found.report)

    def test_packaged_programs_are_the_built_ones_but_for_their_signatures(self):
        for arch, packaged in self.programs.items():
            with self.subTest(arch=arch), tempfile.TemporaryDirectory() as folder:
                unsigned = packaged
                if SIGNER:
                    unsigned = os.path.join(folder, "unsigned.exe")
                    without_signature(packaged, unsigned)
                with open(unsigned, "rb") as program, open(self.built[arch], "rb") as built:
                    self.assertEqual(program.read(), built.read())


class Program(unittest.TestCase):
    """The program alone, of either kind: the x64 one for Windows 10 and 11, the 32-bit one for
    Windows 7 SP1 and later. Its manifest names the Windows it was made for and its processor,
    and its imports are those of the Windows it is made for (tools/windows/check-imports, whose
    table says which Windows brought each DLL and function)."""

    @classmethod
    def setUpClass(cls):
        cls.version = tree_version()
        cls.program = os.path.join(BUILD, "mechanics-test.exe")
        header = subprocess.run(["x86_64-w64-mingw32-objdump", "-f", cls.program], check=True,
                                capture_output=True, text=True).stdout
        cls.x86 = "file format pei-i386" in header

    def check_imports(self, windows):
        return subprocess.run([os.path.join(SOURCE, "tools", "windows", "check-imports"),
                               "--windows", windows, self.program], capture_output=True,
                              text=True)

    def test_imports_what_its_windows_has(self):
        if self.x86:
            checked = self.check_imports("7")
            self.assertEqual(checked.returncode, 0, checked.stderr)
            self.assertNotIn("came after Windows 7", checked.stdout)
            return
        checked = self.check_imports("10.1809")
        self.assertEqual(checked.returncode, 0, checked.stderr)
        # Qt 6's program cannot start on Windows 7, and the check says why.
        refused = self.check_imports("7")
        self.assertEqual(refused.returncode, 1, refused.stdout)
        for reason in ("api-ms-win-core-synch-l1-2-0.dll, which came with Windows 8",
                       "shcore.dll, which came with Windows 8.1",
                       "GetDpiForWindow, which came with Windows 10 1607"):
            self.assertIn(reason, refused.stderr)

    def test_program_manifest(self):
        manifest = ElementTree.fromstring(resource(self.program, 24))
        ns = {"v1": "urn:schemas-microsoft-com:asm.v1",
              "v3": "urn:schemas-microsoft-com:asm.v3",
              "c": "urn:schemas-microsoft-com:compatibility.v1",
              "ws2005": "http://schemas.microsoft.com/SMI/2005/WindowsSettings",
              "ws2016": "http://schemas.microsoft.com/SMI/2016/WindowsSettings",
              "ws2019": "http://schemas.microsoft.com/SMI/2019/WindowsSettings"}
        self.assertEqual(manifest.tag, "{urn:schemas-microsoft-com:asm.v1}assembly")
        identity = manifest.find("v1:assemblyIdentity", ns)
        self.assertEqual(identity.get("version"), four_numbers(self.version))
        self.assertEqual(identity.get("processorArchitecture"), "x86" if self.x86 else "amd64")
        supported = [os.get("Id").lower() for os in
                     manifest.findall("c:compatibility/c:application/c:supportedOS", ns)]
        self.assertEqual(supported, [WINDOWS_7, WINDOWS_8, WINDOWS_8_1, WINDOWS_10_AND_11]
                         if self.x86 else [WINDOWS_10_AND_11])
        settings = manifest.find("v3:application/v3:windowsSettings", ns)
        awareness = [part.strip() for part in
                     settings.find("ws2016:dpiAwareness", ns).text.split(",")]
        self.assertEqual(awareness[0], "PerMonitorV2")
        self.assertEqual(settings.find("ws2005:dpiAware", ns).text.strip(), "true/pm")
        self.assertEqual(settings.find("ws2019:activeCodePage", ns).text.strip(), "UTF-8")
        level = manifest.find(
            "v3:trustInfo/v3:security/v3:requestedPrivileges/v3:requestedExecutionLevel", ns)
        self.assertEqual(level.get("level"), "asInvoker")
        self.assertEqual(level.get("uiAccess"), "false")


def main():
    global BUILD, SOURCE, SIGNER, AUTHORITY, TIMESTAMPED
    parser = argparse.ArgumentParser()
    parser.add_argument("--build", required=True)
    parser.add_argument("--source", required=True)
    parser.add_argument("--signer", help="the name (CN) the packages are signed by")
    parser.add_argument("--authority", help="the certificate of the signer's authority (PEM)")
    parser.add_argument("--timestamped", action="store_true",
                        help="the signatures carry a timestamp")
    args, rest = parser.parse_known_args()
    BUILD, SOURCE = os.path.abspath(args.build), os.path.abspath(args.source)
    SIGNER, AUTHORITY, TIMESTAMPED = args.signer, args.authority, args.timestamped
    if SIGNER and not AUTHORITY:
        parser.error("--signer needs --authority")
    unittest.main(argv=[sys.argv[0], "-v", *rest])


if __name__ == "__main__":
    main()
