"""The server's own log and the log reports that apps sent.

The log is a list of lines (`seq`, `time`, `level`, `component`, `msg`, `fields`), oldest first,
seeded with a few dozen lines of the last two hours when the world starts. The server keeps lines at
or above its level, at most MAX_LINES of them in memory; lines dropped from memory stay "in the
files", which the ZIP download holds. In the demo (and when a test asks) every API request becomes a
line of its own, so a live tail keeps moving.

Reports come from two places: the world's uploads (POST /api/logs/reports, api_server.py) and the
admin records' seeded ones, which may name a fixture file made here (FIXTURES).
"""

import copy
import datetime
import io
import struct
import threading
import time
import zipfile
import zlib

from .api_admin_state import bad, control_ctx, no_content, not_found, state
from .http import Response, json_response
from .util import iso_utc
from .views import user_json

LEVELS = ("debug", "info", "warn", "error")
QUERY_KEYS = {"level", "component", "q", "since", "user", "device", "session", "path", "limit", "before",
              "after"}
SINCE = {"15m": 15 * 60, "1h": 3600, "24h": 86400}
MAX_LINES = 20000
MAX_LIMIT = 1000

# (seconds before the world started, level, component, message, fields)
SEED_LINES = [
    (7000, "info", "server", "Ombla server started", {"version": "1.4.0", "port": 8096}),
    (6900, "info", "scan", "library scan started", {"full": False}),
    (6700, "debug", "scan", "probing file", {"path": "/media/films/alpha.mkv"}),
    (6600, "info", "scan", "library scan finished", {"added": 2, "updated": 1, "removed": 0}),
    (5400, "info", "auth", "signed in", {"user": "sam", "device_id": "dev-801"}),
    (5000, "warn", "auth", "wrong password", {"user": "rae"}),
    (4200, "info", "api", "GET /api/home 200", {"path": "/api/home", "status": 200, "user": "sam", "ms": 41}),
    (3500, "info", "together", "session started", {"session_id": "ts-1", "user": "olive"}),
    (3400, "info", "together", "joined", {"session_id": "ts-1", "user": "ada"}),
    (3000, "warn", "stream", "stream slowed down", {"user": "ada", "rate_bps": 1800000, "need_bps": 2400000}),
    (2400, "error", "mail", "couldn't send the invite", {"to": "nell@example.org", "error": "connection refused"}),
    (1800, "info", "api", "POST /api/together/ts-1/control 200",
     {"path": "/api/together/ts-1/control", "status": 200, "user": "olive", "session_id": "ts-1"}),
    (1500, "info", "together", "session ended", {"session_id": "ts-1", "watched_s": 1980}),
    (900, "debug", "api", "GET /api/time 200", {"path": "/api/time", "status": 200, "ms": 2}),
    (600, "info", "scan", "library scan started", {"full": False}),
    (560, "info", "scan", "library scan finished", {"added": 0, "updated": 0, "removed": 0}),
    (240, "warn", "server", "disk almost full", {"free_bytes": 2147483648, "path": "/media"}),
    (120, "info", "auth", "signed in", {"user": "olive", "device_id": "dev-900"}),
    (60, "info", "api", "GET /api/admin/overview 200",
     {"path": "/api/admin/overview", "status": 200, "user": "olive", "ms": 12}),
    (5, "error", "api", "GET /api/titles/99 500", {"path": "/api/titles/99", "status": 500, "user": "sam"}),
]


class ServerLog:
    """One world's log; every method takes the log's own lock."""

    def __init__(self, log_requests=False, started=None):
        self.lock = threading.Lock()
        self.lines = []
        self.next_seq = 1
        self.level = "info"
        # Lines older than those in memory are in the server's files (the download has them).
        self.in_files = False
        self.log_requests = log_requests
        started = time.time() if started is None else started
        for ago, level, component, msg, fields in SEED_LINES:
            self._append(started - ago, level, component, msg, fields, keep_all=True)

    def _append(self, ts, level, component, msg, fields, keep_all=False):
        if not keep_all and LEVELS.index(level) < LEVELS.index(self.level):
            return None
        line = {"seq": self.next_seq, "time": iso_utc(ts), "level": level, "component": component,
                "msg": msg, "fields": dict(fields or {}), "_ts": ts}
        self.next_seq += 1
        self.lines.append(line)
        if len(self.lines) > MAX_LINES:
            gone = self.lines[: len(self.lines) - MAX_LINES]
            del self.lines[: len(gone)]
            self.in_files = True
        return line

    def add(self, level, component, msg, fields=None, ts=None):
        with self.lock:
            return self._append(time.time() if ts is None else ts, level, component, msg, fields)

    def components(self):
        with self.lock:
            return sorted({l["component"] for l in self.lines})


