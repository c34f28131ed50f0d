"""Media requests of the signed-in user and the movie-database catalogue they are made from.

One store with the admin request routes (approve, decline and retry act on the same records). The
catalogue is the fixture's "tmdb" list, else a small built-in one; "media_requests" in the fixture
seeds requests (each with its "user_id").
"""

import copy
import time

from .api_admin_state import find, no_content, state
from .http import error, json_response
from .util import iso_utc
from .views import user_json

# Films and shows of the movie database; title_id names the library title the server has of it.
TMDB = [
    {"tmdb_id": 601, "kind": "movie", "name": "Dune", "year": 2021, "rating": 8.0,
     "overview": "A noble family is handed the most dangerous planet in the universe.",
     "poster_url": "/art/titles/1/poster.jpg", "backdrop_url": "/art/titles/1/backdrop.jpg",
     "runtime_min": 155, "genres": ["Science Fiction", "Adventure"]},
    {"tmdb_id": 602, "kind": "movie", "name": "Dune: Part Two", "year": 2024, "rating": 8.3,
     "overview": "The story goes on in the desert.", "poster_url": "/art/titles/2/poster.jpg",
     "runtime_min": 166, "genres": ["Science Fiction"]},
    {"tmdb_id": 603, "kind": "movie", "name": "Alpha Film", "year": 2020, "rating": 6.1,
     "overview": "The library has this one.", "title_id": 1, "runtime_min": 96, "genres": ["Drama"]},
    {"tmdb_id": 701, "kind": "show", "name": "Dune Prophecy", "year": 2024, "rating": 7.1,
     "overview": "Two sisters and a secret order.", "poster_url": "/art/titles/3/poster.jpg",
     "genres": ["Drama", "Science Fiction"],
     "seasons": [{"season_number": 0, "name": "Specials", "episode_count": 2},
                 {"season_number": 1, "name": "Season 1", "episode_count": 6, "air_date": "2024-11-17"},
                 {"season_number": 2, "name": "Season 2", "episode_count": 1},
                 {"season_number": 3, "name": "Season 3", "episode_count": 8, "air_date": "2026-03-01"}]},
    {"tmdb_id": 702, "kind": "show", "name": "Gamma Show", "year": 2019, "rating": 7.7,
     "overview": "The library has its first season.", "title_id": 3, "genres": ["Comedy"],
     "seasons": [{"season_number": 1, "name": "Season 1", "episode_count": 2, "air_date": "2019-04-02"},
                 {"season_number": 2, "name": "Season 2", "episode_count": 10, "air_date": "2021-04-02"}]},
]

RESULT_KEYS = ("tmdb_id", "kind", "name", "year", "poster_url", "backdrop_url", "rating", "overview")
DETAIL_KEYS = RESULT_KEYS + ("runtime_min", "genres")
# What a test may set on a request.
CONTROL_KEYS = ("status", "progress", "eta_s", "available_count", "total_count", "status_detail",
                "admin_note", "title_id", "auto_download", "seasons", "name")


def _world_lists(w):
    """The catalogue and the seeded requests of the world, made once per load."""
    cat = getattr(w, "_tmdb", None)
    if cat is None or getattr(w, "_tmdb_loaded", None) != w.loaded_at:
        cat = copy.deepcopy(w.tmdb_seed if w.tmdb_seed is not None else TMDB)
        w._tmdb = cat
        w._tmdb_loaded = w.loaded_at
    return cat


def _store(ctx):
    """The one request store, seeded from the fixture on first use after each reset."""
    w = ctx.world
    with w.lock:
        st = state(ctx)
        if not getattr(st, "media_seeded", False):
            # The admin seed's own requests speak the same fields.
            for r in st.requests:
                _complete(r)
            for r in w.media_requests_seed:
                st.requests.append(_complete(dict(r)))
            st.media_seeded = True
        return st.requests


def _complete(r):
    r.setdefault("note", "")
    r.setdefault("auto_download", True)
    r.setdefault("admin_note", "")
    r.setdefault("status", "pending")
    r.setdefault("created_at", iso_utc())
    if "name" not in r and "title" in r:
        r["name"] = r["title"]
    return r


