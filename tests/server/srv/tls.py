"""A self-signed certificate made at run time with the openssl command."""

import base64
import hashlib
import os
import shutil
import ssl
import subprocess
import tempfile


def make_context(cert_dir=None, kind="ec"):
    """(SSLContext, facts) or (None, reason) when openssl is missing or fails.

    kind: "ec" (P-256, version 3), "rsa" (2048 bits, version 3) or "v1" (P-256, a version-1
    certificate: no extensions, so no subjectAltName either)."""
    openssl = shutil.which("openssl")
    if openssl is None:
        return None, "openssl not found"
    cert_dir = cert_dir or tempfile.mkdtemp(prefix="ombla-test-tls-")
    os.makedirs(cert_dir, exist_ok=True)
    cert, key = os.path.join(cert_dir, "cert.pem"), os.path.join(cert_dir, "key.pem")
    if not (os.path.isfile(cert) and os.path.isfile(key)):
        newkey = ["-newkey", "rsa:2048"] if kind == "rsa" else [
            "-newkey", "ec", "-pkeyopt", "ec_paramgen_curve:prime256v1"]
        if kind == "v1":
            csr = os.path.join(cert_dir, "cert.csr")
            cmds = [[openssl, "req", "-new"] + newkey + ["-nodes", "-keyout", key, "-out", csr,
                                                         "-subj", "/CN=localhost"],
                    [openssl, "x509", "-req", "-in", csr, "-signkey", key, "-days", "30", "-out", cert]]
        else:
            cmds = [[openssl, "req", "-x509"] + newkey + [
                "-nodes", "-keyout", key, "-out", cert, "-days", "30", "-subj", "/CN=localhost",
                "-addext", "subjectAltName=DNS:localhost,IP:127.0.0.1"]]
        for cmd in cmds:
            r = subprocess.run(cmd, stdout=subprocess.DEVNULL, stderr=subprocess.PIPE)
            if r.returncode != 0:
                return None, "openssl failed: " + r.stderr.decode("utf-8", "replace").strip()
    ctx = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
    ctx.load_cert_chain(cert, key)
    # The pin of the travel box is the SHA-256 of the SubjectPublicKeyInfo (DER).
    pub = subprocess.run([openssl, "x509", "-in", cert, "-pubkey", "-noout"], capture_output=True).stdout
    der = subprocess.run([openssl, "pkey", "-pubin", "-outform", "der"], input=pub, capture_output=True).stdout
    with open(cert, "rb") as f:
        pem = f.read()
    facts = {"cert": cert, "key": key,
             "spki_sha256": base64.b64encode(hashlib.sha256(der).digest()).decode("ascii") if der else "",
             "cert_sha256": hashlib.sha256(ssl.PEM_cert_to_DER_cert(pem.decode("ascii"))).hexdigest()}
    return ctx, facts
