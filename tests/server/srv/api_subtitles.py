"""Online subtitles: the search of the server's subtitle provider and the fetch of one result, which
answers a subtitle record whose url is then downloaded as a file.

State lives in app.subtitles (reset with the world). Tests script it through POST /__test/subtitles:
  {"configured": false}                       search and fetch answer 503 not_configured
  {"items": {"th": [...], "*": [...]}}        the search answer per language ("*": any other)
  {"fetched": {...}}                          fields of the next fetch answers (language, format, sdh,
                                              forced, label; a field set to null is left out), and
      "body": text | "size": n                the file's content (size: that many bytes)
      "url": "relative" | "absolute" | "other" | "none" | any text
                                              where the answer points: a path on this server, the
                                              same path on this server's own address, the same path
                                              on the second listener (another origin), no url, or
                                              the text itself
  {"other_listener": true}                    starts the second listener; the answer names its port
Every fetch is kept in "fetches"; GET /__test/subtitles shows the state."""

import copy
import threading

from .http import Response, error, json_response

DEFAULT_ITEMS = [
    {"provider_id": "77", "language": "th", "release": "Signal.Lane.S01E02.1080p.WEB", "downloads": 1204,
     "hearing_impaired": True, "ai_translated": False},
    {"provider_id": "78", "language": "th", "release": "", "downloads": 1, "hearing_impaired": False,
     "ai_translated": True},
    {"provider_id": "91", "language": "th", "release": "Signal Lane 1x02 Call-In (fan subs, timed to the "
     "broadcast version, with songs and signs)", "downloads": 56},
]
DEFAULT_BODY = "1\n00:00:01,000 --> 00:00:04,000\nOnline subtitle line\n\n"


class Subtitles:
    def __init__(self):
        self.lock = threading.Lock()
        self.other_port = None
        self.reset()

    def reset(self):
        with self.lock:
            self.configured = True
            self.items = {"*": copy.deepcopy(DEFAULT_ITEMS)}
            self.fetched = {"language": None, "format": "srt", "sdh": False, "forced": False}
            self.body = DEFAULT_BODY.encode()
            self.url_kind = "relative"
            self.fetches = []
            self.files = {}
            self.next_id = 900

    def as_json(self):
        with self.lock:
            return {"configured": self.configured, "items": copy.deepcopy(self.items),
                    "fetched": dict(self.fetched), "url": self.url_kind, "fetches": list(self.fetches),
                    "other_port": self.other_port}


def _state(ctx):
    return ctx.app.subtitles


def search(ctx):
    s = _state(ctx)
    with s.lock:
        if not s.configured:
            return error(503, "not_configured", "Subtitle search is not set up.")
        lang = ctx.q("lang") or ""
        items = s.items.get(lang, s.items.get("*", []))
        return json_response({"items": copy.deepcopy(items)})


def fetch(ctx):
    s = _state(ctx)
    b = ctx.json if isinstance(ctx.json, dict) else {}
    with s.lock:
        if not s.configured:
            return error(503, "not_configured", "Subtitle search is not set up.")
        s.fetches.append(copy.deepcopy(b))
        s.next_id += 1
        sid = s.next_id
        s.files[sid] = s.body
        answer = {"id": sid, "media_file_id": b.get("file_id"), "source": "opensubtitles"}
        language = s.fetched.get("language")
        answer["language"] = language if "language" in s.fetched and language is not None else b.get("language")
        for key in ("format", "sdh", "forced", "label"):
            if s.fetched.get(key) is not None:
                answer[key] = s.fetched[key]
        path = "/files/subtitles/%d" % sid
        host = ctx.handler.server.server_address
        if s.url_kind == "relative":
            answer["url"] = path
        elif s.url_kind == "absolute":
            answer["url"] = "http://127.0.0.1:%d%s" % (host[1], path)
        elif s.url_kind == "other":
            answer["url"] = "http://127.0.0.1:%d%s" % (s.other_port or 9, path)
        elif s.url_kind != "none":
            answer["url"] = s.url_kind
    _into_library(ctx, answer)
    return json_response(answer)


def _into_library(ctx, answer):
    """A fetched subtitle joins its file's admin list, under an id of the world's own."""
    from .api_admin_state import state as admin_state
    if answer.get("media_file_id") not in ctx.world.media:
        return
    with ctx.world.lock:
        record = {k: v for k, v in answer.items() if k != "url"}
        record["id"] = ctx.world.next_id()
        record.setdefault("format", "srt")
        admin_state(ctx).subtitles.append(record)


def file(ctx, sid):
    s = _state(ctx)
    with s.lock:
        body = s.files.get(int(sid))
    if body is None:
        return error(404, "not_found", "Nothing here.")
    return Response(200, body, "text/plain; charset=utf-8")


def control(app, b):
    s = app.subtitles
    if b.get("other_listener") and s.other_port is None:
        s.other_port = app.listen("other", "127.0.0.1", 0)
    with s.lock:
        if "configured" in b:
            s.configured = bool(b["configured"])
        if "items" in b:
            s.items = copy.deepcopy(b["items"])
        if "fetched" in b:
            f = dict(b["fetched"])
            if "body" in f:
                s.body = str(f.pop("body")).encode()
            if "size" in f:
                s.body = b"9" * int(f.pop("size"))
            if "url" in f:
                s.url_kind = str(f.pop("url"))
            s.fetched.update(f)
    return json_response(s.as_json())


def register(r):
    r.add("GET", "/api/subtitles/search", search)
    r.add("POST", "/api/subtitles/fetch", fetch)
    r.add("GET", "/files/subtitles/<sid>", file)
