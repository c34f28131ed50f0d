"""The social world shared by every user: connections (partners, labels, follows), connection
requests and introductions, blocks, member invites, circles with roles and invitations, the people
list with presence, place and weather, the user's privacy, place and home widgets, and the live
events each change sends to the people it concerns.

Rebuilt on first use after every reset (the app's generation changes). Circles live in the world's
own `circles` map (members as plain ids, so group-scoped routes read them), with `roles` and
`invited` beside the members. Everything here is guarded by the world lock.
"""

import json
import time

from .http import Response, error, json_response
from .live import frame
from .util import iso_utc
from .views import user_json

# A small table of places: the city's time zone and the weather reported there.
CITIES = {
    "zagreb": ("Zagreb", "Europe/Zagreb", {"temp_c": 18.5, "code": 1, "is_day": True}),
    "london": ("London", "Europe/London", {"temp_c": 12.0, "code": 61, "is_day": True}),
    "new york": ("New York", "America/New_York", {"temp_c": 21.0, "code": 0, "is_day": False}),
    "oslo": ("Oslo", "Europe/Oslo", {"temp_c": 4.0, "code": 71, "is_day": True}),
    "tokyo": ("Tokyo", "Asia/Tokyo", {"temp_c": 25.0, "code": 2, "is_day": False}),
    "kolkata": ("Kolkata", "Asia/Kolkata", {"temp_c": 31.5, "code": 3, "is_day": True}),
    "lord howe": ("Lord Howe", "Australia/Lord_Howe", {"temp_c": 22.0, "code": 80, "is_day": False}),
}
DEFAULT_PRIVACY = {"place": "connections"}
# Seeded when a fixture has no "social" key: who knows whom among the usual names.
SEED_PAIRS = (("olive", "ada", False), ("olive", "sam", True), ("ada", "sam", False))
INVITE_DAYS = 7


class SocialState:
    def __init__(self, world, generation):
        self.generation = generation
        self.conns = {}        # frozenset({a, b}) -> {"since", "source", "partner", "labels": {uid: label}}
        self.muted = set()     # (follower, followee): the follower stopped following
        self.requests = {}     # id -> {"id", "from", "to", "kind", "introduced_by"}
        self.blocks = set()    # (blocker, blocked)
        self.invites = {}      # id -> invite record
        self.policy = {}       # user id -> the invite policy that user's GET /api/invites answers
        raw = getattr(world, "social_seed", None)
        by_name = {u.get("username"): uid for uid, u in world.users.items()}
        seeded = not isinstance(raw, dict)
        pairs = raw.get("connections", []) if not seeded else [
            {"a": by_name[a], "b": by_name[b], "partner": p} for a, b, p in SEED_PAIRS
            if a in by_name and b in by_name]
        if seeded and not world.circles and pairs:
            ids = sorted({p["a"] for p in pairs} | {p["b"] for p in pairs})
            world.circles[12] = {"id": 12, "name": "Movie club", "emoji": "\U0001F3AC", "members": ids}
        for c in pairs:
            self.conns[frozenset((int(c["a"]), int(c["b"])))] = {
                "since": "2024-01-05T00:00:00.000Z", "source": c.get("source", "request"),
                "partner": bool(c.get("partner")), "labels": {}}
        if not seeded:
            self._seed_more(world, raw)
        for c in world.circles.values():
            members = [int(m) for m in c.get("members", [])]
            c["members"] = members
            c.setdefault("roles", {str(members[0]): "manager"} if members else {})
            c.setdefault("invited", [])

    def _seed_more(self, world, raw):
        """The rest of a "social" seed: labels, mutes, requests, blocks, invites and policies."""
        for lb in raw.get("labels", []):
            link = self.conns.get(frozenset((int(lb["owner"]), int(lb["other"]))))
            if link is not None:
                link["labels"][int(lb["owner"])] = {"kind": lb["kind"], "word": lb.get("word")}
        for follower, followee in raw.get("muted", []):
            self.muted.add((int(follower), int(followee)))
        for blocker, blocked in raw.get("blocks", []):
            self.blocks.add((int(blocker), int(blocked)))
        next_id = 500
        for r in raw.get("requests", []):
            next_id += 1
            self.requests[next_id] = {
                "id": next_id, "from": int(r["from"]), "to": int(r["to"]), "kind": r.get("kind", "connect"),
                "introduced_by": r.get("introduced_by"), "accepted": bool(r.get("accepted"))}
        for inv in raw.get("invites", []):
            next_id += 1
            self.invites[next_id] = {
                "id": next_id, "code": inv.get("code", "MEM-%d" % next_id), "created_by": int(inv["created_by"]),
                "display_name": inv.get("display_name"), "expires_at": iso_utc(time.time() + INVITE_DAYS * 86400),
                "share_host": False, "awaiting_approval": bool(inv.get("awaiting_approval")),
                "status": inv.get("status", "pending")}
        for uid, policy in raw.get("policy", {}).items():
            self.policy[int(uid)] = policy


