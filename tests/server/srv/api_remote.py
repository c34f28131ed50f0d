"""The TV side of the API: pairing codes, pairings between a TV and its remotes, commands and state
reports, couch reports, couch seats of a session and a couch profile's open invitations.

A device is the sign-in's device (the one its login registered); a preset fixture token gets a device
of its own on first use. Commands and reports are kept per device for the record; relaying them to
the other side is not done here."""

import threading
import time

from .http import error, json_response
from .util import iso_utc
from .views import user_json

CODE_LIFETIME_S = 600
CODE_LETTERS = "ABCDEFGHJKLMNPQRSTUVWXYZ23456789"

_lock = threading.Lock()
_state = {"generation": None}


def _remote(app):
    """The remote state of the current world; a reset starts with none."""
    if _state["generation"] != app.generation:
        _state.clear()
        _state.update(generation=app.generation, codes={}, pairings={}, count=0, commands=[],
                      states=[], couch=[])
    return _state


def device_of(ctx):
    """The caller's device id."""
    w = ctx.world
    with w.lock:
        rec = w.tokens.get(ctx.token)
        if rec is not None and rec.get("device_id") is not None:
            return rec["device_id"]
    did = w.register_device(ctx.user["id"], {"device_uid": "token-" + ctx.token[-8:],
                                             "name": "Ombla", "platform": "unknown"})
    with w.lock:
        if rec is not None:
            rec["device_id"] = did
    return did


def _device_name(w, did):
    with w.lock:
        d = w.devices.get(did) or {}
    name = d.get("name")
    return name if isinstance(name, str) and name else "Ombla"


def _online(app, did):
    tokens = {s["token"] for s in app.hub.list()}
    w = app.world
    with w.lock:
        return any(w.tokens.get(t, {}).get("device_id") == did for t in tokens)


def _pairing_view(app, p, other):
    w = app.world
    by = w.users.get(p["paired_by"])
    return {"pairing_id": p["id"], "device_id": other, "name": _device_name(w, other),
            "online": _online(app, other),
            "paired_by": {"display_name": by.get("display_name") or by.get("username")} if by else None}


def code(ctx):
    with _lock:
        st = _remote(ctx.app)
        st["count"] += 1
        n = st["count"]
        text = "".join(CODE_LETTERS[(n * 7919 + i * 104729) % len(CODE_LETTERS)] for i in range(6))
        st["codes"][text] = {"device_id": device_of(ctx), "user_id": ctx.user["id"],
                             "expires": time.time() + CODE_LIFETIME_S}
    return json_response({"code": text, "expires_at": iso_utc(time.time() + CODE_LIFETIME_S)})


def pair_with_code(ctx, text):
    """The answer of POST /api/remote/pair for a code a TV showed, or None for any other code."""
    me = device_of(ctx)
    with _lock:
        st = _remote(ctx.app)
        rec = st["codes"].get(text.upper())
        if rec is None or rec["expires"] < time.time():
            return None
        del st["codes"][text.upper()]
        st["count"] += 1
        p = {"id": st["count"], "tv": rec["device_id"], "remote": me, "paired_by": ctx.user["id"],
             "tv_user": rec["user_id"], "remote_user": ctx.user["id"]}
        st["pairings"][p["id"]] = p
    view = _pairing_view(ctx.app, p, p["tv"])
    tv = {k: view[k] for k in ("device_id", "name", "online")}
    return json_response({"pairing_id": p["id"], "tv": tv, "device_id": tv["device_id"],
                          "name": tv["name"]})


def pairings(ctx):
    me = device_of(ctx)
    with _lock:
        items = list(_remote(ctx.app)["pairings"].values())
    return json_response({
        "tvs": [_pairing_view(ctx.app, p, p["tv"]) for p in items if p["remote"] == me],
        "remotes": [_pairing_view(ctx.app, p, p["remote"]) for p in items if p["tv"] == me],
    })


def unpair(ctx, pid):
    me = device_of(ctx)
    with _lock:
        st = _remote(ctx.app)
        p = st["pairings"].get(int(pid)) if pid.isdigit() else None
        if p is None or me not in (p["tv"], p["remote"]):
            return error(404, "not_found", "That pairing isn't known.")
        del st["pairings"][p["id"]]
    return json_response({"ok": True})


def command(ctx, tv_id):
    me = device_of(ctx)
    if not tv_id.isdigit():
        return error(404, "not_found", "Nothing here.")
    tv = int(tv_id)
    with _lock:
        st = _remote(ctx.app)
        paired = any(p["tv"] == tv and p["remote"] == me for p in st["pairings"].values())
        if paired:
            st["commands"].append({"tv": tv, "remote": me, "command": ctx.json})
    if not paired:
        return error(404, "not_paired", "This device isn't paired with that TV.")
    return json_response({"delivered": _online(ctx.app, tv)})


def state(ctx):
    me = device_of(ctx)
    with _lock:
        _remote(ctx.app)["states"].append({"tv": me, "state": ctx.json})
    return json_response({"ok": True})


def couch_report(ctx):
    with _lock:
        _remote(ctx.app)["couch"].append({"user_id": ctx.user["id"], "report": ctx.json})
    return json_response({"ok": True})


def couch_seat(ctx, sid):
    t = ctx.app.together
    ids = ctx.json.get("user_ids")
    if not isinstance(ids, list) or not all(isinstance(u, int) and not isinstance(u, bool) for u in ids):
        return error(400, "bad_request", "Send the user ids.")
    w = ctx.world
    me = ctx.user["id"]
    with t.lock:
        s = t.items.get(sid)
        if s is None or s["status"] == "ended":
            return error(404, "not_found", "That session has ended.")
        if me not in s["people"]:
            return error(403, "forbidden", "You're not in this session.")
        seats = [c for c in s.get("couches", []) if c["lead_id"] != me]
        people = [user_json(w.users[u]) for u in ids if u in w.users and u != me]
        if people:
            seats.append({"lead_id": me, "name": "On the couch", "people": people})
        s["couches"] = seats
        t.changed(s)
        return json_response(t.view(s))


def invites(ctx):
    t = ctx.app.together
    me = ctx.user["id"]
    with t.lock:
        together = [t.view(s) for s in t.items.values()
                    if s["status"] != "ended" and s["people"].get(me, {}).get("state") == "invited"]
    return json_response({"together": together, "dates": []})


def register(r):
    # The named routes before the TV id one, which would take them otherwise.
    r.add("POST", "/api/remote/code", code)
    r.add("GET", "/api/remote/pairings", pairings)
    r.add("DELETE", "/api/remote/pairings/<pid>", unpair)
    r.add("POST", "/api/remote/state", state)
    r.add("POST", "/api/remote/<tv_id>", command)
    r.add("POST", "/api/together/couch", couch_report)
    r.add("PUT", "/api/together/<sid>/couch", couch_seat)
    r.add("GET", "/api/together/invites", invites)
