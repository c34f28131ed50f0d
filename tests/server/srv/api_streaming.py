"""Streaming: the status, stream reservations with heartbeats, the connection test's download, and the
admin page's settings and self-test.

State lives in app.streaming (reset with the world). Tests script it through POST /__test/streaming.
On loopback every client is on the home network unless a test moves its token away ("nets")."""

import copy
import threading
import time

from .http import Response, error, json_response
from .util import iso_utc
from .views import user_json

DEFAULT_SETTINGS = {"enabled": True, "max_streams": 2, "budget_pct": 70, "bulk_floor_pct": 25,
                    "buffering_default": "wait20", "selftest_allowed": True, "home_upload_mbps": 20}
DEFAULT_CAPACITY = {"upload_bps": 20000000, "source": "manual", "manual_bps": 20000000, "history": []}
FULL = "All streams are in use right now. Try again when one ends."
# Settings only the owner changes; another admin gets 403, as for running the self-test.
OWNER_ONLY = ("enabled", "selftest_allowed")


class Pace:
    """A link of one sign-in: the bytes of all its file answers leave at one rate."""

    def __init__(self, bytes_per_s):
        self.rate = float(bytes_per_s)
        self.lock = threading.Lock()
        self.next = time.monotonic()

    def delay_for(self, n):
        """How long to wait before sending n more bytes."""
        with self.lock:
            now = time.monotonic()
            start = max(now, self.next)
            self.next = start + n / self.rate
            return self.next - now


class Streaming:
    def __init__(self):
        self.lock = threading.Lock()
        self.reset()

    def reset(self):
        with getattr(self, "lock", threading.Lock()):
            self.settings = dict(DEFAULT_SETTINGS)
            self.capacity = copy.deepcopy(DEFAULT_CAPACITY)
            self.status_answer = None  # a test's whole answer of GET /api/streaming
            self.lan = True
            self.streams = {}  # id -> reservation, heartbeats included
            self.released = []
            self.forgotten = []
            self.next_id = 0
            self.selftest = {"last_at": None, "last_bps": None, "error": None}
            self.selftest_delay_ms = 0
            self.selftest_bps = 25000000
            self.selftest_error = None
            # token -> {"client_addr", "rate_bps"}: that sign-in is seen away from home.
            self.nets = {}
            # The connection test's download: shaping in bit/s (None: as fast as it goes), silent
            # windows [{"at_bytes", "ms"}], a delay before the answer, an empty body, and the
            # shortest gap between two tests of one sign-in (a closer one gets 429).
            self.speed = {"rate_bps": None, "stalls": [], "delay_ms": 0, "empty": False, "min_gap_ms": 5000}
            self.speed_last = {}  # token -> monotonic time of its last test
            self.speed_log = []  # one entry per test: bytes asked, sent, rate, net
            self.paces = {}  # token -> Pace: that sign-in's file answers share one rate

    def as_json(self):
        with self.lock:
            return {"streams": copy.deepcopy(self.streams), "released": list(self.released),
                    "forgotten": list(self.forgotten), "settings": dict(self.settings), "lan": self.lan,
                    "nets": copy.deepcopy(self.nets), "speed": copy.deepcopy(self.speed),
                    "speed_log": copy.deepcopy(self.speed_log),
                    "file_rates": {t: p.rate for t, p in self.paces.items()}}


def _state(ctx):
    return ctx.app.streaming


def _budget(st):
    upload = st.capacity.get("upload_bps") or 0
    return upload * st.settings.get("budget_pct", 70) / 100.0


def _net_of(st, ctx):
    """("lan" or "wan", the client address the server reports) for this request's sign-in."""
    away = st.nets.get(ctx.token)
    if away is not None:
        return "wan", str(away.get("client_addr") or ctx.handler.client_address[0])
    return ("lan" if st.lan else "wan"), ctx.handler.client_address[0]


def get_status(ctx):
    st = _state(ctx)
    with st.lock:
        if st.status_answer is not None:
            return json_response(st.status_answer)
        reserved = sum(s["need_bps"] or 0 for s in st.streams.values())
        budget = _budget(st)
        net, addr = _net_of(st, ctx)
        return json_response({
            "enabled": st.settings.get("enabled", True), "net": net,
            "client_addr": addr, "capacity": st.capacity,
            "streams": {"active": len(st.streams), "max": st.settings.get("max_streams", 2),
                        "budget_bps": round(budget), "available_bps": round(max(0, budget - reserved)),
                        "reserved_bps": round(reserved)},
            "server_timezone": "UTC", "buffering_default": st.settings.get("buffering_default")})


