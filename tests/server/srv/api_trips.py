"""Trips (GET/POST /api/trips...) and the administrator's travel boxes (/api/admin/boxes...).

Trips live in the world (fixture keys "trips" and "boxes"); every change pushes a "trip" live
event to the trip's members. A pick that does not fit the member's room is refused with 409
over_quota, naming the bytes needed and left and a smaller file of the same title that fits.
"""

import secrets

from .http import error, json_response
from .live import frame
from .views import card_json, user_json

DEFAULT_QUOTA = 8 * 1024 * 1024  # bytes per member unless the trip or a quota says otherwise
TRIP_FIELDS = ("name", "starts_on", "ends_on", "family_pct", "standing_picks")


def _user_ref(w, user_id):
    u = w.users.get(user_id)
    return user_json(u) if u else {"id": user_id}


def _media_size(w, media_id):
    m = w.media.get(media_id)
    return m.size() if m else 0


def _title_files(w, title_id):
    t = w.titles.get(title_id)
    return [int(f) for f in (t or {}).get("files", [])]


def _member(trip, user_id):
    return next((m for m in trip["members"] if m["user_id"] == user_id), None)


def _used(trip, user_id):
    return sum(i["size"] for i in trip["items"] if i.get("owner_id") == user_id)


def _quota(trip, m):
    return m.get("quota_bytes") if m.get("quota_bytes") is not None else trip.get("quota_bytes", DEFAULT_QUOTA)


def trip_json(w, trip, viewer_id):
    me = _member(trip, viewer_id) or {}
    members = [{"user": _user_ref(w, m["user_id"]), "status": m["status"],
                "quota_bytes": _quota(trip, m), "custom_quota": m.get("quota_bytes") is not None,
                "used_bytes": _used(trip, m["user_id"]),
                "picks": sum(1 for i in trip["items"] if i.get("owner_id") == m["user_id"])}
               for m in trip["members"]]
    items = []
    for i in trip["items"]:
        t = w.titles.get(i.get("title_id"))
        item = {"id": i["id"], "owner_id": i.get("owner_id"),
                "title": card_json(w, t) if t else {"id": i.get("title_id")},
                "size": i["size"], "on_box": i.get("on_box", False)}
        if i.get("episode"):
            item["episode"] = i["episode"]
        items.append(item)
    box = w.boxes.get(trip.get("box_id"))
    out = {"id": trip["id"], "name": trip["name"], "starts_on": trip["starts_on"],
           "ends_on": trip["ends_on"], "state": trip["state"],
           "organizer": _user_ref(w, trip["organizer_id"]), "family_pct": trip.get("family_pct", 50),
           "standing_picks": trip.get("standing_picks", False),
           "box": _box_ref(box) if box else None,
           "me": {"status": me.get("status", ""), "organizer": trip["organizer_id"] == viewer_id,
                  "can_edit": trip["organizer_id"] == viewer_id or me.get("can_edit") is True},
           "members": members, "items": items,
           "meter": _meter(trip, box),
           "pack": dict(trip.get("pack") or {"state": "idle"})}
    for key in ("kept", "summary"):
        if key in trip:
            out[key] = trip[key]
    return out


def _meter(trip, box):
    """Known while the trip has a box that said its size (a fixture may say "meter_known": false)."""
    capacity = (box or {}).get("capacity_bytes", 0)
    known = box is not None and trip.get("meter_known", True)
    family_used = sum(i["size"] for i in trip["items"] if i.get("owner_id") is None)
    return {"known": known, "capacity_bytes": capacity,
            "used_bytes": sum(i["size"] for i in trip["items"]),
            "family_used_bytes": family_used,
            "family_quota_bytes": capacity * trip.get("family_pct", 50) // 100,
            "avg_title_bytes": trip.get("avg_title_bytes", 0)}


def _box_ref(box):
    return {"id": box["id"], "name": box["name"], "online": box.get("online", False),
            "tls_spki": box.get("tls_spki", ""), "addrs": list(box.get("addrs", [])),
            "fingerprint": box.get("fingerprint", {"emoji": "", "code": ""})}