def _mine(ctx):
    me = ctx.user["id"]
    return [r for r in _store(ctx) if r.get("user_id") == me]


def _open(r):
    return r.get("status") in ("pending", "approved", "downloading", "partially_available")


def _own_request(ctx, entry):
    """The user's latest request for the entry, preferring open ones."""
    mine = [r for r in _mine(ctx) if r.get("tmdb_id") == entry["tmdb_id"] and r.get("kind") == entry["kind"]]
    opened = [r for r in mine if _open(r)]
    pick = (opened or mine or [None])[-1]
    return pick


def _result(ctx, entry, keys):
    out = {k: entry[k] for k in keys if k in entry}
    out["in_library"] = bool(entry.get("title_id"))
    if entry.get("title_id"):
        out["title_id"] = entry["title_id"]
    own = _own_request(ctx, entry)
    if own is not None:
        out["request"] = {"id": own["id"], "status": own["status"]}
    return out


def tmdb_search(ctx):
    q = (ctx.q("q") or "").strip().lower()
    kind = ctx.q("kind")
    w = ctx.world
    with w.lock:
        items = [_result(ctx, e, RESULT_KEYS) for e in _world_lists(w)
                 if q and q in e["name"].lower() and (kind is None or e["kind"] == kind)]
    return json_response({"items": items})


def tmdb_detail(ctx, kind, tid):
    w = ctx.world
    try:
        tid = int(tid)
    except ValueError:
        return error(404, "not_found", "No such title.")
    with w.lock:
        entry = next((e for e in _world_lists(w) if e["kind"] == kind and e["tmdb_id"] == tid), None)
        if entry is None:
            return error(404, "not_found", "No such title.")
        out = _result(ctx, entry, DETAIL_KEYS)
        if kind == "show":
            out["seasons"] = copy.deepcopy(entry.get("seasons", []))
    return json_response(out)


def list_requests(ctx):
    """The caller's requests, newest first; an admin gets everyone's, each naming its requester."""
    w = ctx.world
    with w.lock:
        if w.is_admin(ctx.user):
            items = copy.deepcopy(sorted(_store(ctx), key=lambda r: -r["id"]))
            for r in items:
                u = w.users.get(r.get("user_id"))
                if u is not None and "user" not in r:
                    r["user"] = user_json(u)
        else:
            items = copy.deepcopy(sorted(_mine(ctx), key=lambda r: -r["id"]))
        return json_response({"items": items})


def open_count(ctx):
    """How many requests wait for an admin's answer."""
    with ctx.world.lock:
        return sum(1 for r in _store(ctx) if r.get("status") == "pending")


def _this_month(r):
    return r.get("created_at", "")[:7] == iso_utc()[:7]


def create_request(ctx):
    b = ctx.json if isinstance(ctx.json, dict) else {}
    u = ctx.user
    w = ctx.world
    tmdb_id, kind = b.get("tmdb_id"), b.get("kind")
    if not isinstance(tmdb_id, int) or kind not in ("movie", "show"):
        return error(400, "bad_request", "Send tmdb_id and kind.")
    if u.get("requests_enabled") is False:
        return error(403, "forbidden", "Requests are off for you.")
    with w.lock:
        limit = u.get("request_limit")
        if isinstance(limit, int) and sum(1 for r in _mine(ctx) if _this_month(r)) >= limit:
            return error(429, "too_many_attempts", "Slow down.")
        entry = next((e for e in _world_lists(w) if e["kind"] == kind and e["tmdb_id"] == tmdb_id), None)
        same = [r for r in _mine(ctx) if r.get("tmdb_id") == tmdb_id and r.get("kind") == kind and _open(r)]
        if same:
            return error(409, "conflict", "You already asked for this.", request=copy.deepcopy(same[-1]))
        # A film the server has: nothing to ask for (a show may still lack seasons).
        if entry is not None and entry.get("title_id") and kind == "movie":
            return error(409, "conflict", "It's already in the library.", title_id=entry["title_id"])
        # A catalogue entry marked so stands for a title the server took care of some other way.
        if entry is not None and entry.get("conflict") == "bare":
            return error(409, "conflict", "Already handled.")
        seasons = b.get("seasons")
        r = _complete({
            "id": w.next_id(), "user_id": u["id"], "tmdb_id": tmdb_id, "kind": kind,
            "name": entry["name"] if entry else "TMDB %d" % tmdb_id,
            "year": entry.get("year") if entry else None,
            "poster_url": entry.get("poster_url") if entry else None,
            "backdrop_url": entry.get("backdrop_url") if entry else None,
            "note": (b.get("note") or "").strip(), "seasons": seasons if kind == "show" else None,
            "auto_download": b.get("auto_download", True) is not False,
            "status": "approved" if u.get("auto_approve") else "pending",
        })
        r = {k: v for k, v in r.items() if v is not None}
        _store(ctx).append(r)
        return json_response(copy.deepcopy(r), 201)