def post_stream(ctx):
    st, b = _state(ctx), ctx.json if isinstance(ctx.json, dict) else {}
    try:
        fid = int(b.get("media_file_id"))
    except (TypeError, ValueError):
        return error(400, "bad_request", "Name the media file.")
    if fid not in ctx.world.media:
        return error(404, "not_found", "No such media file.")
    with st.lock:
        if not st.settings.get("enabled", True):
            return error(409, "streaming_off", "Streaming is turned off on this server.")
        if len(st.streams) >= int(st.settings.get("max_streams", 2)):
            return error(409, "streams_full", FULL)
        st.next_id += 1
        sid = "st-%d" % st.next_id
        st.streams[sid] = {"id": sid, "user_id": ctx.user["id"], "media_file_id": fid,
                           "need_bps": b.get("need_bps"), "session_id": b.get("session_id"),
                           "body": b, "heartbeats": [], "since": iso_utc()}
        return json_response({"id": sid, "lan": st.lan}, 201)


def patch_stream(ctx, sid):
    st, b = _state(ctx), ctx.json if isinstance(ctx.json, dict) else {}
    with st.lock:
        s = st.streams.get(sid)
        if s is None:
            return error(404, "not_found", "No such stream.")
        s["heartbeats"].append({"lead_s": b.get("lead_s"), "rate_bps": b.get("rate_bps"),
                                "at_ms": int(time.time() * 1000)})
        return json_response({"ok": True})


def delete_stream(ctx, sid):
    st = _state(ctx)
    with st.lock:
        if st.streams.pop(sid, None) is None:
            return error(404, "not_found", "No such stream.")
        st.released.append(sid)
        return json_response({"ok": True})


def _admin_row(world, s):
    media = world.media.get(s["media_file_id"])
    spec = media.spec if media else {}
    title = world.titles.get(int(spec.get("title_id") or 0), {})
    row = {"id": s["id"], "user": user_json(world.users[s["user_id"]]) if s["user_id"] in world.users else {},
           "title": {"id": title.get("id"), "name": title.get("name")}, "need_bps": s["need_bps"],
           "lan": True, "since": s["since"]}
    if spec.get("episode_id") is not None:
        found = world.find_episode(int(spec["episode_id"]))
        if found:
            _, season, ep = found
            row["episode"] = {"id": ep["id"], "season_number": season.get("number", season.get("season_number")),
                              "episode_number": ep.get("number", ep.get("episode_number"))}
    if s["heartbeats"]:
        row["lead_s"] = s["heartbeats"][-1]["lead_s"]
        row["rate_bps"] = s["heartbeats"][-1]["rate_bps"]
    return row


def _admin_answer(ctx, running=False):
    st = _state(ctx)
    with st.lock:
        streams = [_admin_row(ctx.world, s) for s in st.streams.values()]
        return json_response({"settings": dict(st.settings), "capacity": st.capacity, "streams": streams,
                              "selftest": dict(st.selftest, running=running)})


def get_admin(ctx):
    return _admin_answer(ctx)


def put_admin(ctx):
    st, b = _state(ctx), ctx.json
    if not isinstance(b, dict):
        return error(400, "bad_request", "Send an object of settings.")
    unknown = set(b) - set(DEFAULT_SETTINGS)
    if unknown:
        return error(400, "bad_request", "Unknown settings: " + ", ".join(sorted(unknown)))
    if ctx.user.get("role") != "owner" and set(b) & set(OWNER_ONLY):
        return error(403, "forbidden", "Only the owner can change this.")
    with st.lock:
        st.settings.update(b)
    return _admin_answer(ctx)


def post_selftest(ctx):
    st, app = _state(ctx), ctx.app
    if ctx.user.get("role") != "owner":
        return error(403, "forbidden", "Only the owner can run the speed test.")
    with st.lock:
        delay, bps, err = st.selftest_delay_ms / 1000.0, st.selftest_bps, st.selftest_error
    generation = app.generation
    deadline = time.monotonic() + delay
    while time.monotonic() < deadline:
        if app.stopping.wait(min(0.1, deadline - time.monotonic())) or app.generation != generation:
            return error(503, "stopping", "The server is going away.")
    with st.lock:
        st.selftest = {"last_at": iso_utc(), "last_bps": None if err else bps, "error": err}
        if not err:
            st.capacity["selftest_bps"] = bps
            st.capacity["history"].append({"at": st.selftest["last_at"], "bps": bps, "source": "selftest"})
    return _admin_answer(ctx)


