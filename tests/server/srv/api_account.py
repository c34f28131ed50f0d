"""Sign-in, account and me."""

from .http import error, json_response
from .views import me_json, sign_in_json, user_json
from .util import iso_utc


def _text(v):
    return v if isinstance(v, str) else None


def login(ctx):
    b = ctx.json
    name, password = _text(b.get("username")), _text(b.get("password"))
    if not name or password is None:
        return error(400, "bad_request", "Enter your username and password.")
    w = ctx.world
    user = w.user_by_name(name)
    if user is None or user.get("password") != password:
        return error(401, "invalid_credentials", "That username or password isn't right.")
    if user.get("disabled"):
        return error(403, "account_disabled", "This account is switched off.")
    device_id = w.register_device(user["id"], b.get("device"))
    return json_response(sign_in_json(w, user, w.issue_token(user["id"], device_id)))


def join(ctx):
    b = ctx.json
    w = ctx.world
    code = _text(b.get("code")) or ""
    with w.lock:
        invite = w.invites.get(code)
        if invite is None:
            return error(404, "invalid_invite", "That invite code doesn't work.")
        if invite.get("used") or invite.get("expired"):
            return error(410, "invite_used", "That invite code was already used.")
        name, password = _text(b.get("username")), _text(b.get("password"))
        if not name or not password:
            return error(400, "bad_request", "Choose a username and a password.")
        if w.user_by_name(name):
            return error(409, "username_taken", "That username is taken.")
        user = w.add_user(name, password, _text(b.get("display_name")), invite.get("role", "member"))
        if not invite.get("reusable"):
            invite["used"] = True
    device_id = w.register_device(user["id"], b.get("device"))
    return json_response(sign_in_json(w, user, w.issue_token(user["id"], device_id)))


def setup_status(ctx):
    w = ctx.world
    movies = sum(1 for t in w.titles.values() if t.get("kind") != "show")
    shows = sum(1 for t in w.titles.values() if t.get("kind") == "show")
    return json_response({"needed": not w.has_owner(), "version": w.server["version"], "product": "Ombla",
                          "library": {"movie_roots": ["/media/films"], "tv_roots": ["/media/series"],
                                      "detected": {"movies_files": movies, "tv_files": shows}}})


def setup(ctx):
    b = ctx.json
    w = ctx.world
    with w.lock:
        if w.has_owner():
            return error(410, "already_set_up", "This server is already set up.")
        if (_text(b.get("code")) or "") != w.setup_code:
            return error(403, "wrong_code", "That set-up code isn't right.")
        name, password = _text(b.get("username")), _text(b.get("password"))
        if not name or not password:
            return error(400, "bad_request", "Choose a username and a password.")
        user = w.add_user(name, password, _text(b.get("display_name")), "owner",
                          _text(b.get("timezone")) or "UTC")
    device_id = w.register_device(user["id"], b.get("device"))
    return json_response(sign_in_json(w, user, w.issue_token(user["id"], device_id)))


def access_request(ctx):
    b = ctx.json
    w = ctx.world
    if not w.server.get("access_requests", True):
        return error(403, "access_requests_off", "This server doesn't take access requests.")
    if not _text(b.get("name")) or not _text(b.get("username")) or not _text(b.get("password")):
        return error(400, "bad_request", "Fill in your name, a username and a password.")
    from .api_admin_people import tell_admins
    from .api_admin_state import state as admin_state
    admin_state(ctx)  # the seeded requests come first
    with w.lock:
        rid = w.next_id()
        w.access_requests.append({"id": rid, "name": b["name"], "username": b["username"],
                                  "email": b.get("email"), "message": b.get("message"),
                                  "created_at": iso_utc()})
    tell_admins(ctx, "account_request", {"kind": "access", "id": rid})
    return json_response({"ok": True, "id": rid}, 201)


def forgot(ctx):
    """Where admins reset passwords, a known name or e-mail becomes a request for them."""
    w = ctx.world
    wanted = (_text(ctx.json.get("username_or_email")) or "").lower()
    user = None
    if w.server.get("password_reset") == "admin" and wanted:
        with w.lock:
            user = next((u for u in w.users.values() if wanted in (u.get("username", "").lower(),
                                                                   (u.get("email") or "").lower())), None)
    if user is not None:
        from .api_admin_people import ask_for_reset
        ask_for_reset(ctx, user)
    return json_response({"ok": True})


def reset(ctx):
    b = ctx.json
    w = ctx.world
    with w.lock:
        name = w.reset_codes.pop(_text(b.get("token")) or "", None)
        user = w.user_by_name(name) if name else None
        if user is None:
            return error(400, "invalid_code", "That reset code doesn't work.")
        if not _text(b.get("new_password")):
            return error(400, "bad_request", "Choose a new password.")
        user["password"] = b["new_password"]
    return json_response({"username": user["username"]})


def me(ctx):
    return json_response(me_json(ctx.world, ctx.user))


def refresh(ctx):
    w = ctx.world
    with w.lock:
        old = w.tokens.get(ctx.token, {})
        w.revoke_token(ctx.token)
        token = w.issue_token(ctx.user["id"], old.get("device_id"))
    return json_response({"token": token})