def state(ctx):
    w = ctx.world
    with w.lock:
        st = getattr(w, "_social_state", None)
        if st is None or st.generation != ctx.app.generation:
            st = SocialState(w, ctx.app.generation)
            w._social_state = st
        return st


def push(ctx, user_id, event, data):
    ctx.app.hub.push(frame(event, data), user_id=user_id)


def no_content():
    return Response(204, b"", None)


def bad(message):
    return error(400, "bad_request", message)


def gone(what):
    return error(404, "not_found", "%s is gone." % what)


def _id(text):
    try:
        return int(text)
    except (TypeError, ValueError):
        return -1


# shared readings -------------------------------------------------------------------------------

def connected(st, a, b):
    return frozenset((a, b)) in st.conns


def others_of(st, uid):
    out = []
    for pair in st.conns:
        if uid in pair:
            other = next(iter(pair - {uid}), uid)
            out.append(other)
    return sorted(out)


def audience_allows(st, owner, viewer, audience):
    if owner == viewer:
        return True
    if audience == "nobody":
        return False
    link = st.conns.get(frozenset((owner, viewer)))
    if audience == "partner":
        return bool(link and link["partner"])
    return link is not None


def privacy_of(u):
    p = u.get("privacy")
    return p if isinstance(p, dict) else dict(DEFAULT_PRIVACY)


def connect(ctx, a, b, source="request", by_admin=False):
    st = state(ctx)
    with ctx.world.lock:
        st.conns.setdefault(frozenset((a, b)), {"since": iso_utc(), "source": source, "partner": False,
                                                "labels": {}})
    for me, other in ((a, b), (b, a)):
        data = {"user_id": other, "state": "connected"}
        if by_admin:
            data["by_admin"] = True
        push(ctx, me, "connection", data)


def _connection_json(ctx, st, me, other):
    link = st.conns[frozenset((me, other))]
    u = ctx.world.users.get(other, {"id": other})
    out = {"user": user_json(u), "username": u.get("username", ""), "partner": link["partner"],
           "following": (me, other) not in st.muted, "source": link["source"], "since": link["since"]}
    label = link["labels"].get(me)
    if label:
        out["label"] = label
    return out


def _request_json(ctx, r, me):
    other = r["to"] if r["from"] == me else r["from"]
    u = ctx.world.users.get(other, {"id": other})
    out = {"id": r["id"], "user": user_json(u), "username": u.get("username", ""), "kind": r["kind"]}
    if r.get("introduced_by") is not None:
        out["introduced_by"] = user_json(ctx.world.users.get(r["introduced_by"], {"id": r["introduced_by"]}))
    if r.get("accepted"):
        out["accepted"] = True
    return out


def _circle_json(ctx, c, me):
    w = ctx.world
    members = [{"user": user_json(w.users[m]), "role": c["roles"].get(str(m), "member")}
               for m in c["members"] if m in w.users]
    body = {"id": c["id"], "name": c.get("name", "Circle"), "emoji": c.get("emoji"), "color": c.get("color"),
            "is_default": bool(c.get("is_default")), "members": members,
            "me": {"role": c["roles"].get(str(me), "member"), "invited": me in c.get("invited", [])}}
    return body


def _default_circle(ctx, st, me):
    members = [me] + others_of(st, me)
    return {"id": 9000 + me, "name": "Everyone", "is_default": True, "members": members,
            "roles": {str(me): "manager"}, "invited": []}