def log_of(ctx):
    st = state(ctx)
    with ctx.world.lock:
        if st.server_log is None:
            st.server_log = ServerLog(st.log_requests)
        return st.server_log


def _public(line):
    return {k: v for k, v in line.items() if not k.startswith("_")}


def _matches(line, want):
    f = line["fields"]
    if want.get("level") and LEVELS.index(line["level"]) < LEVELS.index(want["level"]):
        return False
    if want.get("component") and line["component"] not in want["component"]:
        return False
    if want.get("q"):
        hay = (line["msg"] + " " + " ".join("%s=%s" % kv for kv in f.items())).lower()
        if want["q"].lower() not in hay:
            return False
    if want.get("since") is not None and line["_ts"] < want["since"]:
        return False
    if want.get("user") and want["user"] not in (str(f.get("user")), str(f.get("user_id"))):
        return False
    if want.get("device") and want["device"] != str(f.get("device_id")):
        return False
    if want.get("session") and want["session"] != str(f.get("session_id")):
        return False
    if want.get("path") and not str(f.get("path", "")).startswith(want["path"]):
        return False
    return True


def _since_start(text):
    if text in SINCE:
        return time.time() - SINCE[text]
    try:
        t = datetime.datetime.fromisoformat(text.replace("Z", "+00:00"))
    except ValueError:
        return None
    if t.tzinfo is None:
        t = t.replace(tzinfo=datetime.timezone.utc)
    return t.timestamp()


def _query(ctx, extra=()):
    """The filter of a request as a dict, or an error answer for a query the app never sends."""
    want = {}
    for k, vs in ctx.query.items():
        if k not in QUERY_KEYS and k not in extra:
            return None, bad("Unknown log filter key: %s" % k)
        if len(vs) != 1 or vs[0] == "":
            return None, bad("Send %s once, and not empty." % k)
        want[k] = vs[0]
    if "level" in want and want["level"] not in LEVELS:
        return None, bad("Unknown level.")
    if "since" in want:
        # The view's ranges, or a time (a date alone is its midnight, UTC); the start time in
        # seconds either way.
        start = _since_start(want["since"])
        if start is None:
            return None, bad("since is 15m, 1h, 24h or a time.")
        want["since"] = start
    if "component" in want:
        want["component"] = set(want["component"].split(","))
    for k in ("limit", "before", "after"):
        if k in want:
            try:
                want[k] = int(want[k])
            except ValueError:
                return None, bad("%s is a whole number." % k)
    if "before" in want and "after" in want:
        return None, bad("Send before or after, not both.")
    if not 1 <= want.get("limit", 200) <= MAX_LIMIT:
        return None, bad("limit is 1 to %d." % MAX_LIMIT)
    return want, None


def logs(ctx):
    want, err = _query(ctx)
    if err:
        return err
    log = log_of(ctx)
    limit = want.get("limit", 200)
    with log.lock:
        newest = log.lines[-1]["seq"] if log.lines else 0
        lines = [l for l in log.lines if _matches(l, want)]
        if "after" in want:
            # The oldest lines after the mark first, so a tail that falls behind catches up
            # without a gap; its cursor is the newest line it got.
            lines = [l for l in lines if l["seq"] > want["after"]]
            more = len(lines) > limit
            page = lines[:limit]
            cursor = page[-1]["seq"] if more else max(newest, want["after"])
            has_more = False
        else:
            if "before" in want:
                lines = [l for l in lines if l["seq"] < want["before"]]
            page = lines[-limit:]
            has_more = len(lines) > limit
            cursor = newest
        body = {"items": [_public(l) for l in reversed(page)], "cursor": cursor, "has_more": has_more,
                "oldest": log.lines[0]["time"] if log.lines else None, "level": log.level,
                "components": sorted({l["component"] for l in log.lines}), "file": log.in_files}
    return json_response(body)


def download_logs(ctx):
    want, err = _query(ctx, extra=("format",))
    if err:
        return err
    if want.get("format") != "zip":
        return bad("format is zip.")
    for k in ("limit", "before", "after"):
        if k in want:
            return bad("The download takes the filters only.")
    log = log_of(ctx)
    with log.lock:
        text = "".join("%s %-5s [%s] %s\n" % (l["time"], l["level"].upper(), l["component"], l["msg"])
                       for l in log.lines if _matches(l, want))
    buf = io.BytesIO()
    with zipfile.ZipFile(buf, "w", zipfile.ZIP_DEFLATED) as z:
        z.writestr("ombla-server.log", text)
    return Response(200, buf.getvalue(), "application/zip")


