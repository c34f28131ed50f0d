"""A self-signed certificate made at run time with the openssl command."""

import base64
import hashlib
import os
import shutil
import ssl
import subprocess
import tempfile


def make_context(cert_dir=None):
    """(SSLContext, facts) or (None, reason) when openssl is missing or fails."""
    openssl = shutil.which("openssl")
    if openssl is None:
        return None, "openssl not found"
    cert_dir = cert_dir or tempfile.mkdtemp(prefix="ombla-test-tls-")
    os.makedirs(cert_dir, exist_ok=True)
    cert, key = os.path.join(cert_dir, "cert.pem"), os.path.join(cert_dir, "key.pem")
    if not (os.path.isfile(cert) and os.path.isfile(key)):
        cmd = [openssl, "req", "-x509", "-newkey", "ec", "-pkeyopt", "ec_paramgen_curve:prime256v1",
               "-nodes", "-keyout", key, "-out", cert, "-days", "30", "-subj", "/CN=localhost",
               "-addext", "subjectAltName=DNS:localhost,IP:127.0.0.1"]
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
