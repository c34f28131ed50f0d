"""Administration of the overview: the server's summary, the media share's health, the set-up
checklist, devices with their details, and the app versions in use.

The summary counts the world's titles and files; what a real server learns from its devices
(downloads running, who plays what, connection figures, recent events) and its own verdicts (share
health, checklist, app versions) are admin records a test or the demo sets through
POST /__test/admin. A key "<name>_ago_s" anywhere in those records is read as "<name>": the time
that many seconds before the answer, so relative times stay true whenever the answer is made.
"""

import copy
import time

from . import api_setup
from .api_admin_state import bad, find, no_content, not_found, ok, state
from .http import error, json_response
from .util import iso_utc
from .views import user_json

# What POST /__test/admin may set, each replacing the record of that name.
CONTROL_KEYS = ("devices", "active_downloads", "now_playing", "health", "checklist", "app_versions",
                "device_details", "library", "scan")


def _int_id(text):
    try:
        return int(text)
    except (TypeError, ValueError):
        return None


def timed(value, now=None):
    """A copy of value with every "<name>_ago_s": n turned into "<name>": now - n seconds."""
    now = time.time() if now is None else now
    if isinstance(value, list):
        return [timed(v, now) for v in value]
    if not isinstance(value, dict):
        return value
    out = {}
    for k, v in value.items():
        if k.endswith("_ago_s") and isinstance(v, (int, float)):
            out[k[:-len("_ago_s")]] = iso_utc(now - v)
        else:
            out[k] = timed(v, now)
    return out


# devices ---------------------------------------------------------------------------------------

def _user_ref(w, uid):
    u = w.users.get(uid)
    return user_json(u) if u is not None else {"id": uid}


def _device_view(w, d):
    out = {k: v for k, v in d.items() if k not in ("user_id", "device_uid")}
    if "user" not in out and d.get("user_id") is not None:
        out["user"] = _user_ref(w, d["user_id"])
    return timed(out)


def _all_devices(ctx):
    """The admin records' devices, then those that signed in to this world."""
    w = ctx.world
    return state(ctx).devices + list(w.devices.values())


def _signed_out(d):
    return d.get("revoked") is True or d.get("removed") is True or d.get("status") == "removed"


def devices(ctx):
    w = ctx.world
    with w.lock:
        return json_response({"items": [_device_view(w, d) for d in _all_devices(ctx)]})


def device(ctx, did):
    w = ctx.world
    with w.lock:
        d = find(_all_devices(ctx), _int_id(did))
        if d is None:
            return not_found("That device")
        extra = dict(state(ctx).device_details.get(str(d["id"]), {}))
        downloads = extra.pop("downloads", [])
        events = extra.pop("events", [])
        view = _device_view(w, d)
        view.update(timed(extra))
        return json_response({"device": view, "downloads": timed(downloads), "events": timed(events)})


def revoke_device(ctx, did):
    """Signs a device out; with purge=1 deletes it and its history."""
    purge = ctx.q("purge")
    if purge not in (None, "1"):
        return bad("purge is 1 or absent.")
    w, st = ctx.world, state(ctx)
    with w.lock:
        d = find(_all_devices(ctx), _int_id(did))
        if d is None:
            return not_found("That device")
        if purge is None:
            d["revoked"] = True
        elif d in st.devices:
            st.devices.remove(d)
        else:
            w.devices.pop(d["id"], None)
    return no_content()


def push_queue(ctx, did):
    ids = ctx.json.get("media_file_ids")
    if not isinstance(ids, list) or not ids or not all(isinstance(i, int) and not isinstance(i, bool)
                                                        for i in ids):
        return bad("media_file_ids must be a list of ids.")
    w = ctx.world
    with w.lock:
        if find(_all_devices(ctx), _int_id(did)) is None:
            return not_found("That device")
        for mid in ids:
            w.push_queue.append({"id": w.next_id(), "device_id": _int_id(did), "media_file_id": mid})
    return ok(queued=len(ids))