def _box_json(w, box):
    trips = [{"id": t["id"], "name": t["name"], "state": t["state"]}
             for t in w.trips.values() if t.get("box_id") == box["id"]]
    return {"id": box["id"], "name": box["name"], "fingerprint": box.get("fingerprint", {}),
            "online": box.get("online", False), "version": box.get("version", "1.0.0"),
            "trips": trips, "status": box.get("status", {}), "too_old": box.get("too_old", False),
            "last_seen": box.get("last_seen")}


def _announce(ctx, trip):
    hub = ctx.app.hub
    for m in trip["members"]:
        hub.push(frame("trip", {"trip_id": trip["id"]}), user_id=m["user_id"])


def _trip_for(ctx, trip_id):
    trip = ctx.world.trips.get(int(trip_id))
    if trip is None or _member(trip, ctx.user["id"]) is None:
        return None
    return trip


def _answer(ctx, trip, changed=True):
    if changed:
        _announce(ctx, trip)
    return json_response(trip_json(ctx.world, trip, ctx.user["id"]))


def list_trips(ctx):
    w, uid = ctx.world, ctx.user["id"]
    with w.lock:
        items = [trip_json(w, t, uid) for t in w.trips.values() if _member(t, uid)]
    return json_response({"items": items})


def get_trip(ctx, trip_id):
    with ctx.world.lock:
        trip = _trip_for(ctx, trip_id)
        if trip is None:
            return error(404, "not_found", "No such trip.")
        return _answer(ctx, trip, changed=False)


def create_trip(ctx):
    b, w, uid = ctx.json, ctx.world, ctx.user["id"]
    if not isinstance(b.get("name"), str) or not b["name"].strip():
        return error(400, "bad_request", "Give the trip a name.")
    with w.lock:
        tid = w.next_id()
        members = [{"user_id": uid, "status": "accepted"}]
        for other in b.get("member_ids", []) or []:
            if int(other) != uid and int(other) in w.users:
                members.append({"user_id": int(other), "status": "invited"})
        trip = {"id": tid, "name": b["name"], "starts_on": b.get("starts_on"), "ends_on": b.get("ends_on"),
                "state": "planning", "organizer_id": uid, "box_id": b.get("box_id"),
                "members": members, "items": []}
        w.trips[tid] = trip
        return _answer(ctx, trip)


def patch_trip(ctx, trip_id):
    b, w = ctx.json, ctx.world
    with w.lock:
        trip = _trip_for(ctx, trip_id)
        if trip is None:
            return error(404, "not_found", "No such trip.")
        for k in TRIP_FIELDS:
            if k in b:
                trip[k] = b[k]
        if "box_id" in b:
            trip["box_id"] = b["box_id"]
        if b.get("no_box") is True:
            trip["box_id"] = None
        for user_key, quota in (b.get("quotas") or {}).items():
            m = _member(trip, int(user_key))
            if m is not None:
                m["quota_bytes"] = quota
        return _answer(ctx, trip)


def delete_trip(ctx, trip_id):
    w = ctx.world
    with w.lock:
        trip = _trip_for(ctx, trip_id)
        if trip is None:
            return error(404, "not_found", "No such trip.")
        del w.trips[trip["id"]]
        _announce(ctx, trip)
    return json_response({"ok": True})


def _respond(ctx, trip_id, status):
    with ctx.world.lock:
        trip = _trip_for(ctx, trip_id)
        if trip is None:
            return error(404, "not_found", "No such trip.")
        _member(trip, ctx.user["id"])["status"] = status
        return _answer(ctx, trip)


def accept(ctx, trip_id):
    return _respond(ctx, trip_id, "accepted")


def decline(ctx, trip_id):
    return _respond(ctx, trip_id, "declined")


