# SPDX-License-Identifier: GPL-3.0-or-later
"""A Windows file's Authenticode signature as osslsigncode verify reports it, for the checks of
the signed packages (check_windows_packages.py, wine_e2e.py). Read from the lines that Debian's
osslsigncode 2.5 and its later versions print alike."""

import re
import subprocess
from dataclasses import dataclass, field


@dataclass
class Signature:
    signed: bool
    verified: bool = False  # the signature, its certificate's chain and any timestamp
    signer: str = ""  # the signing certificate's subject, as /CN=…
    algorithm: str = ""  # the digest's, as SHA256
    # (what was signed, what the file is now) for each digest osslsigncode compares
    digests: dict = field(default_factory=dict)
    timestamped: bool = False
    report: str = ""

    def file_unchanged(self):
        """Whether the file is, for each digest, what was signed."""
        return bool(self.digests) and all(now == then for then, now in self.digests.values())


def unescaped(text):
    """A name as osslsigncode prints it, its bytes beyond ASCII as \\xD0 and so on, decoded."""
    raw = re.sub(rb"\\x([0-9A-Fa-f]{2})", lambda m: bytes([int(m.group(1), 16)]),
                 text.encode("latin-1", "backslashreplace"))
    return raw.decode("utf-8")


def signature(path, authority):
    """The signature of the file at path, its chain and timestamp checked against the
    certification authority's certificate (a PEM file)."""
    verify = subprocess.run(["osslsigncode", "verify", "-in", path, "-CAfile", authority,
                             "-TSA-CAfile", authority], capture_output=True, text=True,
                            errors="replace")
    report = verify.stdout + verify.stderr
    if re.search(r"^(No signature found|MSI file has no signature)", report, re.MULTILINE):
        return Signature(signed=False, report=report)
    found = Signature(signed=True, report=report)
    found.verified = (verify.returncode == 0
                      and re.search(r"^Signature verification: ok$", report, re.MULTILINE)
                      is not None)
    algorithm = re.search(r"^Message digest algorithm\s*: (\S+)", report, re.MULTILINE)
    found.algorithm = algorithm.group(1) if algorithm else ""
    signer = re.search(r"^Signer's certificate:\n(?:.*\n)*?\s*Subject: (.*)$", report,
                       re.MULTILINE)
    found.signer = unescaped(signer.group(1)) if signer else ""
    for what, then in re.findall(r"^Current (.*?)\s*: ([0-9A-F]+)", report, re.MULTILINE):
        now = re.search(rf"^Calculated {re.escape(what)}\s*: ([0-9A-F]+)", report, re.MULTILINE)
        found.digests[what] = (then, now.group(1) if now else None)
    found.timestamped = re.search(r"^Timestamp Server Signature verification: ok$", report,
                                  re.MULTILINE) is not None
    return found


def without_signature(path, out):
    """Writes the file at path to out with its signature taken off."""
    subprocess.run(["osslsigncode", "remove-signature", "-in", path, "-out", out], check=True,
                   capture_output=True)