def control(app, m, b):
    """GET: the reservations, with their bodies and heartbeats. POST: any of `status` (the whole
    answer of GET /api/streaming, null for the built one), `lan`, `forget` (a stream id the server
    drops, so its heartbeats get 404), `settings`, `capacity`, `selftest_delay_ms`, `selftest_bps`,
    `selftest_error`, `nets` (token -> {client_addr, rate_bps}, or null to drop that token's entry:
    the sign-in is seen away from home), `speed` (keys of the connection test's download: rate_bps,
    stalls, delay_ms, empty, min_gap_ms) and `stream_cap` (the server lists "stream.v1" or not).
    The answer also holds `speed_log`, one entry per test download."""
    st = app.streaming
    if m == "POST":
        with st.lock:
            if "status" in b:
                st.status_answer = b["status"]
            if "lan" in b:
                st.lan = bool(b["lan"])
            if "forget" in b:
                if st.streams.pop(str(b["forget"]), None) is not None:
                    st.forgotten.append(str(b["forget"]))
            if "settings" in b:
                st.settings.update(b["settings"])
            if "capacity" in b:
                st.capacity = dict(b["capacity"])
            if "selftest_delay_ms" in b:
                st.selftest_delay_ms = max(0, min(90000, int(b["selftest_delay_ms"])))
            if "selftest_bps" in b:
                st.selftest_bps = b["selftest_bps"]
            if "selftest_error" in b:
                st.selftest_error = b["selftest_error"]
            for token, away in (b.get("nets") or {}).items():
                if away is None:
                    st.nets.pop(token, None)
                else:
                    st.nets[token] = dict(away)
            if "speed" in b:
                st.speed.update(b["speed"])
            for token, rate in (b.get("file_rates") or {}).items():
                if rate:
                    st.paces[token] = Pace(rate)
                else:
                    st.paces.pop(token, None)
        if "stream_cap" in b:
            w = app.world
            with w.lock:
                caps = w.server.setdefault("capabilities", [])
                if b["stream_cap"] and "stream.v1" not in caps:
                    caps.append("stream.v1")
                if not b["stream_cap"] and "stream.v1" in caps:
                    caps.remove("stream.v1")
    return json_response(st.as_json())


def _paced(app, total, rate_bps, stalls, generation, log):
    """The test file's bytes through a token bucket of rate_bps, pausing at the scripted windows."""
    block = b"\x5a" * 16384
    piece = 16384 if not rate_bps else max(512, min(16384, int(rate_bps / 8 / 100)))
    burst = piece if not rate_bps else max(piece, rate_bps / 8 * 0.02)
    tokens, last = burst, time.monotonic()
    pending = sorted(stalls, key=lambda w: int(w.get("at_bytes", 0)))
    sent = 0
    while sent < total and not app.stopping.is_set() and app.generation == generation:
        while pending and sent >= int(pending[0].get("at_bytes", 0)):
            app.stopping.wait(float(pending.pop(0).get("ms", 0)) / 1000.0)
            last = time.monotonic()
        n = min(piece, total - sent)
        if pending:
            n = min(n, max(1, int(pending[0].get("at_bytes", 0)) - sent))
        if rate_bps:
            now = time.monotonic()
            tokens = min(burst, tokens + (now - last) * rate_bps / 8.0)
            last = now
            if tokens < n:
                app.stopping.wait((n - tokens) / (rate_bps / 8.0))
                now = time.monotonic()
                tokens = min(burst, tokens + (now - last) * rate_bps / 8.0)
                last = now
            tokens -= n
        sent += n
        log["sent"] = sent
        yield block[:n]


def get_speedtest(ctx):
    st, app = _state(ctx), ctx.app
    try:
        asked = int(ctx.q("bytes", "8000000"))
    except (TypeError, ValueError):
        return error(400, "bad_request", "Ask for a number of bytes.")
    asked = max(0, min(asked, 256 * 1000 * 1000))
    now = time.monotonic()
    with st.lock:
        speed = copy.deepcopy(st.speed)
        last = st.speed_last.get(ctx.token)
        if last is not None and (now - last) * 1000.0 < float(speed.get("min_gap_ms") or 0):
            return error(429, "too_soon", "A test just ran.")
        st.speed_last[ctx.token] = now
        net, addr = _net_of(st, ctx)
        away = st.nets.get(ctx.token) or {}
        rate = away.get("rate_bps", speed.get("rate_bps"))
        log = {"bytes": asked, "sent": 0, "rate_bps": rate, "net": net}
        st.speed_log.append(log)
    if speed.get("delay_ms"):
        app.stopping.wait(float(speed["delay_ms"]) / 1000.0)
    headers = [("x-ombla-net", net), ("x-ombla-client-addr", addr), ("Cache-Control", "no-store")]
    if speed.get("empty"):
        return Response(200, b"", "application/octet-stream", headers)
    return Response(200, b"", "application/octet-stream", headers, length=asked,
                    chunks=_paced(app, asked, rate, speed.get("stalls") or [], app.generation, log))


def register(r):
    r.add("GET", "/api/speedtest", get_speedtest)
    r.add("GET", "/api/streaming", get_status)
    r.add("POST", "/api/streams", post_stream)
    r.add("PATCH", "/api/streams/<sid>", patch_stream)
    r.add("DELETE", "/api/streams/<sid>", delete_stream)
    r.add("GET", "/api/admin/streaming", get_admin)
    r.add("PUT", "/api/admin/streaming", put_admin)
    r.add("POST", "/api/admin/streaming/selftest", post_selftest)
