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
keys), else a streak of no weeks; it keeps the group query's parameters as `group_query`. An entry
may name its group as `for` ("" for no query, "auto" for `scope=auto`, "c<circle id>",
"w<user ids joined by '-'>"); one that names the asked group wins over one that names none.
`week_ends_in_s` gives `week_ends_at` as that many seconds after the server's clock.
`GET /api/badges` answers the caller's entries of the fixture's `badges` the same way
(`user_id`, `for`, then the badge keys), as `items`.
`POST /__test/streak` {username, for?, ...streak keys} replaces the caller's entry for that group.
`POST /__test/badge` {username, id, for?} sets the badge's `earned_at` to now and sends `badge`
with the badge to that user's live streams (404 for an unknown badge).
"""

import copy
import time

from .api_admin_state import state as admin_state
from .http import error, json_response
from .live import frame
from .util import iso_utc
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


def _group_of(ctx):
    """The asked group as the fixture names it: "", "auto", "c<id>" or "w<ids>"."""
    if ctx.q("scope") is not None:
        return ctx.q("scope")
    if ctx.q("circle") is not None:
        return "c" + ctx.q("circle")
    if ctx.q("with") is not None:
        return "w" + "-".join(x for x in ctx.q("with").split(",") if x)
    return ""


def _fun_state(ctx):
    """The streaks and badges of this reset, changed by the controls."""
    w = ctx.world
    st = getattr(w, "_fun_state", None)
    if st is None or st["generation"] != ctx.app.generation:
        st = {"generation": ctx.app.generation, "streaks": copy.deepcopy(w.streaks_seed),
              "badges": copy.deepcopy(getattr(w, "badges_seed", []))}
        w._fun_state = st
    return st


def _for_group(entries, me, group):
    """The caller's entries for the group: those naming it, else those naming none."""
    mine = [e for e in entries if int(e.get("user_id", -1)) == me]
    named = [e for e in mine if e.get("for") == group]
    return named or [e for e in mine if "for" not in e]


def _public(entry):
    out = {k: v for k, v in entry.items() if k not in ("user_id", "for", "week_ends_in_s")}
    if "week_ends_in_s" in entry:
        out["week_ends_at"] = iso_utc(time.time() + float(entry["week_ends_in_s"]))
    return out


def streak(ctx):
    w = ctx.world
    me = ctx.user["id"]
    body = {"weeks": 0, "best": 0, "this_week": False}
    with w.lock:
        found = _for_group(_fun_state(ctx)["streaks"], me, _group_of(ctx))
        if found:
            body = _public(found[-1])
    group = {k: ctx.q(k) for k in ("with", "circle", "scope") if ctx.q(k) is not None}
    if group:
        body["group_query"] = group
    return json_response(body)


def badges(ctx):
    w = ctx.world
    with w.lock:
        found = _for_group(_fun_state(ctx)["badges"], ctx.user["id"], _group_of(ctx))
        return json_response({"items": [_public(b) for b in found]})


def _control_user(ctx, b):
    w = ctx.world
    return w.user_by_name(b["username"]) if "username" in b else w.users.get(int(b.get("user_id", -1)))


def control_streak(ctx, b):
    u = _control_user(ctx, b)
    if u is None:
        return error(404, "not_found", "No such user.")
    entry = {k: v for k, v in b.items() if k not in ("username",)}
    entry["user_id"] = u["id"]
    with ctx.world.lock:
        streaks = _fun_state(ctx)["streaks"]
        streaks[:] = [s for s in streaks
                      if not (int(s.get("user_id", -1)) == u["id"] and s.get("for") == entry.get("for"))]
        streaks.append(entry)
    return json_response(_public(entry))


def control_badge(ctx, b):
    u = _control_user(ctx, b)
    if u is None:
        return error(404, "not_found", "No such user.")
    with ctx.world.lock:
        found = [x for x in _fun_state(ctx)["badges"]
                 if int(x.get("user_id", -1)) == u["id"] and x.get("id") == b.get("id")
                 and ("for" not in b or x.get("for") == b["for"])]
        if not found:
            return error(404, "not_found", "No such badge.")
        for x in found:
            x["earned_at"] = iso_utc()
        badge = _public(found[0])
    delivered = ctx.app.hub.push(frame("badge", {"badge": badge}), user_id=u["id"])
    return json_response({"badge": badge, "delivered": delivered})


def register(r):
    r.add("GET", "/api/feed", feed)
    r.add("GET", "/api/avatar-packs", avatar_packs)
    r.add("GET", "/api/streak", streak)
    r.add("GET", "/api/badges", badges)
