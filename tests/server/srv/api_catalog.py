"""Catalog basics and watch state and the shared list, enough for a demo."""

from .http import error, json_response
from .views import card_json, detail_json, episode_json, media_json, user_json, watch_state_put
from .util import iso_utc


def _uid(ctx):
    return ctx.user["id"] if ctx.user else None


def _int(text):
    try:
        return int(text)
    except (TypeError, ValueError):
        return None


# Sorted lists of a big (generated) catalog, so that the many pages a client asks at once
# do not each sort ten thousand titles; keyed by the title table itself, which a reset or a
# new generated catalog replaces.
_SORTED = {}
_CACHE_FROM = 1000


def _sorted_titles(ctx, kind=None, genre=None, q=None, sort="added", order="desc"):
    w = ctx.world
    if len(w.titles) < _CACHE_FROM:
        return _sort_titles(w, kind, genre, q, sort, order)
    key = (id(w.titles), len(w.titles), kind, genre, q, sort, order)
    found = _SORTED.get(key)
    if found is None:
        if len(_SORTED) > 64:
            _SORTED.clear()
        found = _SORTED[key] = _sort_titles(w, kind, genre, q, sort, order)
    return list(found)


def _sort_titles(w, kind, genre, q, sort, order):
    items = list(w.titles.values())
    if kind:
        items = [t for t in items if t.get("kind", "movie") == kind]
    if genre:
        items = [t for t in items if genre.lower() in (g.lower() for g in t.get("genres", []))]
    if q:
        items = [t for t in items if q.lower() in t.get("name", "").lower()]
    keys = {
        "added": lambda t: t.get("added_at") or "",
        "name": lambda t: t.get("name", "").casefold(),
        "year": lambda t: t.get("year") or 0,
        "rating": lambda t: t.get("rating") or 0,
    }
    items.sort(key=keys.get(sort, keys["added"]), reverse=(order != "asc"))
    return items


def titles(ctx):
    page = max(1, ctx.q_int("page", 1))
    size = max(1, min(500, ctx.q_int("page_size", 60)))
    with ctx.world.lock:
        items = _sorted_titles(ctx, ctx.q("kind"), ctx.q("genre"), ctx.q("q"), ctx.q("sort", "added"),
                               ctx.q("order", "desc"))
        cards = [card_json(ctx.world, t, _uid(ctx)) for t in items[(page - 1) * size: page * size]]
    return json_response({"items": cards, "total": len(items), "page": page, "page_size": size})


def title(ctx, tid):
    w = ctx.world
    with w.lock:
        t = w.titles.get(_int(tid))
        if t is None:
            return error(404, "not_found", "That title isn't here.")
        return json_response(detail_json(w, t, _uid(ctx)))


def letters(ctx):
    with ctx.world.lock:
        items = _sorted_titles(ctx, ctx.q("kind"), ctx.q("genre"), sort="name", order="asc")
    out = []
    for i, t in enumerate(items):
        first = (t.get("name") or "#")[:1].upper()
        letter = first if "A" <= first <= "Z" else "#"
        if out and out[-1]["letter"] == letter:
            out[-1]["count"] += 1
        else:
            out.append({"letter": letter, "index": i, "count": 1})
    return json_response({"letters": out})


def _matches(world, t, q):
    """By name, by a cast member's name, or by the year."""
    if q in t.get("name", "").casefold():
        return True
    if q == str(t.get("year") or ""):
        return True
    for c in t.get("cast", []):
        p = world.people.get(int(c["person_id"])) if "person_id" in c else None
        if q in ((p or c).get("name") or "").casefold():
            return True
    return False


def search(ctx):
    q = ctx.q("q", "").strip().casefold()
    w = ctx.world
    with w.lock:
        items = [t for t in _sorted_titles(ctx, sort="name", order="asc") if _matches(w, t, q)] if q else []
        return json_response({"items": [card_json(w, t, _uid(ctx)) for t in items]})


def media(ctx, mid):
    w = ctx.world
    m = w.media.get(_int(mid))
    if m is None:
        return error(404, "not_found", "That file isn't here.")
    return json_response(media_json(w, m))


def genres(ctx):
    names = sorted({g for t in ctx.world.titles.values() for g in t.get("genres", [])})
    return json_response({"genres": [{"name": n} for n in names]})


def home(ctx):
    w = ctx.world
    uid = _uid(ctx)
    with w.lock:
        newest = _sorted_titles(ctx)
        rows = []
        cont = []
        for (u, mid), ws in sorted(w.watch_states.items(), key=lambda kv: kv[1].get("updated_at", ""), reverse=True):
            m = w.media.get(mid)
            if u != uid or m is None or ws.get("completed"):
                continue
            t = w.titles.get(m.spec.get("title_id"))
            if t is None:
                continue
            item = {"title": card_json(w, t, uid), "media_file_id": mid,
                    "position_s": ws.get("position_s", 0), "duration_s": ws.get("duration_s", 0)}
            if m.spec.get("episode_id") is not None:
                found = w.find_episode(int(m.spec["episode_id"]))
                if found:
                    item["episode"] = episode_json(w, found[1], found[2], uid, full=False)
            cont.append(item)
        if cont:
            rows.append({"id": "continue", "title": "Continue watching", "type": "continue", "items": cont})
        rows.append({"id": "new", "title": "New on Ombla", "type": "titles",
                     "items": [card_json(w, t, uid) for t in newest[:20]]})
        for kind, rid, label in (("movie", "films", "Films"), ("show", "series", "Series")):
            items = [card_json(w, t, uid) for t in newest if t.get("kind", "movie") == kind]
            if items:
                rows.append({"id": rid, "title": label, "type": "titles", "items": items})
        if w.schedule:
            rows.append({"id": "schedule", "title": "Coming up", "type": "schedule", "items": w.schedule})
        for spec in w.home_rows:
            row = {k: spec[k] for k in ("id", "title", "kind", "note") if k in spec}
            row["type"] = spec.get("type", "titles")
            row["items"] = [card_json(w, w.titles[i], uid) for i in spec.get("title_ids", []) if i in w.titles]
            if spec.get("seed_id") in w.titles:
                row["seed"] = card_json(w, w.titles[spec["seed_id"]], uid)
            rows.append(row)
        hero = [detail_json(w, t, uid) for t in newest[:2]]
    return json_response({"hero": hero, "rows": rows})


