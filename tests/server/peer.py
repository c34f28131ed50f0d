"""Starting the test server as a subprocess and talking to it, for the Python tests here."""

import base64
import http.client
import json
import os
import signal
import subprocess
import sys
import unittest

HERE = os.path.dirname(os.path.abspath(__file__))
SERVER = os.path.join(HERE, "server.py")


class Peer:
    """One server process on port 0; facts holds PORT, TLS_PORT, TLS_CERT... as printed."""

    def __init__(self, *args, timeout=60):
        self.proc = subprocess.Popen([sys.executable, SERVER, "--port", "0"] + list(args),
                                     stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True)
        self.facts = {}
        self.first_line = None
        while True:
            line = self.proc.stdout.readline()
            if not line:
                err = self.proc.stderr.read()
                raise RuntimeError("server ended before READY: " + err)
            line = line.strip()
            if self.first_line is None:
                self.first_line = line
            if line == "READY":
                break
            k, _, v = line.partition("=")
            self.facts[k] = v
        self.port = int(self.facts["PORT"])

    def stop(self, sig=signal.SIGTERM, timeout=10):
        if self.proc.poll() is None:
            self.proc.send_signal(sig)
        try:
            rc = self.proc.wait(timeout)
        finally:
            if self.proc.poll() is None:
                self.proc.kill()
                self.proc.wait()
            self.proc.stdout.close()
            self.proc.stderr.close()
        return rc

    def conn(self, timeout=5):
        return http.client.HTTPConnection("127.0.0.1", self.port, timeout=timeout)

    def call(self, method, path, body=None, token=None, headers=None, timeout=5):
        """(status, headers as a lower-cased dict, body bytes)."""
        h = dict(headers or {})
        if token:
            h["authorization"] = "Bearer " + token
        if isinstance(body, (dict, list)):
            body = json.dumps(body).encode()
            h.setdefault("content-type", "application/json")
        c = self.conn(timeout)
        try:
            c.request(method, path, body=body, headers=h)
            r = c.getresponse()
            data = r.read()
            return r.status, {k.lower(): v for k, v in r.getheaders()}, data
        finally:
            c.close()

    def json(self, method, path, body=None, token=None, headers=None):
        status, _, data = self.call(method, path, body, token, headers)
        return status, json.loads(data) if data else None

    def ctl(self, method, path, body=None):
        status, data = self.json(method, "/__test/" + path, body)
        if status != 200:
            raise AssertionError("control %s %s answered %d: %s" % (method, path, status, data))
        return data

    def requests(self, path=None):
        q = "?path=" + path if path else ""
        return self.ctl("GET", "requests" + q)["items"]


def body_of(entry):
    return base64.b64decode(entry["body_b64"])


class PeerCase(unittest.TestCase):
    """One server for the whole class, reset to its start before each test."""

    @classmethod
    def setUpClass(cls):
        cls.s = Peer()

    @classmethod
    def tearDownClass(cls):
        cls.s.stop()

    def setUp(self):
        self.s.ctl("POST", "reset")
