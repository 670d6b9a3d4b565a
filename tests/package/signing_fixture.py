#!/usr/bin/python3
# SPDX-License-Identifier: GPL-3.0-or-later
"""What the signed Windows packages' tests sign with, made afresh for each run with openssl, as
a school's own certification authority would issue it: a certification authority, a code-signing
certificate from it (a PKCS#12 file, its password in a file of its own) and a timestamp
authority's certificate from it; and that timestamp authority itself, an RFC 3161 server on the
loopback address of this machine that answers with openssl ts.

    signing_fixture.py make FOLDER     writes ca.pem, signer.p12, password, tsa.pem, tsa.key,
                                       and signer: the signer's name
    signing_fixture.py serve FOLDER    answers timestamp requests until ended, and writes its
                                       address to FOLDER/tsa-url once it listens

Made and served by tools/windows/test-signed."""

import http.server
import os
import subprocess
import sys
import tempfile

SIGNER = "Школа № 1 (проверка подписи)"
AUTHORITY = "Школа № 1: центр сертификации (проверка подписи)"
TIMESTAMPS = "Школа № 1: метки времени (проверка подписи)"

EXTENSIONS = """
[authority]
basicConstraints = critical, CA:TRUE
keyUsage = critical, keyCertSign, cRLSign
subjectKeyIdentifier = hash
[signer]
basicConstraints = critical, CA:FALSE
keyUsage = critical, digitalSignature
extendedKeyUsage = codeSigning
subjectKeyIdentifier = hash
authorityKeyIdentifier = keyid
[timestamps]
basicConstraints = critical, CA:FALSE
keyUsage = critical, digitalSignature
extendedKeyUsage = critical, timeStamping
subjectKeyIdentifier = hash
authorityKeyIdentifier = keyid
"""

TSA_CONFIG = """
[tsa]
default_tsa = answer
[answer]
serial = {folder}/tsa-serial
crypto_device = builtin
signer_cert = {folder}/tsa.pem
signer_key = {folder}/tsa.key
certs = {folder}/ca.pem
signer_digest = sha256
default_policy = 1.3.6.1.4.1.0.1
digests = sha1, sha256, sha384, sha512
accuracy = secs:1
ordering = yes
tsa_name = no
ess_cert_id_chain = no
ess_cert_id_alg = sha256
"""


def openssl(*arguments):
    subprocess.run(["openssl", *arguments], check=True, capture_output=True)


def make(folder):
    os.makedirs(folder, exist_ok=True)
    path = lambda name: os.path.join(folder, name)  # noqa: E731
    with open(path("extensions.cnf"), "w") as out:
        out.write(EXTENSIONS)
    openssl("req", "-x509", "-utf8", "-newkey", "rsa:2048", "-nodes", "-days", "2",
            "-subj", f"/CN={AUTHORITY}", "-keyout", path("ca.key"), "-out", path("ca.pem"),
            "-extensions", "authority", "-config", path("extensions.cnf"))
    for name, subject, extensions in (("signer", SIGNER, "signer"),
                                      ("tsa", TIMESTAMPS, "timestamps")):
        openssl("req", "-new", "-utf8", "-newkey", "rsa:2048", "-nodes", "-subj",
                f"/CN={subject}", "-keyout", path(f"{name}.key"), "-out", path(f"{name}.csr"))
        openssl("x509", "-req", "-in", path(f"{name}.csr"), "-CA", path("ca.pem"), "-CAkey",
                path("ca.key"), "-CAcreateserial", "-days", "2", "-out", path(f"{name}.pem"),
                "-extfile", path("extensions.cnf"), "-extensions", extensions)
    # A password with a space and a letter beyond ASCII, as a school's may have.
    with open(path("password"), "w", encoding="utf-8") as out:
        out.write("пароль школы 1")
    openssl("pkcs12", "-export", "-in", path("signer.pem"), "-inkey", path("signer.key"),
            "-certfile", path("ca.pem"), "-out", path("signer.p12"),
            "-passout", f"file:{path('password')}")
    with open(path("signer"), "w", encoding="utf-8") as out:
        out.write(SIGNER)
    with open(path("tsa-serial"), "w") as out:
        out.write("01\n")
    with open(path("tsa.cnf"), "w") as out:
        out.write(TSA_CONFIG.format(folder=os.path.abspath(folder)))


def serve(folder):
    folder = os.path.abspath(folder)

    class Answer(http.server.BaseHTTPRequestHandler):
        def do_POST(self):
            query = self.rfile.read(int(self.headers["Content-Length"]))
            with tempfile.TemporaryDirectory() as work:
                with open(os.path.join(work, "query"), "wb") as out:
                    out.write(query)
                answered = subprocess.run(
                    ["openssl", "ts", "-reply", "-config", os.path.join(folder, "tsa.cnf"),
                     "-queryfile", os.path.join(work, "query"),
                     "-out", os.path.join(work, "reply")], capture_output=True)
                if answered.returncode != 0:
                    sys.stderr.buffer.write(answered.stderr)
                    self.send_error(500)
                    return
                with open(os.path.join(work, "reply"), "rb") as reply:
                    body = reply.read()
            self.send_response(200)
            self.send_header("Content-Type", "application/timestamp-reply")
            self.send_header("Content-Length", str(len(body)))
            self.end_headers()
            self.wfile.write(body)

        def log_message(self, *arguments):
            pass

    server = http.server.HTTPServer(("127.0.0.1", 0), Answer)
    address = f"http://127.0.0.1:{server.server_port}/"
    with open(os.path.join(folder, "tsa-url.new"), "w") as out:
        out.write(address)
    os.replace(os.path.join(folder, "tsa-url.new"), os.path.join(folder, "tsa-url"))
    server.serve_forever()


if __name__ == "__main__":
    {"make": make, "serve": serve}[sys.argv[1]](sys.argv[2])
