"""Request handling: reading, recording, the next-answer rules, and writing answers."""

import base64
import http.server
import select
import socket
import time
from urllib.parse import parse_qs

from .util import dumps, loads_ordered


class Response:
    """An answer: a fixed body, or chunks of known total length (files), or a takeover (SSE)."""

    def __init__(self, status=200, body=b"", content_type="application/json", headers=None,
                 chunks=None, length=None, takeover=None):
        self.status = status
        self.body = body
        self.headers = list(headers or [])
        if content_type and not any(k.lower() == "content-type" for k, _ in self.headers):
            self.headers.insert(0, ("Content-Type", content_type))
        self.chunks = chunks
        self.length = length
        self.takeover = takeover


def json_response(obj, status=200, headers=None):
    return Response(status, dumps(obj), "application/json; charset=utf-8", headers)


def error(status, code, message, **extra):
    body = {"error": code, "message": message}
    body.update(extra)
    return json_response(body, status)


class Ctx:
    """What a route function sees of one request."""

    def __init__(self, handler, method, raw_path, body):
        self.handler = handler
        self.app = handler.server.app
        self.world = self.app.world
        self.method = method
        self.raw_path = raw_path
        self.path, _, self.raw_query = raw_path.partition("?")
        self.query = parse_qs(self.raw_query, keep_blank_values=True)
        self.headers = handler.headers
        self.body = body
        self.user = None
        self.token = None
        self._json = None
        self._json_read = False

    def q(self, name, default=None):
        v = self.query.get(name)
        return v[0] if v else default

    def q_int(self, name, default):
        try:
            return int(self.q(name, default))
        except (TypeError, ValueError):
            return default

    @property
    def json(self):
        """The body as a JSON object (an empty dict when it is not one)."""
        if not self._json_read:
            self._json_read = True
            try:
                v = loads_ordered(self.body) if self.body else None
            except (ValueError, UnicodeDecodeError):
                v = None
            self._json = v
        return self._json if isinstance(self._json, dict) else {}


