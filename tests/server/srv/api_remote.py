"""The TV side of the API: pairing codes, pairings between a TV and its remotes, commands and state
reports relayed between them, couch reports, couch seats of a session and a couch profile's open
invitations.

A device is the sign-in's device (the one its login registered); a preset fixture token gets a device
of its own on first use. One account may hold several devices, each with its own live streams: events
for a device go to the streams of every token of that device."""

import threading
import time

from .http import error, json_response
from .live import frame
from .util import iso_utc
from .views import user_json

CODE_LIFETIME_S = 600

_lock = threading.Lock()
_state = {"generation": None}


def _remote(app):
    """The remote state of the current world; a reset starts with none."""
    if _state["generation"] != app.generation:
        _state.clear()
        _state.update(generation=app.generation, codes={}, pairings={}, count=0, commands=[],
                      states=[], couch=[], tv_seen={}, forced={})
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


def device_name(w, did):
    with w.lock:
        d = w.devices.get(did) or {}
    name = d.get("name")
    return name if isinstance(name, str) and name else "Ombla"


def _tokens_of(app, did):
    w = app.world
    with w.lock:
        return [t for t, rec in w.tokens.items() if rec.get("device_id") == did]


def online(app, did):
    """The device has an open live stream."""
    tokens = set(_tokens_of(app, did))
    return any(s["token"] in tokens for s in app.hub.list())


def push_device(app, did, event, data):
    """Sends one event to every open stream of the device; the number of streams it reached."""
    item = frame(event, data)
    return sum(app.hub.push(item, token=t) for t in _tokens_of(app, did))


def _pairing_view(app, p, other):
    w = app.world
    by = w.users.get(p["paired_by"])
    return {"pairing_id": p["id"], "device_id": other, "name": device_name(w, other),
            "online": online(app, other),
            "paired_by": {"display_name": by.get("display_name") or by.get("username")} if by else None}


def seen_tv_mode(app, did, on):
    """What the device last said of TV mode: the tv_mode of a heartbeat's now_playing, or a state
    report (only a TV in TV mode sends one). A heartbeat with nothing playing says nothing of it."""
    with _lock:
        _remote(app)["tv_seen"][did] = bool(on)


def _delivered(app, did):
    with _lock:
        st = _remote(app)
        forced = st["forced"].get(did)
        in_tv = st["tv_seen"].get(did, False)
    if forced is not None:
        return forced
    return in_tv and online(app, did)


def _new_code(st):
    """Six digits no open code uses."""
    while True:
        st["count"] += 1
        text = "%06d" % ((271828 + st["count"] * 7919) % 1000000)
        if text not in st["codes"]:
            return text


def _issue_code(app, did, user_id):
    """A fresh code for the device (the caller holds _lock)."""
    st = _remote(app)
    # One open code per TV: asking again replaces it.
    for k in [k for k, rec in st["codes"].items() if rec["device_id"] == did]:
        del st["codes"][k]
    text = _new_code(st)
    st["codes"][text] = {"device_id": did, "user_id": user_id, "expires": time.time() + CODE_LIFETIME_S}
    return text


def code(ctx):
    did = device_of(ctx)
    with _lock:
        text = _issue_code(ctx.app, did, ctx.user["id"])
    return json_response({"code": text, "expires_at": iso_utc(time.time() + CODE_LIFETIME_S)})


def pair(ctx):
    """POST /api/remote/pair {code}: the code a TV shows, blanks allowed ("123 456"), pairs the calling
    device as a remote of that TV, once."""
    raw = ctx.json.get("code")
    text = "".join(raw.split()) if isinstance(raw, str) else ""
    me = device_of(ctx)
    with _lock:
        st = _remote(ctx.app)
        rec = st["codes"].get(text)
        if rec is None or rec["expires"] < time.time():
            return error(404, "not_found", "No TV shows that code. Show a new code on the TV.")
        del st["codes"][text]
        st["count"] += 1
        p = {"id": st["count"], "tv": rec["device_id"], "remote": me, "paired_by": ctx.user["id"],
             "tv_user": rec["user_id"], "remote_user": ctx.user["id"]}
        st["pairings"][p["id"]] = p
    view = _pairing_view(ctx.app, p, p["tv"])
    tv = {k: view[k] for k in ("device_id", "name", "online")}
    event = {"pairing_id": p["id"], "remote": {"device_id": me, "name": device_name(ctx.world, me)},
             "tv": tv}
    for did in {p["tv"], me}:
        push_device(ctx.app, did, "remote_paired", event)
    return json_response({"pairing_id": p["id"], "tv": tv})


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
    for did in {p["tv"], p["remote"]}:
        push_device(ctx.app, did, "remote_unpaired", {"pairing_id": p["id"]})
    return json_response({"ok": True})