def logout(ctx):
    w = ctx.world
    with w.lock:
        rec = w.tokens.get(ctx.token, {})
        w.revoke_token(ctx.token)
        if ctx.json.get("forget") is True and rec.get("device_id") in w.devices:
            del w.devices[rec["device_id"]]
    ctx.app.end_live(token=ctx.token)
    return json_response({"ok": True})


def change_password(ctx):
    b = ctx.json
    if not _text(b.get("current_password")):
        return error(400, "password_required", "Enter your current password.")
    if b.get("current_password") != ctx.user.get("password"):
        return error(403, "wrong_password", "That password isn't right.")
    if not _text(b.get("new_password")):
        return error(400, "bad_request", "Choose a new password.")
    ctx.user["password"] = b["new_password"]
    return json_response({"ok": True})


def notifications(ctx):
    return json_response({"email": ctx.user.get("email")})


def set_notifications(ctx):
    b = ctx.json
    if not _text(b.get("current_password")):
        return error(400, "password_required", "Enter your current password.")
    if b.get("current_password") != ctx.user.get("password"):
        return error(403, "wrong_password", "That password isn't right.")
    ctx.user["email"] = b.get("email") or None
    return json_response({"email": ctx.user["email"]})


def set_label(ctx):
    ctx.user["label"] = ctx.json.get("label")
    return json_response({"label": ctx.user["label"]})


def upload_avatar(ctx):
    parts = ctx.app.parse_parts(ctx)
    f = next((p for p in parts if p["name"] == "file" and p["filename"] is not None), None)
    if f is None:
        return error(400, "bad_image", "Send one picture under file.")
    if f["size"] > 15 * 1024 * 1024:
        return error(413, "too_big", "That picture is too big.")
    ctx.user["avatar"] = "/art/avatars/%d-%s" % (ctx.user["id"], f["sha256"][:12])
    return json_response({"user": user_json(ctx.user)})


def set_avatar(ctx):
    value = ctx.json.get("avatar")
    if isinstance(value, str) and value.startswith("pack:"):
        from .api_profile import pack_picture
        value = pack_picture(ctx, value)
        if value is None:
            return error(404, "not_found", "That picture is gone.")
    ctx.user["avatar"] = value
    return json_response({"user": user_json(ctx.user)})


def _timezone_control(ctx):
    """What POST /__test/timezone set for this reset: {"off", "answer", "omit"}."""
    w = ctx.world
    st = getattr(w, "_timezone_control", None)
    if st is None or st.get("generation") != ctx.app.generation:
        st = {"generation": ctx.app.generation}
        w._timezone_control = st
    return st


def set_timezone(ctx):
    """PUT /api/auth/me/timezone {timezone, source, follow_device?}. `follow_device` true makes the
    source "auto" whatever was sent. The control may switch the route off (404), answer another zone
    than the one sent (the stored zone is then that one) or leave keys out of the answer."""
    ctl = _timezone_control(ctx)
    if ctl.get("off"):
        return error(404, "not_found", "No such route.")
    b = ctx.json
    tz = _text(b.get("timezone"))
    if not tz:
        return error(400, "bad_timezone", "That time zone is unknown.")
    source = "auto" if b.get("follow_device") is True else (_text(b.get("source")) or "auto")
    if source not in ("auto", "manual"):
        return error(400, "bad_source", "Source is auto or manual.")
    tz = ctl.get("answer") or tz
    ctx.user["timezone"] = tz
    ctx.user["timezone_source"] = source
    ctx.user["follow_device"] = b.get("follow_device") is True
    body = {"timezone": tz, "timezone_source": source}
    for k in ctl.get("omit", []):
        body.pop(k, None)
    return json_response(body)


def control_timezone(ctx, b):
    """POST /__test/timezone {off?, answer?, omit?}: replaces the route's behaviour until the next
    reset; an empty body restores the plain route."""
    ctl = _timezone_control(ctx)
    ctl.clear()
    ctl["generation"] = ctx.app.generation
    ctl.update({k: b[k] for k in ("off", "answer", "omit") if k in b})
    return json_response({k: v for k, v in ctl.items() if k != "generation"})


def register(r):
    r.add("POST", "/api/auth/login", login)
    r.add("POST", "/api/auth/join", join)
    r.add("GET", "/api/setup", setup_status)
    r.add("POST", "/api/setup", setup)
    r.add("POST", "/api/access-requests", access_request)
    r.add("POST", "/api/auth/forgot", forgot)
    r.add("POST", "/api/auth/reset", reset)
    r.add("GET", "/api/auth/me", me)
    r.add("GET", "/api/me", me)
    r.add("POST", "/api/auth/refresh", refresh)
    r.add("POST", "/api/auth/logout", logout)
    r.add("POST", "/api/auth/password", change_password)
    r.add("GET", "/api/auth/me/notifications", notifications)
    r.add("PUT", "/api/auth/me/notifications", set_notifications)
    r.add("PUT", "/api/auth/me/label", set_label)
    r.add("POST", "/api/auth/me/avatar", upload_avatar)
    r.add("PUT", "/api/auth/me/avatar", set_avatar)
    r.add("PUT", "/api/auth/me/timezone", set_timezone)
