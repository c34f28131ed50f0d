"""Administration of people: users, invites, access and reset requests, connections and reaction
moderation.

Connections and connection requests are the social world's own (api_people.py), so what an admin
links or removes is what the people screens see. Admin invites and members' invites are answered
as one list. POST /__test/admin_people replaces the records named in CONTROL_KEYS.
"""

import copy
import secrets
import time

from .api_admin_state import bad, find, no_content, not_found, ok, stamp, state
from .http import error, json_response
from .live import frame
from .util import iso_utc
from .views import user_json

INVITE_DAYS = 7
# What POST /__test/admin_people may set; "clear_answer" is "deleted" (the default) or "bare", an
# answer to DELETE /api/admin/reactions without the number.
CONTROL_KEYS = ("invites", "password_resets", "access_requests", "audit", "reactions", "clear_answer")

ROLES = ("owner", "admin", "member", "guest")
USER_KEYS = {"role", "label", "password", "invite_policy", "request_settings", "city"}


def _int_id(text):
    try:
        return int(text)
    except (TypeError, ValueError):
        return None


def _user_ref(w, uid):
    u = w.users.get(uid)
    return user_json(u) if u is not None else {"id": uid}


def tell_admins(ctx, event, data):
    """Pushes a live event to every admin's streams."""
    for uid, u in list(ctx.world.users.items()):
        if ctx.world.is_admin(u):
            ctx.app.hub.push(frame(event, data), user_id=uid)


# people --------------------------------------------------------------------------------------

def _devices_of(ctx, uid):
    from .api_admin_overview import _all_devices, timed
    return [timed(d) for d in _all_devices(ctx) if d.get("user_id") == uid]


def _admin_user_json(ctx, u):
    """The user with what only admins see: label, circles, policies, devices and last seen."""
    w = ctx.world
    row = user_json(u)
    for k in ("invite_policy", "request_settings", "expires_at"):
        if u.get(k) is not None:
            row[k] = copy.deepcopy(u[k])
    row["circles"] = [{"id": c["id"], "name": c.get("name", ""), "emoji": c.get("emoji")}
                      for c in sorted(w.circles.values(), key=lambda c: c["id"])
                      if u["id"] in [int(m) for m in c.get("members", [])]]
    devices = _devices_of(ctx, u["id"])
    live = [d for d in devices if not (d.get("revoked") is True or d.get("removed") is True
                                        or d.get("status") == "removed")]
    row["device_count"] = len(live)
    seen = [d["last_seen"] for d in devices if isinstance(d.get("last_seen"), str)]
    if isinstance(u.get("last_seen"), str):
        seen.append(u["last_seen"])
    elif isinstance(u.get("last_seen_ago_s"), (int, float)):
        seen.append(iso_utc(time.time() - u["last_seen_ago_s"]))
    if seen:
        row["last_seen"] = max(seen)
    return row


def users(ctx):
    w = ctx.world
    state(ctx)
    with w.lock:
        return json_response({"items": [_admin_user_json(ctx, u) for u in w.users.values()]})


def update_user(ctx, uid):
    w, b = ctx.world, ctx.json
    if not b or set(b) - USER_KEYS:
        return bad("Unknown or missing fields: %s" % ", ".join(sorted(set(b) - USER_KEYS)))
    if "role" in b and b["role"] not in ROLES:
        return bad("Unknown role.")
    with w.lock:
        u = w.users.get(_int_id(uid))
        if u is None:
            return not_found("That person")
        for k, v in b.items():
            if k == "password":
                u["password"] = v
            elif v is None and k in ("label", "city", "invite_policy"):
                u.pop(k, None)
            elif k == "request_settings":
                if not isinstance(v, dict):
                    return bad("request_settings must be an object.")
                u.setdefault("request_settings", {}).update(v)
            else:
                u[k] = v
        row = _admin_user_json(ctx, u)
    return json_response({"user": row})


def delete_user(ctx, uid):
    w = ctx.world
    with w.lock:
        u = w.users.pop(_int_id(uid), None)
        if u is None:
            return not_found("That person")
        w.revoke_user_tokens(u["id"])
    return no_content()


def make_owner(ctx, uid):
    w = ctx.world
    with w.lock:
        u = w.users.get(_int_id(uid))
        if u is None:
            return not_found("That person")
        for other in w.users.values():
            if other.get("role") == "owner":
                other["role"] = "admin"
        u["role"] = "owner"
        return json_response({"user": user_json(u)})