def _circle_for(ctx, cid, me, manage=False):
    """(circle, None) or (None, error answer): 404 unless the caller is in it or invited,
    403 when managing it needs the manager role."""
    c = ctx.world.circles.get(cid)
    if c is None or (me not in c["members"] and me not in c.get("invited", [])):
        return None, gone("That circle")
    if manage and c["roles"].get(str(me)) != "manager":
        return None, error(403, "forbidden", "Only a manager can change this circle.")
    return c, None


def _tell_circle(ctx, c, kind="changed", extra=()):
    for m in set(c["members"]) | set(extra):
        push(ctx, m, "circle", {"kind": kind, "circle_id": c["id"]})


# people ---------------------------------------------------------------------------------------

def people(ctx):
    w, st, me = ctx.world, state(ctx), ctx.user["id"]
    circle = ctx.q("circle")
    if circle is not None:
        c, fail = _circle_for(ctx, _id(circle), me)
        if fail:
            return fail
        ids = [m for m in c["members"] if m != me]
    else:
        ids = others_of(st, me)
    online = set(ctx.app.hub.online())
    items = []
    for uid in ids:
        u = w.users.get(uid)
        if u is None:
            continue
        p = privacy_of(u)
        shared = audience_allows(st, uid, me, p.get("place", "connections"))
        row = {"user": user_json(u),
               "online": uid in online and audience_allows(st, uid, me, p.get("online", "connections")),
               "place_shared": shared}
        if u.get("update_needed"):
            # Their app is too old for what is new on this server (set by POST /__test/user).
            row["update_needed"] = True
        if shared:
            row["timezone"] = u.get("timezone", "UTC")
            if u.get("city"):
                row["city"] = u["city"]
                place = CITIES.get(u["city"].lower())
                if place:
                    row["weather"] = place[2]
        if audience_allows(st, uid, me, p.get("downloads", "partner")):
            row["downloads"] = u.get("downloads", {"ready": 0, "title_ids": []})
        items.append(row)
    return json_response({"items": items})


def _tell_people(ctx, uid):
    for other in others_of(state(ctx), uid):
        push(ctx, other, "person", {"user_id": uid})


def set_privacy(ctx):
    u = ctx.user
    p = dict(privacy_of(u))
    p.update(ctx.json)
    u["privacy"] = p
    push(ctx, u["id"], "privacy", {})
    _tell_people(ctx, u["id"])
    return json_response(p)


def set_place(ctx):
    city = ctx.json.get("city")
    u = ctx.user
    if city is None or (isinstance(city, str) and not city.strip()):
        u["city"] = None
    else:
        place = CITIES.get(str(city).strip().lower())
        if place is None:
            return error(404, "unknown_place", "We couldn't find %s." % str(city).strip())
        u["city"], u["timezone"] = place[0], place[1]
    _tell_people(ctx, u["id"])
    return json_response({"city": u.get("city"), "timezone": u.get("timezone", "UTC")})


def widgets(ctx):
    return json_response(ctx.user.get("widgets", {"clock": {"user_ids": []}}))


def set_widgets(ctx):
    ctx.user["widgets"] = {"clock": ctx.json.get("clock", {"user_ids": []})}
    push(ctx, ctx.user["id"], "widgets", ctx.user["widgets"])
    return json_response(ctx.user["widgets"])


# connections ----------------------------------------------------------------------------------

def connections(ctx):
    st, me = state(ctx), ctx.user["id"]
    return json_response({"items": [_connection_json(ctx, st, me, o) for o in others_of(st, me)]})


def connection_requests(ctx):
    st, me = state(ctx), ctx.user["id"]
    rs = sorted(st.requests.values(), key=lambda r: r["id"])
    return json_response({"incoming": [_request_json(ctx, r, me) for r in rs if r["to"] == me],
                          # The user's half of an introduction is theirs only once they said yes.
                          "outgoing": [_request_json(ctx, r, me) for r in rs if r["from"] == me
                                       and (r.get("introduced_by") is None or r.get("accepted"))]})


