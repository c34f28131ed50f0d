"""Catch-up: the series in which someone of the asked group is ahead of someone else.

Items come from the fixture's `catchup` list (rebuilt at each reset): `title_id` (a series of the
world), `people` ([{`user_id`, `last_episode_id`?}] in the order served), `behind` (a user id or
absent), `gap` and `together_next_episode_id` (absent: no next shared episode). `GET /api/catchup`
answers the items in which the caller is one of the people and every person belongs to the asked
group (`with`, `circle` or `scope`, as the watch history reads them), as `items`, with the group
query it got under `group_query`. `POST /__test/catchup` {items} replaces the list until the next reset.
"""

import copy

from .api_watch import group_of
from .http import error, json_response
from .views import card_json, episode_json, user_json


def _items(ctx):
    w = ctx.world
    st = getattr(w, "_catchup_state", None)
    if st is None or st["generation"] != ctx.app.generation:
        raw = getattr(w, "catchup_seed", None)
        st = {"generation": ctx.app.generation, "items": copy.deepcopy(raw or [])}
        w._catchup_state = st
    return st["items"]


def _episode(w, title, episode_id):
    for season, ep in w.episodes_of(title):
        if int(ep["id"]) == int(episode_id):
            return episode_json(w, season, ep, None, full=False)
    return None


def _item_json(ctx, item):
    w = ctx.world
    title = w.titles.get(int(item.get("title_id", -1)))
    if title is None:
        return None
    people = []
    for p in item.get("people", []):
        u = w.users.get(int(p["user_id"]))
        if u is None:
            continue
        row = {"user": user_json(u)}
        if p.get("last_episode_id") is not None:
            last = _episode(w, title, p["last_episode_id"])
            if last is not None:
                row["last"] = last
        people.append(row)
    out = {"title": card_json(w, title, ctx.user["id"]), "people": people, "gap": int(item.get("gap", 0))}
    if item.get("behind") is not None:
        out["behind"] = int(item["behind"])
    if item.get("together_next_episode_id") is not None:
        nxt = _episode(w, title, item["together_next_episode_id"])
        if nxt is not None:
            out["together_next"] = nxt
    return out


def catchup(ctx):
    w = ctx.world
    group = group_of(ctx)
    if group is None:
        return error(404, "not_found", "That circle is gone.")
    members = set(group[1])
    me = ctx.user["id"]
    out = []
    with w.lock:
        for item in _items(ctx):
            ids = [int(p["user_id"]) for p in item.get("people", [])]
            if me not in ids or not set(ids) <= members:
                continue
            body = _item_json(ctx, item)
            if body is not None:
                out.append(body)
    answer = {"items": out}
    query = {k: ctx.q(k) for k in ("with", "circle", "scope") if ctx.q(k) is not None}
    if query:
        answer["group_query"] = query
    return json_response(answer)


def control_catchup(ctx, b):
    items = b.get("items")
    if not isinstance(items, list):
        return error(400, "bad_request", "Give items.")
    with ctx.world.lock:
        _items(ctx)
        ctx.world._catchup_state["items"] = copy.deepcopy(items)
    return json_response({"count": len(items)})


def register(r):
    r.add("GET", "/api/catchup", catchup)