def app_versions(ctx):
    """The admin record when one is set, else the devices grouped by platform and version."""
    w, st = ctx.world, state(ctx)
    with w.lock:
        if st.app_versions is not None:
            return json_response(timed(st.app_versions))
        groups = {}
        for d in _all_devices(ctx):
            if _signed_out(d) or not d.get("app_version"):
                continue
            key = (d.get("platform") or "", d["app_version"])
            u = _user_ref(w, d.get("user_id"))
            groups.setdefault(key, []).append({"name": d.get("name"), "user": u})
    items = [{"platform": p, "version": v, "too_old": False, "devices": ds}
             for (p, v), ds in sorted(groups.items())]
    return json_response({"items": items})


# overview, health and checklist ----------------------------------------------------------------

def _library(w):
    titles = list(w.titles.values())
    return {"movies": sum(1 for t in titles if t.get("kind", "movie") == "movie"),
            "shows": sum(1 for t in titles if t.get("kind") == "show"),
            "episodes": sum(len(s.get("episodes", [])) for t in titles for s in t.get("seasons", [])),
            "files": len(w.media), "total_bytes": sum(m.size() for m in w.media.values()),
            "unmatched": sum(1 for t in titles if not t.get("tmdb_id"))}


def overview(ctx):
    from .api_requests import open_count
    from .api_server import _info
    w, st = ctx.world, state(ctx)
    scan = api_setup.overview_scan(ctx)
    pending = open_count(ctx)
    with w.lock:
        library = _library(w)
        library.update(st.library or {})
        body = {"server": _info(ctx), "users": len(w.users), "titles": len(w.titles),
                "media_files": len(w.media), "online": ctx.app.hub.online(), "scan": scan,
                "library": library, "devices": [_device_view(w, d) for d in _all_devices(ctx)],
                "active_downloads": timed(st.active_downloads), "now_playing": timed(st.now_playing),
                "requests_open": pending, "version": w.server.get("version")}
    return json_response(body)


def health(ctx):
    w, st = ctx.world, state(ctx)
    with w.lock:
        missing = sum(1 for m in w.media.values() if not m.exists())
        body = {"titles": len(w.titles), "media_files": len(w.media), "missing_files": missing,
                "unmatched": sum(1 for t in w.titles.values() if not t.get("tmdb_id")),
                "scan": dict(api_setup.peek_scan(ctx))}
        body.update(timed(st.health))
    return json_response(body)


def checklist(ctx):
    w, st = ctx.world, state(ctx)
    with w.lock:
        if st.checklist is not None:
            return json_response(timed(st.checklist))
        items = [{"id": "first_scan", "label": "Scan your library", "done": bool(w.titles)},
                 {"id": "invites", "label": "Invite someone", "done": len(w.users) > 1},
                 {"id": "tmdb_key", "label": "Add a movie database key", "done": False,
                  "detail": "Posters and descriptions come from it."}]
    return json_response({"items": items, "done": all(i["done"] for i in items)})


def control(app, b):
    """POST /__test/admin: replaces the named admin records (CONTROL_KEYS); answers them."""
    class _Ctx:
        pass
    ctx = _Ctx()
    ctx.world, ctx.app = app.world, app
    unknown = set(b) - set(CONTROL_KEYS)
    if unknown:
        return error(400, "bad_request", "Unknown keys: %s" % ", ".join(sorted(unknown)))
    with app.world.lock:
        st = state(ctx)
        for k in CONTROL_KEYS:
            if k == "scan" and k in b:
                api_setup.set_scan(ctx, b[k])
            elif k in b:
                setattr(st, k, copy.deepcopy(b[k]))
        return json_response({k: getattr(st, k, None) for k in CONTROL_KEYS if k != "scan"})


def register(r):
    r.add("GET", "/api/admin/overview", overview)
    r.add("GET", "/api/admin/library/health", health)
    r.add("GET", "/api/admin/setup/checklist", checklist)
    r.add("GET", "/api/admin/devices", devices)
    r.add("GET", "/api/admin/devices/<did>", device)
    r.add("DELETE", "/api/admin/devices/<did>", revoke_device)
    r.add("POST", "/api/admin/devices/<did>/push-queue", push_queue)
    r.add("GET", "/api/admin/app-versions", app_versions)
