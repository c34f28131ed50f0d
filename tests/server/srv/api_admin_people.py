"""Administration of people: users, invites, access and reset requests, connections and reaction
moderation."""

import secrets

from .api_admin_state import bad, find, no_content, not_found, ok, stamp, state
from .http import json_response
from .views import user_json

ROLES = ("owner", "admin", "member", "guest")
USER_KEYS = {"role", "label", "password", "invite_policy", "request_settings", "city"}


def _int_id(text):
    try:
        return int(text)
    except (TypeError, ValueError):
        return None


# people --------------------------------------------------------------------------------------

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
            elif k == "request_settings":
                if not isinstance(v, dict):
                    return bad("request_settings must be an object.")
                u.setdefault("request_settings", {}).update(v)
            else:
                u[k] = v
        row = user_json(u)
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

def invites(ctx):
    return json_response({"items": state(ctx).invites})


def create_invite(ctx):
    b = ctx.json
    if b.get("role") not in ROLES:
        return bad("Pick a role.")
    inv = {"id": ctx.world.next_id(), "code": "INV-" + secrets.token_hex(3).upper(), "role": b["role"],
           "status": "open", "created_at": stamp()}
    if "display_name" in b:
        inv["display_name"] = b["display_name"]
    if b.get("share_host") is True:
        inv["share_host"] = True
    with ctx.world.lock:
        state(ctx).invites.append(inv)
    return json_response(inv, 201)


def revoke_invite(ctx, iid):
    st = state(ctx)
    with ctx.world.lock:
        inv = find(st.invites, _int_id(iid))
        if inv is None:
            return not_found("That invite")
        st.invites.remove(inv)
    return no_content()


def _pending_invite(ctx, iid):
    inv = find(state(ctx).invites, _int_id(iid))
    if inv is None or inv.get("status") != "pending_approval":
        return None
    return inv


def _member_invite(ctx, iid):
    """A member's invite still waiting for an admin (the people family keeps those)."""
    from .api_people import state as social_state
    if not ctx.world.is_admin(ctx.user):
        return None
    inv = social_state(ctx).invites.get(_int_id(iid))
    return inv if inv is not None and inv.get("awaiting_approval") else None


def approve_invite(ctx, iid):
    if not isinstance(ctx.json.get("connect_me"), bool):
        return bad("connect_me must be true or false.")
    member = _member_invite(ctx, iid)
    with ctx.world.lock:
        if member is not None:
            member["awaiting_approval"] = False
            return json_response({"invite": {"id": member["id"], "code": member["code"], "status": "pending"},
                                  "connected": ctx.json["connect_me"]})
        inv = _pending_invite(ctx, iid)
        if inv is None:
            return not_found("That invite")
        inv["status"] = "open"
        return json_response({"invite": inv, "connected": ctx.json["connect_me"]})


def deny_invite(ctx, iid):
    with ctx.world.lock:
        inv = _pending_invite(ctx, iid)
        if inv is None:
            return not_found("That invite")
        inv["status"] = "denied"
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
    return json_response({"items": state(ctx).password_resets})


def dismiss_reset(ctx, rid):
    st = state(ctx)
    with ctx.world.lock:
        r = find(st.password_resets, _int_id(rid))
        if r is None:
            return not_found("That request")
        st.password_resets.remove(r)
    return no_content()


# connections -----------------------------------------------------------------------------------

def connections(ctx):
    st = state(ctx)
    uid = ctx.q("user_id")
    if uid is None:
        return json_response({"items": st.links})
    uid = _int_id(uid)
    if ctx.world.users.get(uid) is None:
        return not_found("That person")
    others = [l["b"] if l["a"] == uid else l["a"] for l in st.links if uid in (l["a"], l["b"])]
    return json_response({"user_id": uid, "connections": [user_json(ctx.world.users[o]) for o in others
                                                          if o in ctx.world.users]})


def link_people(ctx):
    b = ctx.json
    a, other, mode = b.get("a"), b.get("b"), b.get("mode")
    if not isinstance(a, int) or not isinstance(other, int) or mode not in ("introduce", "connect"):
        return bad("Send a, b and a mode.")
    if not isinstance(b.get("override"), bool):
        return bad("override must be true or false.")
    st = state(ctx)
    with ctx.world.lock:
        if b["override"]:
            st.links.append({"a": a, "b": other, "since": stamp()})
        st.audit.append({"id": len(st.audit) + 1, "action": mode, "actor_id": ctx.user["id"], "a": a, "b": other,
                         "at": stamp()})
    if b["override"]:
        from .api_people import connect
        connect(ctx, a, other, source="admin", by_admin=True)
    return json_response({"status": "connected" if b["override"] else "asked"})


def remove_connection(ctx, uid, other):
    a, b = _int_id(uid), _int_id(other)
    st = state(ctx)
    with ctx.world.lock:
        link = next((l for l in st.links if {l["a"], l["b"]} == {a, b}), None)
        if link is None:
            return not_found("That connection")
        st.links.remove(link)
    return no_content()


def audit(ctx):
    return json_response({"items": state(ctx).audit})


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
        return json_response({"deleted": before - len(st.reactions)})


def register(r):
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