def _ask(ctx, frm, to, kind="connect", introduced_by=None):
    st = state(ctx)
    rid = ctx.world.next_id()
    r = {"id": rid, "from": frm, "to": to, "kind": kind, "introduced_by": introduced_by, "accepted": False}
    with ctx.world.lock:
        st.requests[rid] = r
    push(ctx, to, "connection_request", {"request": _request_json(ctx, r, to)})
    return r


def send_request(ctx):
    st, me = state(ctx), ctx.user["id"]
    name = ctx.json.get("username")
    if not isinstance(name, str) or not name.strip():
        return bad("Type a username.")
    other = ctx.world.user_by_name(name.strip())
    if other is None or (other["id"], me) in st.blocks or not privacy_of(other).get("by_username", True):
        return gone("That person")
    if other["id"] == me:
        return bad("That's you.")
    name = other.get("display_name") or other.get("username")
    if connected(st, me, other["id"]):
        return error(409, "already_connected", "You're already connected with %s." % name)
    if any(r["from"] == me and r["to"] == other["id"] for r in st.requests.values()):
        return error(409, "already_asked", "You already asked %s." % name)
    _ask(ctx, me, other["id"])
    return json_response({"message": "Asked %s." % name})


def answer_request(ctx, rid, verb):
    st, me = state(ctx), ctx.user["id"]
    r = st.requests.get(_id(rid))
    if r is None or r["to"] != me or verb not in ("accept", "decline"):
        return gone("That request")
    with ctx.world.lock:
        del st.requests[r["id"]]
        # The other half of an introduction: the request the other side answers.
        twin = next((o for o in st.requests.values() if r.get("introduced_by") is not None
                     and o.get("introduced_by") == r["introduced_by"]
                     and o["from"] == me and o["to"] == r["from"]), None)
        if twin is not None and verb == "decline":
            del st.requests[twin["id"]]
        if twin is not None and verb == "accept":
            twin["accepted"] = True
    if twin is not None and verb == "accept":
        # One yes is not enough: the other side sees "They said yes" until they answer too.
        push(ctx, twin["to"], "connection_request", {"request": _request_json(ctx, twin, twin["to"])})
        return json_response({"ok": True, "waiting": True})
    if verb == "accept":
        if r["kind"] == "partner" and connected(st, r["from"], me):
            st.conns[frozenset((r["from"], me))]["partner"] = True
            for a, b in ((r["from"], me), (me, r["from"])):
                push(ctx, a, "connection", {"user_id": b, "state": "partner"})
        else:
            connect(ctx, r["from"], me, "introduction" if r.get("introduced_by") else "request")
    return json_response({"ok": True})


def cancel_request(ctx, rid):
    st, me = state(ctx), ctx.user["id"]
    r = st.requests.get(_id(rid))
    if r is None or r["from"] != me:
        return gone("That request")
    with ctx.world.lock:
        del st.requests[r["id"]]
    return no_content()


def disconnect(ctx, uid):
    st, me, other = state(ctx), ctx.user["id"], _id(uid)
    if not connected(st, me, other):
        return gone("That connection")
    with ctx.world.lock:
        del st.conns[frozenset((me, other))]
    for a, b in ((me, other), (other, me)):
        push(ctx, a, "connection", {"user_id": b, "state": "removed"})
    return no_content()


def introduce(ctx):
    st, me = state(ctx), ctx.user["id"]
    a, b = ctx.json.get("a"), ctx.json.get("b")
    if not isinstance(a, int) or not isinstance(b, int) or a == b:
        return bad("Pick two different people.")
    if not connected(st, me, a) or not connected(st, me, b):
        return error(403, "forbidden", "You can only introduce your own people.")
    if connected(st, a, b):
        return error(409, "already_connected", "They already know each other.")
    # Both are asked; they connect once both said yes.
    _ask(ctx, a, b, introduced_by=me)
    _ask(ctx, b, a, introduced_by=me)
    return no_content()


def _own_link(ctx, uid):
    st, me, other = state(ctx), ctx.user["id"], _id(uid)
    return st.conns.get(frozenset((me, other))), me, other