class Handler(http.server.BaseHTTPRequestHandler):
    protocol_version = "HTTP/1.1"
    server_version = "OmblaTestServer/1.0"
    # The head and the body go out in separate writes; with Nagle's algorithm
    # the body would wait for the client's delayed ACK (40 ms on Linux), which
    # skews every timed answer.
    disable_nagle_algorithm = True
    sys_version = ""

    def log_message(self, fmt, *args):
        if self.server.app.verbose:
            super().log_message(fmt, *args)

    def _read_body(self):
        te = (self.headers.get("Transfer-Encoding") or "").lower()
        if "chunked" in te:
            out = bytearray()
            while True:
                line = self.rfile.readline(65537)
                size = int(line.split(b";", 1)[0].strip() or b"0", 16)
                if size == 0:
                    while self.rfile.readline(65537) not in (b"\r\n", b"\n", b""):
                        pass
                    return bytes(out)
                out += self.rfile.read(size)
                self.rfile.readline(65537)
        n = int(self.headers.get("Content-Length") or 0)
        return self.rfile.read(n) if n > 0 else b""

    def _any(self):
        app = self.server.app
        try:
            body = self._read_body()
        except (ValueError, OSError):
            self.close_connection = True
            return
        raw_path = self.path
        method = self.command
        path = raw_path.partition("?")[0]
        ctx = Ctx(self, method, raw_path, body)
        if path.startswith("/__test/") or path == "/__test":
            self.send(app.control(ctx), method)
            return
        entry = app.recorder.add(self.server.listener_name, "%s:%d" % self.client_address[:2],
                                 method, raw_path, self.headers.items(), body)
        rule = app.rules.take(method, path, self.headers.get("Range"), ctx.query)
        spec = rule.spec if rule else {}
        auth = self.headers.get("Authorization") or ""
        bearer = auth[7:].strip() if auth[:7].lower() == "bearer " else None
        pace = app.streaming.paces.get(bearer) if path.startswith("/files/") else None
        if pace is not None:
            # One sign-in's link: every file answer it gets shares one pace.
            spec = dict(spec, shared_pace=pace)
        ctx.rule_spec = spec
        file_id = path[len("/files/"):] if method == "GET" and path.startswith("/files/") else None
        if method == "GET" and path.startswith("/art/"):
            file_id = "art"  # every artwork request counts in one place
        if file_id is not None:
            app.file_stats.enter(file_id, self.headers.get("Range"))
        try:
            self._answer(app, ctx, entry, rule, spec, method)
        finally:
            if file_id is not None:
                app.file_stats.leave(file_id)

    def _answer(self, app, ctx, entry, rule, spec, method):
        if spec.get("delay_ms"):
            self._sleep(spec["delay_ms"] / 1000.0)
        if spec.get("gate") is not None:
            gen = app.generation
            app.recorder.set_status(entry, 0, rule.id)
            if not app.gates.wait(str(spec["gate"]),
                                  lambda: app.stopping.is_set() or app.generation != gen):
                self.close_connection = True
                return
        if spec.get("hold"):
            app.recorder.set_status(entry, 0, rule.id)
            self.hold_silent()
            self.close_connection = True
            return
        if rule is not None and rule.replaces:
            resp = self._rule_response(spec)
        else:
            try:
                resp = app.dispatch(ctx)
            except Exception as e:  # a bug in a route shows as a 500 with its text
                import traceback
                traceback.print_exc()
                resp = error(500, "server_bug", "%s: %s" % (type(e).__name__, e))
            if spec.get("patch") and resp.chunks is None and resp.body:
                resp = self._patched(resp, spec["patch"])
        app.recorder.set_status(entry, resp.status, rule.id if rule else None)
        self.send(resp, method, spec)

    do_GET = do_POST = do_PUT = do_DELETE = do_PATCH = do_HEAD = do_OPTIONS = _any

    @staticmethod
    def _patched(resp, patch):
        """The real JSON answer with the patch's top-level keys set over its own."""
        try:
            body = loads_ordered(resp.body)
        except (ValueError, UnicodeDecodeError):
            return resp
        if not isinstance(body, dict):
            return resp
        body.update(patch)
        return Response(resp.status, dumps(body), None, resp.headers)

    @staticmethod
    def _rule_response(spec):
        status = int(spec.get("status", 200))
        ctype = spec.get("content_type")
        if "body_b64" in spec:
            body = base64.b64decode(spec["body_b64"])
            ctype = ctype or "application/octet-stream"
        elif "text" in spec:
            body = spec["text"].encode("utf-8")
            ctype = ctype or "text/html; charset=utf-8"
        elif "body" in spec:
            body = dumps(spec["body"])
            ctype = ctype or "application/json; charset=utf-8"
        else:
            body = b""
        return Response(status, body, ctype)

    # waiting ---------------------------------------------------------------------------------

    def _sleep(self, seconds):
        self.server.app.stopping.wait(seconds)

    def client_gone(self, timeout=0.0):
        """True when the peer closed its side (reads past any bytes it still sends)."""
        try:
            r, _, _ = select.select([self.connection], [], [], timeout)
            if not r:
                return False
            return self.connection.recv(4096) == b""
        except (OSError, ValueError):
            return True

    def hold_silent(self):
        """Say nothing until the client goes, the world is reset or the server stops."""
        app = self.server.app
        gen = app.generation
        while not app.stopping.is_set() and app.generation == gen:
            if self.client_gone(0.2):
                return

    # writing ---------------------------------------------------------------------------------

    def write_chunk(self, data):
        if data:
            self.wfile.write(b"%x\r\n%s\r\n" % (len(data), data))

    def end_chunks(self):
        self.wfile.write(b"0\r\n\r\n")

    def send(self, resp, method, spec=None):
        spec = spec or {}
        try:
            self._send(resp, method, spec)
        except (BrokenPipeError, ConnectionResetError, ConnectionAbortedError, socket.timeout, OSError):
            self.close_connection = True

    def _send(self, resp, method, spec):
        if resp.takeover is not None:
            resp.takeover(self)
            self.close_connection = True
            return
        headers = list(resp.headers)
        extra = spec.get("headers") or {}
        drop = {h.lower() for h in spec.get("drop_headers", [])} | {k.lower() for k in extra}
        if "content_range" in spec:
            drop.add("content-range")
        headers = [(k, v) for k, v in headers if k.lower() not in drop]
        headers += [(k, str(v)) for k, v in extra.items()]
        if "content_range" in spec and spec["content_range"] is not None:
            headers.append(("Content-Range", spec["content_range"]))
        length = resp.length if resp.chunks is not None else len(resp.body)
        length += int(spec.get("extra_bytes") or 0)
        self.send_response(resp.status)
        for k, v in headers:
            self.send_header(k, v)
        no_body = resp.status in (204, 304) or 100 <= resp.status < 200
        # A dropped Content-Length stays dropped: the body then ends with the connection.
        if not no_body and "content-length" not in drop and not any(
                k.lower() == "content-length" for k, _ in headers):
            self.send_header("Content-Length", str(length))
        self.end_headers()
        if "content-length" in drop:
            self.close_connection = True
        if method == "HEAD" or no_body:
            return
        chunks = resp.chunks if resp.chunks is not None else ([resp.body] if resp.body else [])
        if spec.get("extra_bytes"):
            # A body longer than the range it claims, under a length that says so.
            chunks = list(chunks) + [b"\0" * int(spec["extra_bytes"])]
        close_after = spec.get("close_after_bytes")
        stall_after = spec.get("stall_after_bytes")
        # With stall_ms the stall is a window: silent that long, then the rest of the body.
        # With stall_gate it lasts until a test opens that gate, however slow the machine.
        stall_ms = spec.get("stall_ms")
        stall_gate = spec.get("stall_gate")
        windowed = stall_ms is not None or stall_gate is not None
        window_at = stall_after if stall_after is not None and windowed else None
        if window_at is not None:
            stall_after = None
        rate = spec.get("rate_bps")
        shared = spec.get("shared_pace")
        cut = min(x for x in (close_after, stall_after, length) if x is not None)
        sent = 0
        t0 = time.monotonic()
        for chunk in chunks:
            if sent >= cut:
                break
            piece_size = 16384 if rate or shared else len(chunk)
            i = 0
            while i < len(chunk):
                piece = chunk[i:i + (piece_size or 1)]
                piece = piece[:cut - sent]
                if window_at is not None and sent < window_at:
                    piece = piece[:window_at - sent]
                if not piece:
                    break
                if shared is not None:
                    self._sleep(shared.delay_for(len(piece)))
                self.wfile.write(piece)
                sent += len(piece)
                i += len(piece)
                if window_at is not None and sent >= window_at:
                    self.wfile.flush()
                    window_at = None
                    if stall_gate is not None:
                        app = self.server.app
                        waited = time.monotonic()
                        gen = app.generation
                        if not app.gates.wait(str(stall_gate),
                                              lambda: app.stopping.is_set() or app.generation != gen):
                            self.close_connection = True
                            return
                        t0 += time.monotonic() - waited
                    else:
                        self._sleep(float(stall_ms) / 1000.0)
                        t0 += float(stall_ms) / 1000.0  # the pace resumes after the window
                if rate:
                    ahead = sent / float(rate) - (time.monotonic() - t0)
                    if ahead > 0:
                        self._sleep(ahead)
                if sent >= cut:
                    break
        if sent < length:
            if stall_after is not None and close_after is None:
                self.hold_silent()
            self.close_connection = True
