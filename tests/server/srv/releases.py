"""The maker's release feed: GET /api/releases/latest answers what a test set per channel, and
the installer files live at /releases/<name> with ranges and validators."""

import base64
import hashlib

from .files import serve
from .http import Response, error, json_response


class Releases:
    def __init__(self):
        self.reset()

    def reset(self):
        # channel -> ("json", object) or ("raw", text)
        self.answers = {}
        # name -> (bytes, etag, mtime)
        self.files = {}


def latest(ctx):
    rel = ctx.app.releases
    kind, body = rel.answers.get(ctx.q("channel") or "stable", ("json", {"available": False}))
    if kind == "raw":
        return Response(200, body.encode("utf-8"), "application/json")
    return json_response(body)


def release_file(ctx, name):
    item = ctx.app.releases.files.get(name)
    if item is None:
        return error(404, "not_found", "No such release file.")
    data, etag, mtime = item

    def read(start, length):
        yield data[start:start + length]

    return serve(ctx, len(data), etag, mtime, read, "application/octet-stream")


def control(app, b):
    """{"channel", "answer" (object) | "raw" (text), "files": {name: base64}}."""
    rel = app.releases
    for name, b64 in (b.get("files") or {}).items():
        data = base64.b64decode(b64)
        rel.files[name] = (data, '"%s"' % hashlib.sha256(data).hexdigest()[:16], 1767225600)
    if "raw" in b:
        rel.answers[b.get("channel", "stable")] = ("raw", b["raw"])
    elif "answer" in b:
        rel.answers[b.get("channel", "stable")] = ("json", b["answer"])
    return json_response({"channels": sorted(rel.answers), "files": sorted(rel.files)})


def register(r):
    r.add("GET", "/api/releases/latest", latest)
    r.add("GET", "/releases/<name>", release_file)
