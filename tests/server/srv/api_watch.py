"""Watch history, the group a group-scoped request is about, and yearly recaps."""

from .http import error, json_response
from .views import user_json


def group_of(ctx):
    """(kind, member ids in order) of the request's group query.

    `with` (picked ids, the caller first) wins over `circle`, a circle over `scope`
    ("me" is the caller alone, "server" everyone); without any of them the group is
    everyone on the server. None when a named circle does not exist."""
    w = ctx.world
    me = ctx.user["id"] if ctx.user else None
    picked = ctx.q("with")
    if picked:
        ids = [me]
        for part in picked.split(","):
            try:
                uid = int(part)
            except ValueError:
                continue
            if uid in w.users and uid not in ids:
                ids.append(uid)
        return "with", ids
    circle = ctx.q("circle")
    if circle is not None:
        try:
            c = w.circles.get(int(circle))
        except ValueError:
            c = None
        if c is None:
            return None
        ids = [me] + [int(u) for u in c.get("members", []) if int(u) != me and int(u) in w.users]
        return "circle", ids
    scope = ctx.q("scope")
    if scope == "me":
        return "me", [me]
    return ("server" if scope == "server" else "default"), sorted(w.users)


def post_watch_history(ctx):
    w = ctx.world
    entry = dict(ctx.json)
    entry["user_id"] = ctx.user["id"]
    with w.lock:
        w.watch_history.append(entry)
    return json_response({"ok": True}, 201)


def recap_years(ctx):
    years = sorted({int(r["year"]) for r in ctx.world.recaps}, reverse=True)
    return json_response({"years": years})


def recap(ctx):
    w = ctx.world
    year = ctx.q_int("year", 0)
    found = next((r for r in w.recaps if int(r["year"]) == year), None)
    if found is None:
        return error(404, "not_found", "There's no recap for that year.")
    group = group_of(ctx)
    if group is None:
        return error(404, "not_found", "No such circle.")
    kind, ids = group
    with w.lock:
        people = []
        for p in found.get("people", []):
            uid = int(p.get("user_id", 0))
            if uid in ids and uid in w.users:
                row = {k: v for k, v in p.items() if k != "user_id"}
                row["user"] = user_json(w.users[uid])
                people.append(row)
        body = {k: v for k, v in found.items() if k not in ("people", "year")}
        body.update({"year": year, "people": people,
                     "group": {"kind": kind, "people": [user_json(w.users[u]) for u in ids if u in w.users]}})
        if kind == "circle":
            body["group"]["circle_id"] = int(ctx.q("circle"))
    return json_response(body)


def register(r):
    r.add("POST", "/api/watch-history", post_watch_history)
    r.add("GET", "/api/recap/years", recap_years)
    r.add("GET", "/api/recap", recap)