def set_log_level(ctx):
    level = ctx.json.get("level")
    if level not in LEVELS:
        return bad("Unknown level.")
    log = log_of(ctx)
    with log.lock:
        log.level = level
    return json_response({"level": level})


def note_request(ctx, resp):
    """Writes an answered API request as a line of the log, when the log takes requests."""
    st = getattr(ctx.world, "_admin_state", None)
    log = getattr(st, "server_log", None) if st is not None and st.generation == ctx.app.generation else None
    if log is None or not log.log_requests or not ctx.path.startswith("/api/") or ctx.path == "/api/live":
        return
    fields = {"path": ctx.path, "status": resp.status}
    if ctx.user:
        fields["user"] = ctx.user.get("username")
    level = "error" if resp.status >= 500 else "warn" if resp.status >= 400 else "info"
    log.add(level, "api", "%s %s %d" % (ctx.method, ctx.path, resp.status), fields)


def control(app, m, b):
    """/__test/logs. POST: `lines` to append ({level, component, msg, fields, ago_s}), `level` (the
    keep level), `log_requests` (every API request becomes a line), `in_files` (older lines are in
    the files), `clear` (no lines at all). GET and POST answer every line in memory with the state."""
    ctx = control_ctx(app)
    log = log_of(ctx)
    added = []
    if m == "POST":
        with log.lock:
            if b.get("clear"):
                log.lines = []
            if "level" in b:
                log.level = b["level"]
            if "log_requests" in b:
                log.log_requests = bool(b["log_requests"])
            if "in_files" in b:
                log.in_files = bool(b["in_files"])
            for spec in b.get("lines", []):
                line = log._append(time.time() - float(spec.get("ago_s", 0)), spec.get("level", "info"),
                                   spec.get("component", "server"), spec.get("msg", ""), spec.get("fields"))
                if line is not None:
                    added.append(line["seq"])
    with log.lock:
        return json_response({"lines": [_public(l) for l in log.lines], "added": added, "level": log.level,
                              "log_requests": log.log_requests, "in_files": log.in_files})


# reports ----------------------------------------------------------------------------------------

def _zip(entries, method=zipfile.ZIP_DEFLATED):
    buf = io.BytesIO()
    with zipfile.ZipFile(buf, "w", method) as z:
        for name, data in entries:
            if name.endswith("/"):
                z.writestr(zipfile.ZipInfo(name), b"")
            else:
                z.writestr(name, data)
    return buf.getvalue()


def _bundle():
    log = "".join('%s INFO  [app] %s\n' % ("2026-03-02T09:0%d:00.000Z" % i, m)
                  for i, m in enumerate(["Ombla 1.4.0 started", "signed in", "playback started",
                                         "download finished"]))
    device = '{\n  "device": {"name": "Sam\'s laptop", "platform": "linux", "app_version": "1.4.0"}\n}'
    return _zip([("ombla-app.log", log.encode()), ("device.json", device.encode())])


def _zeros_zip(name, real, claimed):
    """A one-entry ZIP of `real` zero bytes, deflated, whose headers claim `claimed` bytes of data
    (the CRC is of the claimed bytes). Built by hand: one deflate of the zeros serves every size."""
    body = _deflated_zeros(real)
    crc = zlib.crc32(bytes(min(real, claimed)))
    name = name.encode()
    local = struct.pack("<IHHHHHIIIHH", 0x04034B50, 20, 0, 8, 0, 0, crc, len(body), claimed, len(name), 0)
    central = struct.pack("<IHHHHHHIIIHHHHHII", 0x02014B50, 20, 20, 0, 8, 0, 0, crc, len(body), claimed,
                          len(name), 0, 0, 0, 0, 0, 0)
    cd_at = len(local) + len(name) + len(body)
    cd = central + name
    end = struct.pack("<IHHHHIIH", 0x06054B50, 0, 0, 1, 1, len(cd), cd_at, 0)
    return local + name + body + cd + end


_ZEROS = {}


def _deflated_zeros(n):
    if n not in _ZEROS:
        packed = zlib.compressobj(9, zlib.DEFLATED, -15)
        _ZEROS[n] = packed.compress(bytes(n)) + packed.flush()
    return _ZEROS[n]


_FIXTURE_CACHE = {}
_FIXTURE_LOCK = threading.Lock()