def cancel_request(ctx, rid):
    with ctx.world.lock:
        try:
            r = find(_mine(ctx), int(rid))
        except ValueError:
            r = None
        if r is None:
            return error(404, "not_found", "That request is gone.")
        _store(ctx).remove(r)
    return no_content()


def auto_queue(ctx):
    """The media files of the user's available auto-download requests, for the heartbeat."""
    w = ctx.world
    out = []
    with w.lock:
        for r in _mine(ctx):
            if not r.get("auto_download", True) or not r.get("title_id"):
                continue
            if r.get("status") not in ("available", "partially_available"):
                continue
            t = w.titles.get(int(r["title_id"]))
            if t is None:
                continue
            files = list(t.get("files", []))
            for s in t.get("seasons", []):
                if r.get("seasons") and s.get("season_number") not in r["seasons"]:
                    continue
                files += [e["file"] for e in s.get("episodes", []) if e.get("file")]
            out += [{"schedule_id": 0, "media_file_id": f} for f in files]
    return out


def control(app, b):
    """POST /__test/media_requests: user settings ("username" with requests_enabled, auto_approve,
    request_limit), a request's fields ("id" with CONTROL_KEYS), a catalogue entry ("tmdb":
    {tmdb_id, kind, ...keys to set}), or more requests ("add": [request, ...], each with its
    "user_id"; "id" is given when absent)."""
    w = app.world

    class _Ctx:
        pass
    ctx = _Ctx()
    ctx.world, ctx.app = w, app
    with w.lock:
        if "username" in b:
            u = w.user_by_name(b["username"])
            if u is None:
                return error(404, "not_found", "No such user.")
            for k in ("requests_enabled", "auto_approve", "request_limit"):
                if k in b:
                    u[k] = b[k]
        if "id" in b:
            r = find(_store(ctx), int(b["id"]))
            if r is None:
                return error(404, "not_found", "No such request.")
            for k in CONTROL_KEYS:
                if k in b:
                    if b[k] is None:
                        r.pop(k, None)
                    else:
                        r[k] = b[k]
        for r in b.get("add", []):
            r = dict(r)
            r.setdefault("id", w.next_id())
            _store(ctx).append(_complete(r))
        if isinstance(b.get("tmdb"), dict):
            t = b["tmdb"]
            e = next((e for e in _world_lists(w) if e["kind"] == t["kind"] and e["tmdb_id"] == t["tmdb_id"]), None)
            if e is None:
                e = {"tmdb_id": t["tmdb_id"], "kind": t["kind"]}
                _world_lists(w).append(e)
            e.update(t)
        return json_response({"items": copy.deepcopy(_store(ctx))})


def register(r):
    r.add("GET", "/api/tmdb/search", tmdb_search)
    r.add("GET", "/api/tmdb/<kind>/<tid>", tmdb_detail)
    r.add("GET", "/api/requests", list_requests)
    r.add("POST", "/api/requests", create_request)
    r.add("DELETE", "/api/requests/<rid>", cancel_request)
