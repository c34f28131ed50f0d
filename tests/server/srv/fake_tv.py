"""A TV of the local network answering the device-link rendezvous, POST /ombla-link/v1.

It behaves as `mode` says (POST /fake-tv/mode {"mode"}; back to "ok" at every reset):
ok (starts a code sign-in on this server as the TV and answers {"code", "name"}), refuse (403 with
a "message"), no_code (200 without "code"), bad_code (200 with a code that is not six digits),
not_json (200 with an HTML page), silent (never answers), endless (a JSON-looking body that
never ends, fast) and trickle (the same, one byte every 20 ms).
"""

import threading

from . import api_links
from .http import Response, error, json_response

MODES = ("ok", "refuse", "no_code", "bad_code", "not_json", "silent", "endless", "trickle")
_lock = threading.Lock()
_mode = {"generation": None, "mode": "ok"}


def _current(app):
    with _lock:
        if _mode["generation"] != app.generation:
            _mode.update(generation=app.generation, mode="ok")
        return _mode["mode"]


def set_mode(ctx):
    mode = ctx.json.get("mode")
    if mode not in MODES:
        return error(400, "bad_request", "mode is one of " + ", ".join(MODES))
    _current(ctx.app)
    with _lock:
        _mode["mode"] = mode
    return json_response({"mode": mode})


def _endless(handler, piece=b"7" * 4096, gap_s=0.01):
    handler.send_response(200)
    handler.send_header("Content-Type", "application/json")
    handler.send_header("Transfer-Encoding", "chunked")
    handler.end_headers()
    app = handler.server.app
    gen = app.generation
    handler.write_chunk(b'{"code": "')
    while not app.stopping.is_set() and app.generation == gen:
        try:
            handler.write_chunk(piece)
            handler.wfile.flush()
        except OSError:
            return
        app.stopping.wait(gap_s)


def rendezvous(ctx):
    mode = _current(ctx.app)
    if mode == "silent":
        ctx.handler.hold_silent()
        return Response(200, b"", None)
    if mode == "endless":
        return Response(takeover=_endless)
    if mode == "trickle":
        return Response(takeover=lambda h: _endless(h, b"7", 0.02))
    if mode == "refuse":
        return json_response({"error": "busy", "message": "This TV is busy. Try again."}, 403)
    if mode == "no_code":
        return json_response({"name": "Living room TV"})
    if mode == "bad_code":
        return json_response({"code": "12ab", "name": "Living room TV"})
    if mode == "not_json":
        return Response(200, b"<html>TV</html>", "text/html")
    b = ctx.json
    if not isinstance(b.get("rid"), str) or not isinstance(b.get("server"), str):
        return json_response({"message": "Send rid and server."}, 400)
    rec = api_links.start_link(ctx.app, {"name": "Living room TV", "platform": "tv"})
    return json_response({"code": rec["code"], "name": "Living room TV"})


def register(r):
    r.add("POST", "/ombla-link/v1", rendezvous)
    r.add("POST", "/fake-tv/mode", set_mode)