def set_label(ctx, uid):
    link, me, other = _own_link(ctx, uid)
    if link is None:
        return gone("That connection")
    if ctx.method == "DELETE":
        link["labels"].pop(me, None)
        return json_response({"ok": True})
    kind = ctx.json.get("kind")
    if not isinstance(kind, str) or not kind:
        return bad("Pick how you know them.")
    link["labels"][me] = {"kind": kind, "word": ctx.json.get("word")}
    return json_response({"label": link["labels"][me]})


def set_partner(ctx, uid):
    link, me, other = _own_link(ctx, uid)
    if link is None:
        return gone("That connection")
    if ctx.method == "DELETE":
        link["partner"] = False
        for a, b in ((me, other), (other, me)):
            push(ctx, a, "connection", {"user_id": b, "state": "connected"})
        return json_response({"ok": True})
    if link["partner"]:
        return error(409, "already_partners", "You're already partners.")
    _ask(ctx, me, other, kind="partner")
    return json_response({"ok": True, "asked": True})


def set_follow(ctx, uid):
    link, me, other = _own_link(ctx, uid)
    if link is None:
        return gone("That connection")
    with ctx.world.lock:
        (state(ctx).muted.discard if ctx.method == "PUT" else state(ctx).muted.add)((me, other))
    return no_content()


def blocks(ctx):
    st, me, w = state(ctx), ctx.user["id"], ctx.world
    items = [{"user": user_json(w.users[b]), "username": w.users[b].get("username", "")}
             for a, b in sorted(st.blocks) if a == me and b in w.users]
    return json_response({"items": items})


def set_block(ctx, uid):
    st, me, other = state(ctx), ctx.user["id"], _id(uid)
    if other not in ctx.world.users or other == me:
        return gone("That person")
    with ctx.world.lock:
        if ctx.method == "PUT":
            st.blocks.add((me, other))
            was = st.conns.pop(frozenset((me, other)), None)
        else:
            st.blocks.discard((me, other))
            was = None
    if was is not None:
        for a, b in ((me, other), (other, me)):
            push(ctx, a, "connection", {"user_id": b, "state": "removed"})
    return no_content()


# member invites -------------------------------------------------------------------------------

def _invite_json(ctx, inv):
    w = ctx.world
    out = {"id": inv["id"], "code": inv["code"], "url": "ombla://invite/" + inv["code"],
           "expires_at": inv["expires_at"], "role": "member", "display_name": inv.get("display_name"),
           "awaiting_approval": inv["awaiting_approval"], "status": inv["status"]}
    creator = w.users.get(inv["created_by"])
    if creator:
        out["created_by"] = user_json(creator)
    return out


def _policy(ctx, st):
    return st.policy.get(ctx.user["id"], ctx.user.get("invite_policy", "open"))


def my_invites(ctx):
    st, me = state(ctx), ctx.user["id"]
    items = [_invite_json(ctx, i) for i in sorted(st.invites.values(), key=lambda i: i["id"])
             if i["created_by"] == me]
    return json_response({"items": items, "policy": _policy(ctx, st)})


def create_invite(ctx):
    st, me = state(ctx), ctx.user["id"]
    policy = _policy(ctx, st)
    if policy == "off":
        return error(403, "forbidden", "Invites are turned off on this server.")
    iid = ctx.world.next_id()
    name = ctx.json.get("display_name")
    inv = {"id": iid, "code": "MEM-%d" % iid, "created_by": me,
           "display_name": name.strip() if isinstance(name, str) and name.strip() else None,
           "expires_at": iso_utc(time.time() + INVITE_DAYS * 86400),
           "share_host": ctx.json.get("share_host") is True,
           "awaiting_approval": policy in ("ask", "approval"),
           "status": "pending"}
    with ctx.world.lock:
        st.invites[iid] = inv
    if inv["awaiting_approval"]:
        for uid, u in ctx.world.users.items():
            if ctx.world.is_admin(u):
                push(ctx, uid, "invite_request", {"invite_id": iid})
    return json_response(_invite_json(ctx, inv), 201)


def delete_invite(ctx, iid):
    st = state(ctx)
    inv = st.invites.get(_id(iid))
    if inv is None or inv["created_by"] != ctx.user["id"]:
        return gone("That invite")
    with ctx.world.lock:
        del st.invites[inv["id"]]
    return no_content()