def invite(ctx, trip_id):
    w = ctx.world
    ids = ctx.json.get("user_ids")
    if not isinstance(ids, list):
        return error(400, "bad_request", "Send user_ids.")
    with w.lock:
        trip = _trip_for(ctx, trip_id)
        if trip is None:
            return error(404, "not_found", "No such trip.")
        for uid in ids:
            if int(uid) in w.users and _member(trip, int(uid)) is None:
                trip["members"].append({"user_id": int(uid), "status": "invited"})
        return _answer(ctx, trip)


def remove_member(ctx, trip_id, user_id):
    with ctx.world.lock:
        trip = _trip_for(ctx, trip_id)
        if trip is None:
            return error(404, "not_found", "No such trip.")
        _announce(ctx, trip)
        trip["members"] = [m for m in trip["members"] if m["user_id"] != int(user_id)]
    return json_response({"ok": True})


def add_item(ctx, trip_id):
    b, w, uid = ctx.json, ctx.world, ctx.user["id"]
    with w.lock:
        trip = _trip_for(ctx, trip_id)
        if trip is None:
            return error(404, "not_found", "No such trip.")
        if b.get("media_file_id") is not None:
            media_id = int(b["media_file_id"])
            title_id = next((t for t in w.titles if media_id in _title_files(w, t)), None)
        elif b.get("title_id") is not None:
            title_id = int(b["title_id"])
            files = _title_files(w, title_id)
            media_id = files[0] if files else None
        else:
            return error(400, "bad_request", "Name a file or a title.")
        size = _media_size(w, media_id) if media_id else 0
        owner = None if b.get("family") is True else uid
        left = _quota(trip, _member(trip, uid)) - _used(trip, uid)
        if owner is not None and size > left:
            smaller = [f for f in _title_files(w, title_id or -1) if _media_size(w, f) <= left]
            sm = None
            if smaller:
                f = min(smaller, key=lambda f: _media_size(w, f))
                sm = {"media_file_id": f, "size": _media_size(w, f),
                      "quality_label": w.media[f].spec.get("quality_label")}
            return error(409, "over_quota", "That doesn't fit in your room on the box.",
                         needed_bytes=size, left_bytes=max(left, 0), smaller=sm)
        trip["items"].append({"id": w.next_id(), "owner_id": owner, "title_id": title_id,
                              "media_file_id": media_id, "size": size, "source": b.get("source")})
        return _answer(ctx, trip)


def remove_item(ctx, trip_id, item_id):
    with ctx.world.lock:
        trip = _trip_for(ctx, trip_id)
        if trip is None:
            return error(404, "not_found", "No such trip.")
        trip["items"] = [i for i in trip["items"] if i["id"] != int(item_id)]
        return _answer(ctx, trip)


def suggestions(ctx, trip_id):
    w = ctx.world
    with w.lock:
        trip = _trip_for(ctx, trip_id)
        if trip is None:
            return error(404, "not_found", "No such trip.")
        picked = {i.get("media_file_id") for i in trip["items"]}
        films, episodes = [], []
        for t in w.titles.values():
            files = _title_files(w, t["id"])
            if files:
                films.append({"title": card_json(w, t), "media_file_id": files[0],
                              "size": _media_size(w, files[0]), "reason": "On your list",
                              "picked": files[0] in picked})
            for season in t.get("seasons", []):
                for e in season.get("episodes", []):
                    if e.get("file") is None or len(episodes) >= 3:
                        continue
                    fid = int(e["file"])
                    episodes.append({"title": card_json(w, t), "media_file_id": fid,
                                     "size": _media_size(w, fid), "reason": "",
                                     "episode": {"id": e["id"],
                                                 "season_number": season.get("season_number", 1),
                                                 "episode_number": e.get("episode_number", 1),
                                                 "name": e.get("name", "")},
                                     "picked": fid in picked})
    # Films on the list, the next episodes of a show in progress, one film for the trip's movie
    # nights and two more; a trip whose "suggestions" is "none" has nothing to suggest.
    if trip.get("suggestions") == "none":
        return json_response({"our_list": [], "up_next": [], "lineups": [], "because": []})
    return json_response({"our_list": films[:3], "up_next": episodes, "lineups": films[3:4],
                          "because": [dict(f, reason="Because you loved Night Harbor")
                                      for f in films[4:6]]})


