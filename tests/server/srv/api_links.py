"""Code sign-in: a new device shows a code, a signed-in one approves it."""

import secrets
import threading

from .http import error, json_response
from .views import sign_in_json

_lock = threading.Lock()
_state = {"generation": None, "links": {}, "count": 0}


def _links(app):
    """The link sessions of the current world; a reset starts with none."""
    if _state["generation"] != app.generation:
        _state.update(generation=app.generation, links={}, count=0)
    return _state["links"]


def start_link(app, device):
    """A new link session, as POST /api/auth/link/start makes it (the fake TV uses it too)."""
    with _lock:
        links = _links(app)
        _state["count"] += 1
        n = _state["count"]
        code = "%06d" % ((482913 + n * 7919) % 1000000)
        rec = {"code": code, "link_id": "lnk-%d" % n, "secret": secrets.token_hex(16),
               "device": device if isinstance(device, dict) else {}, "approved_by": None,
               "delivered": False}
        links[rec["link_id"]] = rec
        return dict(rec)


def _by_code(app, code):
    for rec in _links(app).values():
        if rec["code"] == code:
            return rec
    return None


def start(ctx):
    device = ctx.json.get("device")
    if not isinstance(device, dict):
        return error(400, "bad_request", "Send the device.")
    rec = start_link(ctx.app, device)
    return json_response({"code": rec["code"], "link_id": rec["link_id"], "secret": rec["secret"],
                          "expires_in": 300})


def poll(ctx):
    b = ctx.json
    w = ctx.world
    with _lock:
        rec = _links(ctx.app).get(b.get("link_id"))
        if rec is None or rec["secret"] != b.get("secret"):
            return error(404, "not_found", "That code isn't known.")
        if rec.get("expired") or rec["delivered"]:
            return error(410, "link_expired", "That code ran out.")
        if rec["approved_by"] is None:
            return json_response({"status": "pending"}, 202)
        rec["delivered"] = True
        user_id, device = rec["approved_by"], rec["device"]
    user = w.users.get(user_id)
    device_id = w.register_device(user_id, device)
    return json_response(sign_in_json(w, user, w.issue_token(user_id, device_id)))


def lookup(ctx, code):
    with _lock:
        rec = _by_code(ctx.app, code)
        if rec is None or rec.get("expired") or rec["delivered"]:
            return error(404, "not_found", "That code isn't known.")
        device = rec["device"]
    return json_response({"code": code, "device": {"name": device.get("name"),
                                                   "platform": device.get("platform")}})


def approve(ctx):
    code = ctx.json.get("code")
    with _lock:
        rec = _by_code(ctx.app, code) if isinstance(code, str) else None
        if rec is None or rec.get("expired") or rec["delivered"]:
            return error(404, "not_found", "That code isn't known.")
        rec["approved_by"] = ctx.user["id"]
    return json_response({"ok": True})


def register(r):
    r.add("POST", "/api/auth/link/start", start)
    r.add("POST", "/api/auth/link/poll", poll)
    r.add("POST", "/api/auth/link/approve", approve)
    r.add("GET", "/api/auth/link/<code>", lookup)