def command(ctx, tv_id):
    """Relays the command to the TV's streams as `remote`; delivered: the TV has a stream and is in
    TV mode (or what a test forced)."""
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
    push_device(ctx.app, tv, "remote", ctx.json)
    return json_response({"delivered": _delivered(ctx.app, tv)})


def state(ctx):
    """Relays the TV's report to its paired remotes as `remote_state`, with `tv` {device_id}."""
    me = device_of(ctx)
    report = ctx.json if isinstance(ctx.json, dict) else {}
    with _lock:
        st = _remote(ctx.app)
        st["states"].append({"tv": me, "state": report})
        st["tv_seen"][me] = True
        remotes = {p["remote"] for p in st["pairings"].values() if p["tv"] == me}
    data = dict(report)
    data["tv"] = {"device_id": me}
    for did in remotes:
        push_device(ctx.app, did, "remote_state", data)
    return json_response({"ok": True})


def control(app, ctx):
    """/__test/remote: GET the devices, codes, pairings, commands and reports; POST {"delivered":
    {device id: true, false or null}} forces (or, with null, stops forcing) what commands to that
    device answer, and POST {"code_for": device id} gives that device a code, as if it showed one
    (the answer's "code"): the way to pair by hand while no TV page shows its code."""
    w = app.world
    with w.lock:
        devices = sorted(w.devices.values(), key=lambda d: d["id"])
        users = {u["id"]: u.get("username") for u in w.users.values()}
    listed = [{"device_id": d["id"], "name": d.get("name") or "Ombla",
               "username": users.get(d.get("user_id")), "online": online(app, d["id"])}
              for d in devices]
    owners = {d["id"]: d.get("user_id") for d in devices}
    with _lock:
        st = _remote(app)
        issued = None
        if ctx.method == "POST":
            for k, v in (ctx.json.get("delivered") or {}).items():
                if v is None:
                    st["forced"].pop(int(k), None)
                else:
                    st["forced"][int(k)] = bool(v)
            target = ctx.json.get("code_for")
            if target is not None:
                if not isinstance(target, int) or isinstance(target, bool) or target not in owners:
                    return error(404, "not_found", "No such device.")
                issued = _issue_code(app, target, owners[target])
        return json_response({
            "code": issued, "devices": listed,
            "codes": [{"code": k, "device_id": r["device_id"]} for k, r in st["codes"].items()],
            "pairings": list(st["pairings"].values()), "commands": list(st["commands"]),
            "states": list(st["states"]), "couch": list(st["couch"]),
            "tv_seen": {str(k): v for k, v in st["tv_seen"].items()},
            "forced": {str(k): v for k, v in st["forced"].items()}})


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
        # The answer names the seats even when the caller's seat went, so the
        # app sees it emptied rather than a session without word of them.
        out = t.view(s)
        out.setdefault("couches", [])
        return json_response(out)


def invites(ctx):
    t = ctx.app.together
    me = ctx.user["id"]
    with t.lock:
        together = [t.view(s) for s in t.items.values()
                    if s["status"] != "ended" and s["people"].get(me, {}).get("state") == "invited"]
    # The proposed dates this user has not answered yet, earliest first.
    from . import api_dates
    w = ctx.world
    with w.lock:
        st = api_dates._state(ctx.app)
        dates = [api_dates.date_json(w, d, me)
                 for d in sorted(st["items"].values(), key=lambda x: x["starts_at"])
                 if d["status"] == "proposed"
                 and any(g["user_id"] == me and g["response"] == "pending" for g in d["guests"])]
    return json_response({"together": together, "dates": dates})


def register(r):
    # The named routes before the TV id one, which would take them otherwise.
    r.add("POST", "/api/remote/code", code)
    r.add("POST", "/api/remote/pair", pair)
    r.add("GET", "/api/remote/pairings", pairings)
    r.add("DELETE", "/api/remote/pairings/<pid>", unpair)
    r.add("POST", "/api/remote/state", state)
    r.add("POST", "/api/remote/<tv_id>", command)
    r.add("POST", "/api/together/couch", couch_report)
    r.add("PUT", "/api/together/<sid>/couch", couch_seat)
    r.add("GET", "/api/together/invites", invites)