# invites -------------------------------------------------------------------------------------

def _admin_invite_json(ctx, inv):
    out = {k: v for k, v in inv.items() if k not in ("created_by_id", "connect_admin")}
    if inv.get("created_by_id") is not None:
        out["created_by"] = _user_ref(ctx.world, inv["created_by_id"])
    return out


def _social_invites(ctx):
    from .api_people import _invite_json, state as social_state
    st = social_state(ctx)
    return st, [_invite_json(ctx, i) for i in sorted(st.invites.values(), key=lambda i: i["id"])]


def invites(ctx):
    _, members = _social_invites(ctx)
    with ctx.world.lock:
        own = [_admin_invite_json(ctx, i) for i in state(ctx).invites]
    return json_response({"items": own + members})


def create_invite(ctx):
    b = ctx.json
    if b.get("role") not in ROLES or b["role"] == "owner":
        return bad("Pick a role.")
    if "display_name" in b and not (isinstance(b["display_name"], str) and b["display_name"].strip()):
        return bad("display_name is a name or absent.")
    if "share_host" in b and b["share_host"] is not True:
        return bad("share_host is true or absent.")
    w = ctx.world
    code = "INV-" + secrets.token_hex(3).upper()
    inv = {"id": w.next_id(), "code": code, "url": "ombla://invite/" + code, "role": b["role"],
           "status": "pending", "awaiting_approval": False, "created_at": stamp(),
           "expires_at": iso_utc(time.time() + INVITE_DAYS * 86400), "created_by_id": ctx.user["id"]}
    if "display_name" in b:
        inv["display_name"] = b["display_name"].strip()
    if b.get("share_host") is True:
        inv["share_host"] = True
    with w.lock:
        state(ctx).invites.append(inv)
        # The code joins like any other (POST /api/auth/join).
        w.invites[code] = {"code": code, "role": b["role"], "expires_at": inv["expires_at"],
                           "host": ctx.user.get("display_name") if inv.get("share_host") else None}
    return json_response(_admin_invite_json(ctx, inv), 201)


def revoke_invite(ctx, iid):
    st = state(ctx)
    social, _ = _social_invites(ctx)
    with ctx.world.lock:
        inv = find(st.invites, _int_id(iid))
        if inv is not None:
            st.invites.remove(inv)
        elif social.invites.pop(_int_id(iid), None) is None:
            return not_found("That invite")
        if inv is not None:
            ctx.world.invites.pop(inv["code"], None)
    return no_content()


def _waiting_invite(ctx, iid):
    """An invite waiting for an admin: an admin record or a member's invite; None when neither."""
    from .api_people import state as social_state
    inv = find(state(ctx).invites, _int_id(iid))
    if inv is None:
        inv = social_state(ctx).invites.get(_int_id(iid))
    if inv is None or inv.get("status") != "pending" or not inv.get("awaiting_approval"):
        return None
    return inv


def approve_invite(ctx, iid):
    if not isinstance(ctx.json.get("connect_me"), bool):
        return bad("connect_me must be true or false.")
    with ctx.world.lock:
        inv = _waiting_invite(ctx, iid)
        if inv is None:
            return not_found("That invite")
        inv["awaiting_approval"] = False
        # Whoever joins with it is connected with its maker, and with this admin when asked.
        if ctx.json["connect_me"]:
            inv["connect_admin"] = ctx.user["id"]
        answer = {"id": inv["id"], "code": inv["code"], "status": inv["status"]}
    return json_response({"invite": answer, "connected": ctx.json["connect_me"]})


def deny_invite(ctx, iid):
    with ctx.world.lock:
        inv = _waiting_invite(ctx, iid)
        if inv is None:
            return not_found("That invite")
        inv["status"] = "denied"
        inv["awaiting_approval"] = False
    return no_content()


# access and password-reset requests ------------------------------------------------------------

def _access_request(ctx, rid):
    state(ctx)  # seeds the world's list after a reset
    return find(ctx.world.access_requests, _int_id(rid))


def approve_access(ctx, rid):
    role = ctx.json.get("role")
    if role not in ROLES:
        return bad("Pick a role.")
    w = ctx.world
    with w.lock:
        req = _access_request(ctx, rid)
        if req is None:
            return not_found("That request")
        w.access_requests.remove(req)
        u = w.add_user(req["username"], req.get("password", ""), req["name"], role)
    return json_response({"user": user_json(u)})