# circles --------------------------------------------------------------------------------------

def circles(ctx):
    st, me, w = state(ctx), ctx.user["id"], ctx.world
    items = [_circle_json(ctx, _default_circle(ctx, st, me), me)]
    for c in sorted(w.circles.values(), key=lambda c: c["id"]):
        if me in c["members"] or me in c.get("invited", []):
            items.append(_circle_json(ctx, c, me))
    return json_response({"items": items})


def create_circle(ctx):
    st, me, w, b = state(ctx), ctx.user["id"], ctx.world, ctx.json
    name = b.get("name")
    if not isinstance(name, str) or not name.strip():
        return bad("Give it a name.")
    invited = [int(u) for u in b.get("member_ids", []) if isinstance(u, int) and connected(st, me, u)]
    cid = w.next_id()
    c = {"id": cid, "name": name.strip(), "emoji": b.get("emoji"), "color": b.get("color"),
         "members": [me], "roles": {str(me): "manager"}, "invited": invited}
    with w.lock:
        w.circles[cid] = c
    for u in invited:
        push(ctx, u, "circle", {"kind": "invited", "circle": _circle_json(ctx, c, u)})
    return json_response(_circle_json(ctx, c, me), 201)


def update_circle(ctx, cid):
    c, fail = _circle_for(ctx, _id(cid), ctx.user["id"], manage=True)
    if fail:
        return fail
    b = ctx.json
    if "name" in b:
        if not isinstance(b["name"], str) or not b["name"].strip():
            return bad("Give it a name.")
        c["name"] = b["name"].strip()
    for k in ("emoji", "color"):
        if k in b:
            c[k] = b[k]
    _tell_circle(ctx, c)
    return json_response(_circle_json(ctx, c, ctx.user["id"]))


def delete_circle(ctx, cid):
    c, fail = _circle_for(ctx, _id(cid), ctx.user["id"], manage=True)
    if fail:
        return fail
    with ctx.world.lock:
        ctx.world.circles.pop(c["id"], None)
    _tell_circle(ctx, c, "deleted", c.get("invited", []))
    return no_content()


def circle_verb(ctx, cid, verb):
    me = ctx.user["id"]
    c, fail = _circle_for(ctx, _id(cid), me)
    if fail:
        return fail
    if verb not in ("leave", "accept", "decline"):
        return error(404, "not_found", "Nothing here.")
    if verb == "leave":
        if me not in c["members"]:
            return gone("That circle")
        c["members"].remove(me)
        c["roles"].pop(str(me), None)
        _tell_circle(ctx, c, extra=[me])
        return no_content()
    if me not in c.get("invited", []):
        return error(409, "not_invited", "There's no invitation to answer.")
    c["invited"].remove(me)
    if verb == "accept":
        c["members"].append(me)
    _tell_circle(ctx, c, extra=[me])
    if verb == "accept":
        return json_response(_circle_json(ctx, c, me))
    return no_content()


def add_members(ctx, cid):
    st, me = state(ctx), ctx.user["id"]
    c, fail = _circle_for(ctx, _id(cid), me, manage=True)
    if fail:
        return fail
    ids = ctx.json.get("user_ids")
    if not isinstance(ids, list) or not ids:
        return bad("Pick someone to add.")
    for u in ids:
        if not isinstance(u, int) or not connected(st, me, u):
            return bad("You can only add your own people.")
    for u in ids:
        if u not in c["members"] and u not in c["invited"]:
            c["invited"].append(u)
            push(ctx, u, "circle", {"kind": "invited", "circle": _circle_json(ctx, c, u)})
    return json_response(_circle_json(ctx, c, me))


def remove_member(ctx, cid, uid):
    c, fail = _circle_for(ctx, _id(cid), ctx.user["id"], manage=True)
    if fail:
        return fail
    other = _id(uid)
    if other not in c["members"]:
        return gone("That member")
    c["members"].remove(other)
    c["roles"].pop(str(other), None)
    _tell_circle(ctx, c, extra=[other])
    return no_content()


# control surface ------------------------------------------------------------------------------

