"""Sealed ratings of a title.

The fixture's `rating_groups` lists who rates a title together (`title_id`, `users`); a title
without one is rated by its caller alone. `ratings` holds ratings already given (`title_id`,
`user_id`, `stars`, `note`, `created_at`). The ratings stay sealed until everybody listed has
rated; then they are `revealed`. `GET /api/titles/<tid>/ratings` answers {mine, others
[{user, rated, rating?}], revealed}, an other's `rating` only once revealed.
`PUT /api/titles/<tid>/rating` {stars (0.5..5 in halves), note?} saves the caller's rating, sends
`rating` {title_id, user_id} to the others listed and, when that completes the title,
`rating_reveal` {title_id} to everybody listed; it answers the caller's new view.
"""

import copy

from .http import error, json_response
from .live import frame
from .util import iso_utc
from .views import user_json


def _state(ctx):
    w = ctx.world
    st = getattr(w, "_ratings_state", None)
    if st is None or st["generation"] != ctx.app.generation:
        st = {"generation": ctx.app.generation,
              "ratings": copy.deepcopy(getattr(w, "ratings_seed", [])),
              "groups": copy.deepcopy(getattr(w, "rating_groups_seed", []))}
        w._ratings_state = st
    return st


def _listed(st, tid, me):
    for g in st["groups"]:
        if int(g["title_id"]) == tid and me in [int(u) for u in g["users"]]:
            return [int(u) for u in g["users"]]
    return [me]


def _rating_of(st, tid, uid):
    for r in st["ratings"]:
        if int(r["title_id"]) == tid and int(r["user_id"]) == uid:
            return r
    return None


def _rating_json(w, r):
    out = {"user": user_json(w.users.get(int(r["user_id"]), {"id": r["user_id"]})),
           "stars": r["stars"], "created_at": r.get("created_at")}
    if r.get("note"):
        out["note"] = r["note"]
    return out


def _view(ctx, st, tid, me):
    w = ctx.world
    listed = _listed(st, tid, me)
    revealed = all(_rating_of(st, tid, u) is not None for u in listed) and len(listed) > 1
    mine = _rating_of(st, tid, me)
    others = []
    for uid in listed:
        if uid == me:
            continue
        r = _rating_of(st, tid, uid)
        entry = {"user": user_json(w.users.get(uid, {"id": uid})), "rated": r is not None}
        if r is not None and revealed:
            entry["rating"] = _rating_json(w, r)
        others.append(entry)
    return {"mine": _rating_json(w, mine) if mine else None, "others": others, "revealed": revealed}


def _title_id(ctx, tid):
    try:
        tid = int(tid)
    except ValueError:
        return None
    return tid if tid in ctx.world.titles else None


def ratings(ctx, tid):
    tid = _title_id(ctx, tid)
    if tid is None:
        return error(404, "not_found", "That title isn't here.")
    with ctx.world.lock:
        return json_response(_view(ctx, _state(ctx), tid, ctx.user["id"]))


def rate(ctx, tid):
    tid = _title_id(ctx, tid)
    if tid is None:
        return error(404, "not_found", "That title isn't here.")
    b = ctx.json or {}
    stars = b.get("stars")
    if not isinstance(stars, (int, float)) or isinstance(stars, bool) or not 0.5 <= stars <= 5 \
            or (stars * 2) != int(stars * 2):
        return error(400, "bad_request", "Give stars from 0.5 to 5 in halves.")
    note = b.get("note")
    if note is not None and (not isinstance(note, str) or len(note) > 140):
        return error(400, "bad_request", "A note is text of at most 140 characters.")
    me = ctx.user["id"]
    with ctx.world.lock:
        st = _state(ctx)
        was_revealed = _view(ctx, st, tid, me)["revealed"]
        st["ratings"] = [r for r in st["ratings"]
                         if not (int(r["title_id"]) == tid and int(r["user_id"]) == me)]
        st["ratings"].append({"title_id": tid, "user_id": me, "stars": stars, "note": note,
                              "created_at": iso_utc()})
        view = _view(ctx, st, tid, me)
        listed = _listed(st, tid, me)
    for uid in listed:
        if uid != me:
            ctx.app.hub.push(frame("rating", {"title_id": tid, "user_id": me}), user_id=uid)
    if view["revealed"] and not was_revealed:
        for uid in listed:
            ctx.app.hub.push(frame("rating_reveal", {"title_id": tid}), user_id=uid)
    return json_response(view)


def register(r):
    r.add("GET", "/api/titles/<tid>/ratings", ratings)
    r.add("PUT", "/api/titles/<tid>/rating", rate)