def deny_access(ctx, rid):
    w = ctx.world
    with w.lock:
        req = _access_request(ctx, rid)
        if req is None:
            return not_found("That request")
        w.access_requests.remove(req)
    return ok(denied=True)


def password_resets(ctx):
    w = ctx.world
    with w.lock:
        items = []
        for r in state(ctx).password_resets:
            row = {k: v for k, v in r.items() if k != "user_id"}
            row["user"] = _user_ref(w, r["user_id"])
            row.setdefault("username", row["user"].get("username", ""))
            items.append(row)
    return json_response({"items": items})


def access_requests(ctx):
    state(ctx)
    return json_response({"items": ctx.world.access_requests})


def ask_for_reset(ctx, user):
    """A forgotten password on a server whose admins reset them: a request for the admins."""
    st = state(ctx)
    with ctx.world.lock:
        rid = ctx.world.next_id()
        st.password_resets.append({"id": rid, "user_id": user["id"], "username": user["username"],
                                   "created_at": stamp()})
    tell_admins(ctx, "account_request", {"kind": "password_reset", "id": rid})


def dismiss_reset(ctx, rid):
    st = state(ctx)
    with ctx.world.lock:
        r = find(st.password_resets, _int_id(rid))
        if r is None:
            return not_found("That request")
        st.password_resets.remove(r)
    return no_content()


# connections -----------------------------------------------------------------------------------

def _audit(ctx, action, a, b):
    st = state(ctx)
    st.audit.append({"id": max([e.get("id", 0) for e in st.audit] + [0]) + 1, "action": action,
                     "actor_id": ctx.user["id"], "a": a, "b": b, "at": stamp()})


def _admin_request_json(w, r):
    out = {"id": r["id"], "from": _user_ref(w, r["from"]), "to": _user_ref(w, r["to"]),
           "kind": r.get("kind", "connect")}
    if r.get("introduced_by") is not None:
        out["introduced_by"] = _user_ref(w, r["introduced_by"])
    if r.get("accepted"):
        out["accepted"] = True
    return out


def connections(ctx):
    from .api_people import others_of, state as social_state
    st, w = social_state(ctx), ctx.world
    uid = ctx.q("user_id")
    with w.lock:
        if uid is None:
            items = []
            for u in sorted(w.users.values(), key=lambda u: u["id"]):
                row = {"user": user_json(u), "connections": len(others_of(st, u["id"])),
                       "pending_requests": sum(1 for r in st.requests.values() if r["to"] == u["id"])}
                if u.get("invited_by") is not None:
                    row["invited_by"] = _user_ref(w, u["invited_by"])
                items.append(row)
            return json_response({"items": items})
        uid = _int_id(uid)
        if w.users.get(uid) is None:
            return not_found("That person")
        conns = []
        for other in others_of(st, uid):
            link = st.conns[frozenset((uid, other))]
            conns.append({"user": _user_ref(w, other), "source": link["source"], "since": link["since"],
                          "partner": link["partner"]})
        reqs = [_admin_request_json(w, r) for r in sorted(st.requests.values(), key=lambda r: r["id"])
                if uid in (r["from"], r["to"])]
    return json_response({"user_id": uid, "connections": conns, "requests": reqs})


def link_people(ctx):
    from .api_people import _ask, connect, connected, state as social_state
    b = ctx.json
    a, other, mode = b.get("a"), b.get("b"), b.get("mode")
    if not isinstance(a, int) or not isinstance(other, int) or mode not in ("introduce", "connect"):
        return bad("Send a, b and a mode.")
    if not isinstance(b.get("override"), bool) or b["override"] != (mode == "connect"):
        return bad("override must be true or false, true only to connect.")
    w = ctx.world
    if a == other or a not in w.users or other not in w.users:
        return bad("Pick two different people.")
    st = social_state(ctx)
    if connected(st, a, other):
        return error(409, "already_connected", "They already know each other.")
    with w.lock:
        _audit(ctx, mode, a, other)
    if mode == "connect":
        connect(ctx, a, other, source="admin", by_admin=True)
    else:
        _ask(ctx, a, other, introduced_by=ctx.user["id"])
        _ask(ctx, other, a, introduced_by=ctx.user["id"])
    return json_response({"status": "connected" if mode == "connect" else "asked"})


def remove_connection(ctx, uid, other):
    from .api_people import push, state as social_state
    a, b = _int_id(uid), _int_id(other)
    st = social_state(ctx)
    with ctx.world.lock:
        if st.conns.pop(frozenset((a, b)), None) is None:
            return not_found("That connection")
        _audit(ctx, "disconnect", a, b)
    for me, them in ((a, b), (b, a)):
        push(ctx, me, "connection", {"user_id": them, "state": "removed"})
    return no_content()