def schedule(ctx):
    return json_response({"items": ctx.world.schedule})


def plan_from_schedule(ctx, eid):
    """Plans a movie date for a schedule entry: the date comes back with `request_notes`, and the
    entry lists the plan from now on. The body is in the request record with its key order."""
    w = ctx.world
    body = ctx.json if isinstance(ctx.json, dict) else {}
    with w.lock:
        entry = next((e for e in w.schedule if e.get("id") == _int(eid)), None)
        if entry is None:
            return error(404, "not_found", "No such schedule entry.")
        guests = [w.users[g] for g in body.get("guest_ids") or [] if g in w.users]
        starts = body.get("starts_at") or entry.get("date")
        w.next_date_id = getattr(w, "next_date_id", 900) + 1
        date_id = w.next_date_id
        title = entry.get("title") or {"id": 0, "name": entry.get("display_name", "")}
        entry.setdefault("plans", []).append(
            {"date_id": date_id, "starts_at": starts, "with": [user_json(u) for u in guests]})
        notes = []
        if body.get("request") is True:
            notes.append("We asked for %s; it downloads once it arrives." % entry.get("display_name", "it"))
        answer = {"id": date_id, "title": title, "starts_at": starts,
                  "created_by": user_json(ctx.user) if ctx.user else {},
                  "status": "proposed", "guests": [{"user": user_json(u), "response": "pending"} for u in guests],
                  "items": [], "request_notes": notes}
    return json_response(answer)


def collections(ctx):
    return json_response({"items": ctx.world.collections})


def watch_states(ctx):
    uid = _uid(ctx)
    with ctx.world.lock:
        items = [dict(ws) for (u, _), ws in ctx.world.watch_states.items() if u == uid]
    return json_response({"items": items})


def put_watch_state(ctx, mid):
    w = ctx.world
    m = w.media.get(_int(mid))
    if m is None:
        return error(404, "not_found", "That file isn't here.")
    with w.lock:
        return json_response(watch_state_put(w, _uid(ctx), m.id, ctx.json))


def watchlist(ctx):
    """The titles the people of the request's group want, each with those people.

    `of` is the group's size; `all` (and its older name `both`) says every one of them
    wants it; `wanted_by` counts them."""
    from .api_watch import group_of
    w = ctx.world
    group = group_of(ctx)
    if group is None:
        return error(404, "not_found", "No such circle.")
    _, ids = group
    with w.lock:
        by_title = {}
        for uid in ids:
            for e in w.watchlist.get(uid, []):
                rec = by_title.setdefault(e["title_id"], {"users": [], "added_at": e["added_at"]})
                if uid in w.users:
                    rec["users"].append(user_json(w.users[uid]))
                rec["added_at"] = max(rec["added_at"], e["added_at"])
        of = max(1, len(ids))
        items = []
        for tid, r in by_title.items():
            if tid not in w.titles:
                continue
            everyone = len(r["users"]) >= of
            items.append({"title": card_json(w, w.titles[tid], _uid(ctx)), "users": r["users"],
                          "added_at": r["added_at"], "all": everyone, "both": everyone,
                          "wanted_by": len(r["users"]), "of": of})
    return json_response({"items": items})


def watchlist_put(ctx, tid):
    w = ctx.world
    t = _int(tid)
    if t not in w.titles:
        return error(404, "not_found", "That title isn't here.")
    with w.lock:
        entries = w.watchlist.setdefault(_uid(ctx), [])
        if not any(e["title_id"] == t for e in entries):
            entries.append({"title_id": t, "added_at": iso_utc()})
    return json_response({"ok": True})


def watchlist_delete(ctx, tid):
    w = ctx.world
    t = _int(tid)
    with w.lock:
        entries = w.watchlist.get(_uid(ctx), [])
        w.watchlist[_uid(ctx)] = [e for e in entries if e["title_id"] != t]
    return json_response({"ok": True})


def register(r):
    r.add("GET", "/api/titles", titles)
    r.add("GET", "/api/titles/letters", letters)
    r.add("GET", "/api/titles/<tid>", title)
    r.add("GET", "/api/search", search)
    r.add("GET", "/api/media/<mid>", media)
    r.add("GET", "/api/genres", genres)
    r.add("GET", "/api/home", home)
    r.add("GET", "/api/schedule", schedule)
    r.add("POST", "/api/schedule/<eid>/plan", plan_from_schedule)
    r.add("GET", "/api/collections", collections)
    r.add("GET", "/api/watch-state", watch_states)
    r.add("PUT", "/api/watch-state/<mid>", put_watch_state)
    r.add("GET", "/api/watchlist", watchlist)
    r.add("PUT", "/api/watchlist/<tid>", watchlist_put)
    r.add("DELETE", "/api/watchlist/<tid>", watchlist_delete)
