"""The activity feed, the avatar packs as the picker reads them, and the weekly streak.

Feed items come from the fixture's `feed` list (rebuilt at each reset): `user_id` (who did it),
`kind`, `title_id`, optional `episode_id`, `extra` and `for` (the user ids that see it; everyone
but the actor when absent). An item with `no_title` is served without its title object, so a client
has one to drop. `POST /__test/feed` {username or user_id, item?} adds the item (when given) and
sends `feed` to that user's live streams.

`GET /api/avatar-packs` lists the admin pack store (api_admin_packs.py); an avatar without its own
`url` gets `/art/avatar-packs/<pack>/<avatar>.png`, served from the art folder like any artwork.
`POST /__test/avatar_packs` {packs} replaces the store with packs taken as given (a `url` may be a
full address, or missing). `PUT /api/auth/me/avatar` with "pack:<avatar id>" stores that picture's
address as the user's avatar.

`GET /api/streak` answers the fixture's `streaks` entry of the caller (`user_id` and the streak
keys), else a streak of no weeks; it keeps the group query's parameters as `group`.
"""

import copy

from .api_admin_state import state as admin_state
from .http import error, json_response
from .live import frame
from .views import card_json, episode_json, user_json


def _seed(ctx):
    w = ctx.world
    with w.lock:
        st = getattr(w, "_feed_state", None)
        if st is None or st["generation"] != ctx.app.generation:
            st = {"generation": ctx.app.generation, "items": copy.deepcopy(w.feed_seed)}
            w._feed_state = st
        return st


def _user_ref(w, uid):
    u = w.users.get(uid, {"id": uid})
    ref = user_json(u)
    if "label" in u:
        ref["label"] = u["label"]
    return ref


def _episode(w, title, episode_id):
    for season, ep in w.episodes_of(title):
        if int(ep["id"]) == int(episode_id):
            return episode_json(w, season, ep, None, full=False)
    return None


def _item_json(w, item, me):
    out = {"kind": item.get("kind"), "user": _user_ref(w, int(item["user_id"]))}
    title = w.titles.get(int(item["title_id"])) if item.get("title_id") is not None else None
    if title is not None and not item.get("no_title"):
        out["title"] = card_json(w, title, me)
        if item.get("episode_id") is not None:
            ep = _episode(w, title, item["episode_id"])
            if ep is not None:
                out["episode"] = ep
    if "extra" in item:
        out["extra"] = item["extra"]
    if "at" in item:
        out["at"] = item["at"]
    return out


def feed(ctx):
    w = ctx.world
    me = ctx.user["id"]
    items = []
    with w.lock:
        for item in _seed(ctx)["items"]:
            audience = item.get("for")
            if audience is None and int(item["user_id"]) == me:
                continue
            if audience is not None and me not in audience:
                continue
            items.append(_item_json(w, item, me))
    return json_response({"items": items})


def control_feed(ctx, b):
    w = ctx.world
    u = w.user_by_name(b["username"]) if "username" in b else w.users.get(int(b["user_id"]))
    if u is None:
        return error(404, "not_found", "No such user.")
    if isinstance(b.get("item"), dict):
        with w.lock:
            _seed(ctx)["items"].insert(0, dict(b["item"]))
    delivered = ctx.app.hub.push(frame("feed", {}), user_id=u["id"])
    return json_response({"delivered": delivered})


def _pack_json(p):
    avatars = []
    for a in p.get("avatars", []):
        out = {k: v for k, v in a.items() if k != "no_url"}
        if "url" not in a and not a.get("no_url"):
            out["url"] = "/art/avatar-packs/%s/%s.png" % (p["id"], a["id"])
        avatars.append(out)
    return {"id": p["id"], "name": p.get("name"), "avatars": avatars}


def avatar_packs(ctx):
    with ctx.world.lock:
        packs = list(admin_state(ctx).avatar_packs.values())
        return json_response({"items": [_pack_json(p) for p in packs]})


def control_avatar_packs(ctx, b):
    packs = b.get("packs")
    if not isinstance(packs, list):
        return error(400, "bad_request", "Give packs.")
    with ctx.world.lock:
        admin_state(ctx).avatar_packs = {p["id"]: copy.deepcopy(p) for p in packs}
    return json_response({"packs": [p["id"] for p in packs]})


def pack_picture(ctx, value):
    """The address a "pack:<avatar id>" value names, or None."""
    aid = value[len("pack:"):]
    with ctx.world.lock:
        for p in admin_state(ctx).avatar_packs.values():
            for a in _pack_json(p)["avatars"]:
                if str(a.get("id")) == aid and a.get("url"):
                    return a["url"]
    return None


def streak(ctx):
    w = ctx.world
    me = ctx.user["id"]
    body = {"weeks": 0, "best": 0, "this_week": False}
    for s in w.streaks_seed:
        if int(s.get("user_id", -1)) == me:
            body = {k: v for k, v in s.items() if k != "user_id"}
    group = {k: ctx.q(k) for k in ("with", "circle", "scope") if ctx.q(k) is not None}
    if group:
        body["group_query"] = group
    return json_response(body)


def register(r):
    r.add("GET", "/api/feed", feed)
    r.add("GET", "/api/avatar-packs", avatar_packs)
    r.add("GET", "/api/streak", streak)