def audit(ctx):
    """Newest first."""
    w = ctx.world
    with w.lock:
        items = []
        for e in reversed(state(ctx).audit):
            row = {"id": e["id"], "action": e["action"]}
            for key, ref in (("actor", e.get("actor_id")), ("a", e.get("a")), ("b", e.get("b"))):
                if isinstance(ref, dict):
                    row[key] = ref
                elif ref is not None:
                    row[key] = _user_ref(w, ref)
            if e.get("at"):
                row["created_at"] = e["at"]
            items.append(row)
    return json_response({"items": items})


# reactions -------------------------------------------------------------------------------------

def _reaction_filter(ctx):
    title, user = ctx.q("title_id"), ctx.q("user_id")
    title = _int_id(title) if title is not None else None
    user = _int_id(user) if user is not None else None
    return lambda r: (title is None or r["title_id"] == title) and (user is None or r["user_id"] == user)


def reaction_counts(ctx):
    keep = _reaction_filter(ctx)
    counts = {}
    for r in state(ctx).reactions:
        if keep(r):
            counts[r["user_id"]] = counts.get(r["user_id"], 0) + 1
    w = ctx.world
    items = [{"user": user_json(w.users[u]) if u in w.users else {"id": u}, "count": n}
             for u, n in sorted(counts.items())]
    return json_response({"items": items, "total": sum(counts.values())})


def clear_reactions(ctx):
    keep = _reaction_filter(ctx)
    st = state(ctx)
    with ctx.world.lock:
        before = len(st.reactions)
        st.reactions = [r for r in st.reactions if not keep(r)]
        deleted = before - len(st.reactions)
        if deleted and ctx.q("user_id") is not None and ctx.q("title_id") is None:
            _audit(ctx, "clear_reactions", _int_id(ctx.q("user_id")), None)
        if getattr(st, "clear_answer", "deleted") == "bare":
            return json_response({})
        return json_response({"deleted": deleted})


def control(app, b):
    """POST /__test/admin_people: replaces the named records (CONTROL_KEYS); answers them."""
    unknown = set(b) - set(CONTROL_KEYS)
    if unknown:
        return error(400, "bad_request", "Unknown keys: %s" % ", ".join(sorted(unknown)))

    class _Ctx:
        pass
    ctx = _Ctx()
    ctx.world, ctx.app = app.world, app
    w = app.world
    with w.lock:
        st = state(ctx)
        for k in CONTROL_KEYS:
            if k not in b:
                continue
            if k == "access_requests":
                w.access_requests[:] = copy.deepcopy(b[k])
            else:
                setattr(st, k, copy.deepcopy(b[k]))
        return json_response({k: (w.access_requests if k == "access_requests" else getattr(st, k, None))
                              for k in CONTROL_KEYS})


def register(r):
    r.add("GET", "/api/admin/users", users)
    r.add("GET", "/api/admin/access-requests", access_requests)
    r.add("PATCH", "/api/admin/users/<uid>", update_user)
    r.add("DELETE", "/api/admin/users/<uid>", delete_user)
    r.add("POST", "/api/admin/users/<uid>/make-owner", make_owner)
    r.add("GET", "/api/admin/invites", invites)
    r.add("POST", "/api/admin/invites", create_invite)
    r.add("DELETE", "/api/admin/invites/<iid>", revoke_invite)
    r.add("POST", "/api/admin/invites/<iid>/approve", approve_invite)
    r.add("POST", "/api/admin/invites/<iid>/deny", deny_invite)
    r.add("POST", "/api/admin/access-requests/<rid>/approve", approve_access)
    r.add("POST", "/api/admin/access-requests/<rid>/deny", deny_access)
    r.add("GET", "/api/admin/password-resets", password_resets)
    r.add("DELETE", "/api/admin/password-resets/<rid>", dismiss_reset)
    r.add("GET", "/api/admin/connections", connections)
    r.add("POST", "/api/admin/connections", link_people)
    r.add("DELETE", "/api/admin/connections/<uid>/<other>", remove_connection)
    r.add("GET", "/api/admin/audit", audit)
    r.add("GET", "/api/admin/reactions/counts", reaction_counts)
    r.add("DELETE", "/api/admin/reactions", clear_reactions)