def _make(name):
    if name == "bundle":
        return _bundle()
    if name == "notes":
        return _zip([("notes.txt", b"It froze after the second episode.\n")])
    if name == "dirs":
        return _zip([("logs/", b""), ("logs/old/", b"")])
    if name == "truncated":
        full = _bundle()
        return full[: len(full) // 2]
    if name == "bomb":
        # 64 MiB of zeros deflate to some 64 KiB.
        return _zeros_zip("zeros.log", 64 * 1024 * 1024, 64 * 1024 * 1024)
    if name == "liar":
        return _zeros_zip("tiny.log", 64 * 1024 * 1024, 1000)
    if name == "many":
        return _zip([("part-%05d.txt" % i, b"x") for i in range(10000)], zipfile.ZIP_STORED)
    if name == "big_parts":
        # Five parts of 9 MiB: each is cut, and the fifth passes the report's total.
        return _zip([("part-%d.log" % i, (b"%d" % i) * (9 * 1024 * 1024)) for i in range(1, 6)])
    if name == "plain":
        return "A plain note\nwith two lines\n".encode()
    if name == "invalid_utf8":
        return b"ok \xff\xfe then \xc3( and more\n"
    if name.startswith("size:"):
        return b"a" * int(name[5:])
    raise KeyError("no such report fixture: " + name)


def fixture(name):
    with _FIXTURE_LOCK:
        if name not in _FIXTURE_CACHE:
            _FIXTURE_CACHE[name] = _make(name)
        return _FIXTURE_CACHE[name]


def _body_of(r, world):
    if "fixture" in r:
        return fixture(r["fixture"])
    if "body" in r:
        return r["body"].encode("utf-8") if isinstance(r["body"], str) else bytes(r["body"])
    return world.log_report_files.get(r["id"], b"")


def _report_row(world, r):
    row = {k: v for k, v in r.items() if k not in ("body", "fixture", "user_id")}
    u = world.users.get(r.get("user_id"))
    if u is not None:
        row["user"] = user_json(u)
    row.setdefault("size", len(_body_of(r, world)))
    return row


def _all_reports(ctx):
    """The world's uploads, newest first, then the seeded reports in their order."""
    st = state(ctx)
    w = ctx.world
    return [("world", r) for r in reversed(w.log_reports)] + [("seed", r) for r in st.log_reports]


def log_reports(ctx):
    with ctx.world.lock:
        rows = [_report_row(ctx.world, r) for _, r in _all_reports(ctx)]
    return json_response({"items": rows})


def _find_report(ctx, rid):
    try:
        rid = int(rid)
    except (TypeError, ValueError):
        return None, None
    for where, r in _all_reports(ctx):
        if r.get("id") == rid:
            return where, r
    return None, None


def log_report_file(ctx, rid):
    with ctx.world.lock:
        _, r = _find_report(ctx, rid)
        if r is None:
            return not_found("That report")
        body = _body_of(r, ctx.world)
    return Response(200, body, "application/octet-stream")


def delete_log_report(ctx, rid):
    w = ctx.world
    with w.lock:
        where, r = _find_report(ctx, rid)
        if r is None:
            return not_found("That report")
        (w.log_reports if where == "world" else state(ctx).log_reports).remove(r)
        w.log_report_files.pop(r["id"], None)
    return no_content()


def control_reports(app, b):
    """POST /__test/reports: `reports` to put before the seeded ones (each a report row with
    `fixture` or `body`, and `user_id`), or in their place with `replace`."""
    ctx = control_ctx(app)
    with app.world.lock:
        st = state(ctx)
        rows = []
        for spec in b.get("reports", []):
            r = copy.deepcopy(spec)
            r.setdefault("id", app.world.next_id())
            r.setdefault("created_at", iso_utc())
            if "fixture" in r:
                fixture(r["fixture"])  # an unknown name fails here, with the control's 400
            rows.append(r)
        st.log_reports = rows + ([] if b.get("replace") else st.log_reports)
        return json_response({"items": [_report_row(app.world, r) for r in st.log_reports]})


def register(r):
    r.add("GET", "/api/admin/logs", logs)
    r.add("GET", "/api/admin/logs/download", download_logs)
    r.add("PUT", "/api/admin/logs/level", set_log_level)
    r.add("GET", "/api/admin/logs/reports", log_reports)
    r.add("GET", "/api/admin/logs/reports/<rid>/file", log_report_file)
    r.add("DELETE", "/api/admin/logs/reports/<rid>", delete_log_report)