USER_KEYS = ("capabilities", "features", "privacy", "invite_policy", "city", "timezone", "downloads",
             "timezone_source", "widgets", "bedtime", "update_needed")


def control_user(app, b):
    """POST /__test/user: sets per-user keys that GET /api/auth/me and the people routes read;
    a key given as null goes back to the server's default."""
    w = app.world
    u = w.user_by_name(b["username"]) if "username" in b else w.users.get(int(b["user_id"]))
    if u is None:
        return error(404, "not_found", "No such user.")
    with w.lock:
        for k in USER_KEYS:
            if k in b:
                if b[k] is None:
                    u.pop(k, None)
                else:
                    u[k] = b[k]
    return json_response({k: u.get(k) for k in ("id",) + USER_KEYS})


def control_social(app, b):
    """POST /__test/social: puts a people world in place of the running one. {"seed": "demo"} gives
    the demo's people (their tokens are "tok-" and the username) and circles; any other "seed" is a
    fixture's "social" object, with optional "users" and "circles" added first."""
    from .demo import DEMO_CIRCLES, DEMO_PEOPLE, DEMO_SOCIAL
    w = app.world
    seed = b.get("seed")
    users, circles = b.get("users", []), b.get("circles")
    if seed == "demo":
        seed, users, circles = DEMO_SOCIAL, DEMO_PEOPLE, DEMO_CIRCLES
    if not isinstance(seed, dict):
        return error(400, "bad_request", "Give a seed.")
    with w.lock:
        for u in users:
            u = dict(u, id=int(u["id"]))
            u.setdefault("display_name", u.get("username", ""))
            u.setdefault("role", "member")
            u.setdefault("timezone", "UTC")
            u.setdefault("created_at", "2024-01-01T00:00:00.000Z")
            w.users[u["id"]] = u
            w.tokens["tok-" + u["username"]] = {"user_id": u["id"], "device_id": None}
        if circles is not None:
            w.circles = {int(c["id"]): json.loads(json.dumps(c)) for c in circles}
        w.social_seed = json.loads(json.dumps(seed))
        w._social_state = None
    return json_response({"users": sorted(w.users)})


def register(r):
    r.add("GET", "/api/people", people)
    r.add("PUT", "/api/auth/me/privacy", set_privacy)
    r.add("PUT", "/api/auth/me/place", set_place)
    r.add("GET", "/api/auth/me/widgets", widgets)
    r.add("PUT", "/api/auth/me/widgets", set_widgets)
    r.add("GET", "/api/connections", connections)
    r.add("GET", "/api/connections/requests", connection_requests)
    r.add("POST", "/api/connections/requests", send_request)
    r.add("POST", "/api/connections/requests/<rid>/<verb>", answer_request)
    r.add("DELETE", "/api/connections/requests/<rid>", cancel_request)
    r.add("POST", "/api/connections/introduce", introduce)
    r.add("DELETE", "/api/connections/<uid>", disconnect)
    r.add("PUT", "/api/connections/<uid>/label", set_label)
    r.add("DELETE", "/api/connections/<uid>/label", set_label)
    r.add("PUT", "/api/connections/<uid>/partner", set_partner)
    r.add("DELETE", "/api/connections/<uid>/partner", set_partner)
    r.add("PUT", "/api/follows/<uid>", set_follow)
    r.add("DELETE", "/api/follows/<uid>", set_follow)
    r.add("GET", "/api/blocks", blocks)
    r.add("PUT", "/api/blocks/<uid>", set_block)
    r.add("DELETE", "/api/blocks/<uid>", set_block)
    r.add("GET", "/api/invites", my_invites)
    r.add("POST", "/api/invites", create_invite)
    r.add("DELETE", "/api/invites/<iid>", delete_invite)
    r.add("GET", "/api/circles", circles)
    r.add("POST", "/api/circles", create_circle)
    r.add("PATCH", "/api/circles/<cid>", update_circle)
    r.add("DELETE", "/api/circles/<cid>", delete_circle)
    r.add("POST", "/api/circles/<cid>/members", add_members)
    r.add("DELETE", "/api/circles/<cid>/members/<uid>", remove_member)
    r.add("POST", "/api/circles/<cid>/<verb>", circle_verb)
