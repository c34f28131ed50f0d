"""What plays on the account's devices, from their heartbeats, and commands relayed to one of them.

Each heartbeat's `now_playing` becomes that device's now-playing item; a changed item goes as live
`now_playing` to the account's other devices, a null one after an item as `now_playing_ended`.
`controllable` is whether the device has an open live stream when the item is read or sent."""

import threading

from .api_remote import device_name, device_of, online, push_device, seen_tv_mode
from .http import error, json_response
from .util import iso_utc
from .views import user_json

_lock = threading.Lock()
_state = {"generation": None, "items": {}, "order": 0}


def _items(app):
    """device id -> (order of its report, user id, item without controllable); a reset empties it."""
    if _state["generation"] != app.generation:
        _state.update(generation=app.generation, items={}, order=0)
    return _state["items"]


def _episode(w, title, media_id):
    """The episode whose file plays, or None for a film."""
    for season, ep in w.episodes_of(title):
        if ep.get("file") is not None and int(ep["file"]) == media_id:
            return {"season": season.get("season_number", 0), "episode": ep.get("episode_number", 0),
                    "name": ep.get("name", "")}
    return None


def _together(app, user_id, title_id):
    t = app.together
    w = app.world
    with t.lock:
        for s in t.items.values():
            me = s["people"].get(user_id)
            if s["status"] == "ended" or not me or me.get("state") != "joined" or s.get("title_id") != title_id:
                continue
            joined = [uid for uid, p in s["people"].items() if p.get("state") == "joined"]
            return {"session_id": s["id"], "participants": [user_json(w.users[u]) for u in joined if u in w.users]}
    return None


def _item(ctx, did, playing):
    w = ctx.world
    m = w.media.get(playing.get("media_file_id")) if isinstance(playing.get("media_file_id"), int) else None
    spec = m.spec if m else {}
    title = w.titles.get(spec.get("title_id")) or {}
    with w.lock:
        platform = (w.devices.get(did) or {}).get("platform")
    return {
        "device_id": did, "device_name": device_name(w, did), "platform": platform,
        "tv_mode": playing.get("tv_mode") is True, "media_file_id": playing.get("media_file_id"),
        "title_id": spec.get("title_id"), "title": title.get("name", ""),
        "episode": _episode(w, title, m.id) if m else None,
        "poster_url": title.get("poster"), "position_s": playing.get("position_s"),
        "duration_s": playing.get("duration_s"), "paused": playing.get("paused", True),
        "updated_at": iso_utc(), "together": _together(ctx.app, ctx.user["id"], spec.get("title_id")),
    }


def _with_control(app, did, item):
    out = dict(item)
    out["controllable"] = online(app, did)
    return out


def _others(app, user_id, did):
    w = app.world
    with w.lock:
        return {d for d, rec in w.devices.items() if rec.get("user_id") == user_id and d != did}


def on_heartbeat(ctx, body):
    """A heartbeat's now_playing for the calling device."""
    did = device_of(ctx)
    playing = body.get("now_playing") if isinstance(body, dict) else None
    uid = ctx.user["id"]
    if isinstance(playing, dict):
        # Only a report of something playing tells whether TV mode is on.
        seen_tv_mode(ctx.app, did, playing.get("tv_mode") is True)
        item = _item(ctx, did, playing)
        with _lock:
            items = _items(ctx.app)
            old = items.get(did)
            changed = old is None or {k: v for k, v in old[2].items() if k != "updated_at"} != \
                {k: v for k, v in item.items() if k != "updated_at"}
            _state["order"] += 1
            items[did] = (_state["order"], uid, item)
        if changed:
            sent = _with_control(ctx.app, did, item)
            for other in _others(ctx.app, uid, did):
                push_device(ctx.app, other, "now_playing", sent)
        return
    with _lock:
        gone = _items(ctx.app).pop(did, None)
    if gone is not None:
        for other in _others(ctx.app, uid, did):
            push_device(ctx.app, other, "now_playing_ended", {"device_id": did})


def now_playing(ctx):
    """The account's other devices, the latest report first."""
    me = device_of(ctx)
    with _lock:
        rows = [(order, did, item) for did, (order, uid, item) in _items(ctx.app).items()
                if uid == ctx.user["id"] and did != me]
    rows.sort(key=lambda r: -r[0])
    return json_response({"items": [_with_control(ctx.app, did, item) for _, did, item in rows]})


def command(ctx, device_id):
    """Relays the command to one of the account's devices as `companion_command`; delivered: that
    device has an open stream."""
    device_of(ctx)
    did = int(device_id) if device_id.isdigit() else None
    w = ctx.world
    with w.lock:
        dev = w.devices.get(did) if did is not None else None
    if dev is None or dev.get("user_id") != ctx.user["id"]:
        return error(404, "not_found", "That device isn't one of yours.")
    if not isinstance(ctx.json, dict):
        return error(400, "bad_request", "Send the command as an object.")
    return json_response({"delivered": push_device(ctx.app, did, "companion_command", ctx.json) > 0})


def register(r):
    r.add("GET", "/api/companion/now-playing", now_playing)
    r.add("POST", "/api/companion/<device_id>/command", command)
