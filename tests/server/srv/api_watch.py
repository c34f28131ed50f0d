"""Watch history and the group a group-scoped request is about (yearly recaps: api_recap.py)."""

from .http import json_response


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


def register(r):
    r.add("POST", "/api/watch-history", post_watch_history)