def finish(ctx, trip_id):
    with ctx.world.lock:
        trip = _trip_for(ctx, trip_id)
        if trip is None:
            return error(404, "not_found", "No such trip.")
        trip["state"] = "done"
        trip["kept"] = ctx.json.get("keep") is True
        return _answer(ctx, trip)


def list_boxes(ctx):
    w = ctx.world
    with w.lock:
        items = [_box_json(w, b) for b in w.boxes.values()]
    return json_response({"items": items, "home": {"name": w.server["name"]}})


def register_box(ctx):
    b, w = ctx.json, ctx.world
    for k in ("name", "box_pubkey", "tls_spki"):
        if not isinstance(b.get(k), str) or not b[k]:
            return error(400, "bad_request", "Send %s." % k)
    with w.lock:
        bid = w.next_id()
        box = {"id": bid, "name": b["name"], "box_pubkey": b["box_pubkey"], "tls_spki": b["tls_spki"],
               "addrs": [], "fingerprint": {"emoji": "🦊", "code": "%04d" % (bid % 10000)}}
        w.boxes[bid] = box
        return json_response({"certificate": "cert-%d" % bid, "token": "box_" + secrets.token_hex(12),
                              "home": {"name": w.server["name"]}, "box": _box_json(w, box)})


def rename_box(ctx, box_id):
    name = ctx.json.get("name")
    w = ctx.world
    if not isinstance(name, str) or not name.strip():
        return error(400, "bad_request", "Give the box a name.")
    with w.lock:
        box = w.boxes.get(int(box_id))
        if box is None:
            return error(404, "not_found", "No such box.")
        box["name"] = name
        return json_response(_box_json(w, box))


def update_box(ctx, box_id):
    with ctx.world.lock:
        if int(box_id) not in ctx.world.boxes:
            return error(404, "not_found", "No such box.")
    return json_response({"ok": True, "queued": True})


def unpair_box(ctx, box_id):
    w = ctx.world
    with w.lock:
        box = w.boxes.pop(int(box_id), None)
        if box is None:
            return error(404, "not_found", "No such box.")
        for t in w.trips.values():
            if t.get("box_id") == box["id"]:
                t["box_id"] = None
    return json_response({"ok": True, "lost": ctx.q("lost") == "1"})


def register(r):
    r.add("GET", "/api/trips", list_trips)
    r.add("POST", "/api/trips", create_trip)
    r.add("GET", "/api/trips/<trip_id>", get_trip)
    r.add("PATCH", "/api/trips/<trip_id>", patch_trip)
    r.add("DELETE", "/api/trips/<trip_id>", delete_trip)
    r.add("POST", "/api/trips/<trip_id>/accept", accept)
    r.add("POST", "/api/trips/<trip_id>/decline", decline)
    r.add("POST", "/api/trips/<trip_id>/members", invite)
    r.add("DELETE", "/api/trips/<trip_id>/members/<user_id>", remove_member)
    r.add("POST", "/api/trips/<trip_id>/items", add_item)
    r.add("DELETE", "/api/trips/<trip_id>/items/<item_id>", remove_item)
    r.add("GET", "/api/trips/<trip_id>/suggestions", suggestions)
    r.add("POST", "/api/trips/<trip_id>/finish", finish)
    r.add("GET", "/api/admin/boxes", list_boxes)
    r.add("POST", "/api/admin/boxes", register_box)
    r.add("PATCH", "/api/admin/boxes/<box_id>", rename_box)
    r.add("POST", "/api/admin/boxes/<box_id>/update", update_box)
    r.add("DELETE", "/api/admin/boxes/<box_id>", unpair_box)
